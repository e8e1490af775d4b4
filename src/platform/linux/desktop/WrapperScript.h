// What a launcher script starts: the programs its `exec` lines hand the process over to
// (Debian's /usr/bin/chromium ends in `exec $LIBDIR/$APPNAME …`), and for a shared runtime
// (`exec electron /usr/lib/app/app.asar`) the app path it is given. Simple assignments
// (`LIBDIR=/usr/lib/$APPNAME`) are followed; anything computed at run time is not guessed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lk {

class WrapperScript {
public:
    // A program named without a folder, found on the search path; absent when it is not there.
    using Resolver = std::function<std::optional<QString>(const QString& name)>;

    // Absolute paths, in script order, each once; empty for a file that is no script.
    static QStringList targets(const QByteArray& script, const Resolver& resolve);
    // Runtimes that run the app named by their first path argument rather than being the app.
    static bool isSharedRuntime(const QString& program);
};

}  // namespace lk
