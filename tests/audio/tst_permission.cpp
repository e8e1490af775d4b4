#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <thread>

#include "audio/AudioPermission.h"
#include "platform/sim/SimPrivacyService.h"
#include "platform/sim/SimWorkspace.h"

Q_DECLARE_METATYPE(std::optional<QString>)

namespace lk {

using Status = AudioPermission::Status;

namespace {
// The build's page on giving the program audio access.
const QUrl privacyPage(QStringLiteral("https://example.org/readme#audio-access-in-a-flatpak"));
}  // namespace

class TestPermission : public QObject {
    Q_OBJECT
private slots:
    void preflightMapping_data() {
        QTest::addColumn<qintptr>("result");
        QTest::addColumn<Status>("status");
        QTest::newRow("0 is granted") << qintptr(0) << Status::granted;
        QTest::newRow("1 is denied") << qintptr(1) << Status::denied;
        QTest::newRow("2 is not determined") << qintptr(2) << Status::notDetermined;
        QTest::newRow("negative is not determined") << qintptr(-1) << Status::notDetermined;
        QTest::newRow("large is not determined") << qintptr(1 << 20) << Status::notDetermined;
    }
    void preflightMapping() {
        QFETCH(qintptr, result);
        QFETCH(Status, status);
        SimPrivacyService privacy;
        SimWorkspace workspace;
        privacy.setPreflightResult(result);
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        QCOMPARE(permission.status(), status);
        QCOMPARE(privacy.services(), QStringList{"kTCCServiceAudioCapture"});
        QCOMPARE(privacy.loadedPaths(),
                 QStringList{"/System/Library/PrivateFrameworks/TCC.framework/Versions/A/TCC"});
    }

    void unavailableServiceStaysUnknownAndAskOpensSettings_data() {
        QTest::addColumn<bool>("loadable");
        QTest::newRow("library missing") << false;
        QTest::newRow("functions missing") << true;
    }
    void unavailableServiceStaysUnknownAndAskOpensSettings() {
        QFETCH(bool, loadable);
        SimPrivacyService privacy;
        SimWorkspace workspace;
        privacy.setLoadable(loadable);
        privacy.setHasPreflight(false);
        privacy.setHasRequest(false);
        privacy.setPreflightResult(0);
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        permission.setSettingsAddress(privacyPage.toString());
        workspace.becomeActive();
        QCOMPARE(permission.status(), Status::unknown);
        permission.ask();
        QCOMPARE(workspace.openedUrls(), QList<QUrl>{privacyPage});
        QCOMPARE(privacy.requestCalls(), 0);
    }

    void missingRequestOpensSettings() {
        SimPrivacyService privacy;
        SimWorkspace workspace;
        privacy.setHasRequest(false);
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        permission.setSettingsAddress(privacyPage.toString());
        QCOMPARE(permission.status(), Status::notDetermined);
        permission.ask();
        QCOMPARE(workspace.openedUrls(), QList<QUrl>{privacyPage});
    }

    void onChangeOnlyOnRealChange() {
        SimPrivacyService privacy;
        SimWorkspace workspace;
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        QList<Status> reported;
        permission.setOnChange([&](Status s) { reported.append(s); });
        QSignalSpy spy(&permission, &AudioPermission::statusChanged);
        permission.refresh();
        QCOMPARE(reported, QList<Status>{});
        privacy.setPreflightResult(0);
        permission.refresh();
        permission.refresh();
        QCOMPARE(reported, QList<Status>{Status::granted});
        QCOMPARE(spy.count(), 1);
    }

    void askWhileDeniedOpensSettingsWithoutRequesting() {
        SimPrivacyService privacy;
        SimWorkspace workspace;
        privacy.setPreflightResult(1);
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        permission.setSettingsAddress(privacyPage.toString());
        permission.ask();
        QCOMPARE(privacy.requestCalls(), 0);
        QCOMPARE(workspace.openedUrls(), QList<QUrl>{privacyPage});
    }

