// Scene URLs from anywhere: handle() must never crash, and no text that lacks the link key
// (as written or percent-encoded) may change what is in force, the scenes or the triggers.
#include <QCoreApplication>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "SceneFixture.h"

namespace {

const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");

struct Snapshot {
    std::optional<QString> activeID;
    bool automatic = false;
    std::optional<lk::SoundScene> storeScene;
    QList<lk::SoundScene> scenes;
    QList<lk::SoundScene> wanted;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(lk::SceneFixture& f) {
    return {f.controller().activeID(), f.controller().activeIsAutomatic(), f.store().activeScene(),
            f.controller().scenes(), f.controller().wantedScenes()};
}

lk::SceneFixture& fixture() {
    static int argc = 1;
    static char name[] = "fuzz-url";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static lk::SceneFixture f(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), [](lk::SceneFixture& s) {
        lk::Keychain(s.secrets()).write(key, lk::Keychain::linkKeyAccount);
    });
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lk::SceneFixture& f = fixture();
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Snapshot before = snapshot(f);
    f.controller().handle(text);
    const bool carriesKey =
        text.contains(key) || QUrl::fromPercentEncoding(text.toUtf8()).contains(key);
    if (!carriesKey && snapshot(f) != before) {
        std::abort();
    }
    return 0;
}
