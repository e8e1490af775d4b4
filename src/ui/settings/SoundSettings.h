// The desktop's own sound settings, found through the application catalog by desktop id: the
// first of a short list of known sound panels and mixers that is installed.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lk {

class AppCatalog;
class Workspace;

class SoundSettings {
public:
    // In order of preference: the desktops' own panels first, then mixers any desktop can run.
    static const QStringList& desktopIds();

    // Looks for an installed one now.
    SoundSettings(const AppCatalog& catalog, Workspace& workspace);

    bool isAvailable() const { return location_.has_value(); }
    // The entry it opens, when there is one.
    const std::optional<QString>& location() const { return location_; }
    // Fire and forget; nothing happens when none is installed.
    void open();

private:
    Workspace& workspace_;
    std::optional<QString> location_;
};

}  // namespace lk
