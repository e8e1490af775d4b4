/*
 * Checks how the permission to capture audio is answered on Linux. The service gets a temporary
 * folder as its root, and the .flatpak-info there, or its absence, decides the preflight result: 0
 * allows and 1 refuses. The calls follow the order load, look up, call, using macOS names, and the
 * request has to give the same answer as the preflight.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/core/LinuxPrivacyService.h"

namespace lk {

class TestLinuxPrivacyService : public QObject {
    Q_OBJECT
private slots:
    void answer_data() {
        QTest::addColumn<QByteArray>("flatpakInfo");  // empty: no sandbox
        QTest::addColumn<qintptr>("preflight");
        QTest::newRow("outside a sandbox: allowed") << QByteArray() << qintptr(0);
        QTest::newRow("flatpak with the pipewire socket: allowed")
            << QByteArray(
                   "[Application]\nname=app.larkspindle\n[Context]\n"
                   "sockets=wayland;pulseaudio;\nfilesystems=xdg-run/pipewire-0;\n")
            << qintptr(0);
        // The ":ro" mode is not part of the path, and the entry need not come first in the list.
        QTest::newRow("flatpak with the socket and a mode: allowed")
            << QByteArray("[Context]\nfilesystems=home;xdg-run/pipewire-0:ro;\n") << qintptr(0);
        // The path must match as a whole: a test for the prefix alone would accept this one.
        QTest::newRow("flatpak with a look-alike path: refused")
            << QByteArray("[Context]\nfilesystems=xdg-run/pipewire-0-other;\n") << qintptr(1);
        QTest::newRow("flatpak without it: refused")
            << QByteArray("[Application]\nname=app.larkspindle\n[Context]\nsockets=pulseaudio;\n")
            << qintptr(1);
    }
    void answer() {
        QFETCH(QByteArray, flatpakInfo);
        QFETCH(qintptr, preflight);
        QTemporaryDir root;
        if (!flatpakInfo.isEmpty()) {
            QFile file(root.filePath(".flatpak-info"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(flatpakInfo);
        }
        LinuxPrivacyService service(root.path());
        PrivacyService::Handle handle =
            service.load("/System/Library/PrivateFrameworks/TCC.framework/Versions/A/TCC");
        QVERIFY(handle);
        const auto check = service.lookupPreflight(handle, "TCCAccessPreflight");
        const auto request = service.lookupRequest(handle, "TCCAccessRequest");
        QVERIFY(check && request);
        QCOMPARE(check("kTCCServiceAudioCapture"), preflight);
        // Starts empty, so the comparison below also fails if the callback has not run by the time
        // request() returns.
        std::optional<bool> completed;
        request("kTCCServiceAudioCapture", [&](bool granted) { completed = granted; });
        QCOMPARE(completed, std::optional(preflight == 0));  // at once
        QVERIFY(!service.lookupPreflight(handle, "SomethingElse"));
        QVERIFY(!service.lookupRequest(nullptr, "TCCAccessRequest"));
    }

    void theRealMachineIsNeverUndecided() {
        LinuxPrivacyService service;
        // The result depends on the machine running the test, so either answer passes, but no
        // third one does.
        const qintptr result = service.preflight();
        QVERIFY(result == 0 || result == 1);
    }
};

}  // namespace lk

QTEST_GUILESS_MAIN(lk::TestLinuxPrivacyService)
#include "tst_linuxprivacyservice.moc"
