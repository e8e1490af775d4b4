// The defaults file on arbitrary bytes: reading it must never crash; a file that is read is
// kept as it was, and everything read survives a write and a second read unchanged; a file
// that is not read, or whose values are not all read, is set aside byte for byte.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/core/JsonDefaults.h"

namespace {

// NaN never equals itself; compare it as "both NaN".
bool same(const QVariant& a, const QVariant& b) {
    if (a.typeId() != b.typeId()) {
        return false;
    }
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble())) {
        return std::isnan(b.toDouble());
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) {
            return false;
        }
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i])) {
                return false;
            }
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys()) {
            return false;
        }
        for (auto it = x.begin(); it != x.end(); ++it) {
            if (!same(*it, y.value(it.key()))) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz-defaults-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        QFile::remove(dir.filePath(name));
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return 0;
        }
    }
    lk::JsonDefaults first(dir.path());
    if (first.setAside()) {
        QFile aside(*first.setAside());
        if (!aside.open(QIODevice::ReadOnly) || aside.readAll() != bytes) {
            std::abort();
        }
        return 0;
    }
    // Accepted: probe keys the program uses, write one, and read everything back.
    QVariantMap before;
    for (const char* key : {"muted", "volumes", "customAppPaths", "scenes", "obsPort"}) {
        const QVariant v = first.value(QString::fromLatin1(key));
        if (v.isValid()) {
            before.insert(QString::fromLatin1(key), v);
        }
    }
    first.setValue(QStringLiteral("fuzz.marker"), true);
    if (first.setAside()) {
        QFile aside(*first.setAside());
        if (!aside.open(QIODevice::ReadOnly) || aside.readAll() != bytes) {
            std::abort();
        }
    }
    lk::JsonDefaults second(dir.path());
    if (second.setAside() || second.value(QStringLiteral("fuzz.marker")) != QVariant(true)) {
        std::abort();
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!same(*it, second.value(it.key()))) {
            std::abort();
        }
    }
    return 0;
}