    // Only a web page is opened: a build's address naming a file or any other handler would
    // make the button run something else.
    void settingsAddressIsOnlyAWebPage_data() {
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << std::optional<QString>("https://example.org/help#flatpak")
                               << true;
        QTest::newRow("http") << std::optional<QString>("http://example.org/") << true;
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>("") << false;
        QTest::newRow("no host") << std::optional<QString>("https:///help") << false;
        QTest::newRow("file") << std::optional<QString>("file:///etc/passwd") << false;
        QTest::newRow("our scheme") << std::optional<QString>("larkspindle://scene/1") << false;
        QTest::newRow("script") << std::optional<QString>("javascript:alert(1)") << false;
        QTest::newRow("not an address") << std::optional<QString>("https://exa mple.org") << false;
    }
    void settingsAddressIsOnlyAWebPage() {
        QFETCH(std::optional<QString>, address);
        QFETCH(bool, opened);
        SimPrivacyService privacy;
        SimWorkspace workspace;
        privacy.setPreflightResult(1);
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        permission.setSettingsAddress(address);
        QCOMPARE(permission.canOpenSettings(), opened);
        permission.ask();
        permission.openSettings();
        const QList<QUrl> expected =
            opened ? QList<QUrl>{QUrl(*address), QUrl(*address)} : QList<QUrl>();
        QCOMPARE(workspace.openedUrls(), expected);
    }

    void askRequestsAndRefreshesOnTheMainThreadWhenDone_data() {
        QTest::addColumn<qintptr>("before");
        QTest::addColumn<qintptr>("after");
        QTest::addColumn<QList<Status>>("reported");
        QTest::newRow("granted stays granted, nothing reported")
            << qintptr(0) << qintptr(0) << QList<Status>{};
        QTest::newRow("undecided becomes granted")
            << qintptr(2) << qintptr(0) << QList<Status>{Status::granted};
        QTest::newRow("undecided becomes denied")
            << qintptr(2) << qintptr(1) << QList<Status>{Status::denied};
    }
    void askRequestsAndRefreshesOnTheMainThreadWhenDone() {
        QFETCH(qintptr, before);
        QFETCH(qintptr, after);
        QFETCH(QList<Status>, reported);
        SimPrivacyService privacy;
        SimWorkspace workspace;
        privacy.setPreflightResult(before);
        privacy.setResultAfterRequest(after);
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        QList<Status> seen;
        permission.setOnChange([&](Status s) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            seen.append(s);
        });
        permission.ask();
        QCOMPARE(privacy.requestCalls(), 1);
        QVERIFY(workspace.openedUrls().isEmpty());
        const int preflights = privacy.preflightCalls();
        QCOMPARE(privacy.completeRequests(), 1);
        QCOMPARE(privacy.preflightCalls(), preflights);  // not refreshed off the main thread
        QCoreApplication::sendPostedEvents();
        QCOMPARE(privacy.preflightCalls(), preflights + 1);
        QCOMPARE(seen, reported);
    }

    void completionAfterTrackerIsGoneDoesNothing() {
        SimPrivacyService privacy;
        SimWorkspace workspace;
        AudioPermission::Shared shared(privacy);
        auto permission = std::make_unique<AudioPermission>(shared, workspace);
        permission->ask();
        permission.reset();
        const int preflights = privacy.preflightCalls();
        privacy.completeRequests();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(privacy.preflightCalls(), preflights);
    }

    void becomingActiveReadsAgain() {
        SimPrivacyService privacy;
        SimWorkspace workspace;
        privacy.setPreflightResult(0);
        AudioPermission::Shared shared(privacy);
        AudioPermission permission(shared, workspace);
        privacy.setPreflightResult(1);  // switched off in the settings meanwhile
        workspace.becomeActive();
        QCOMPARE(permission.status(), Status::denied);
        auto gone = std::make_unique<AudioPermission>(shared, workspace);
        gone.reset();
        workspace.becomeActive();  // a destroyed tracker is not called
    }

    void libraryLoadedOnceUnderConcurrentFirstUse() {
        SimPrivacyService privacy;
        AudioPermission::Shared shared(privacy);
        std::thread a([&] { (void)shared.preflight(); });
        std::thread b([&] { (void)shared.request(); });
        a.join();
        b.join();
        SimWorkspace workspace;
        AudioPermission first(shared, workspace);
        AudioPermission second(shared, workspace);
        QCOMPARE(privacy.loadedPaths().size(), 1);
        QStringList lookedUp = privacy.lookedUp();
        lookedUp.sort();
        QCOMPARE(lookedUp, (QStringList{"TCCAccessPreflight", "TCCAccessRequest"}));
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestPermission)
#include "tst_permission.moc"
