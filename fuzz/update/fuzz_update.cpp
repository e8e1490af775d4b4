// Update feeds from anywhere: decoding never crashes, and the version order it feeds is a total
// order (reflexive, antisymmetric, transitive) on whatever versions the input holds. The input
// is a feed body; its lines are also read as three versions.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "update/Release.h"
#include "update/VersionOrder.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkOrder(const QString& a, const QString& b, const QString& c) {
    require(lk::compareVersions(a, a) == 0);
    const auto ab = lk::compareVersions(a, b);
    require((ab < 0) == (lk::compareVersions(b, a) > 0));
    require((ab == 0) == (lk::compareVersions(b, a) == 0));
    if (ab <= 0 && lk::compareVersions(b, c) <= 0) {
        require(lk::compareVersions(a, c) <= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto release = lk::Release::decode(body);
    QList<QByteArray> lines = body.split('\n');
    lines.resize(3);
    const QString a = QString::fromUtf8(lines[0]);
    const QString b = QString::fromUtf8(lines[1]);
    const QString c = QString::fromUtf8(lines[2]);
    checkOrder(a, b, c);
    if (release) {
        checkOrder(release->version, a, b);
        // A decoded record is exactly its two members, whatever else the body held.
        require(lk::Release::decode(body) == release);
    }
    return 0;
}
