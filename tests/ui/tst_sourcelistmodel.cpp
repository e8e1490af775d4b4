// The popover's list model on the real store: rows that come, go and reorder reach the view
// as inserts, removes and moves (never a reset), one value as one role; caption and empty text.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "ViewRig.h"
#include "ui/popover/SourceListModel.h"

namespace lk {

namespace {
// Reads the ids through data() and a role, the way a view does, so comparing the result checks
// both which rows there are and their order.
QStringList ids(const SourceListModel& model) {
    QStringList result;
    for (int i = 0; i < model.rowCount(); ++i) {
        result << model.data(model.index(i), SourceListModel::IdRole).toString();
    }
    return result;
}
}  // namespace

// The tests change the simulated system or the model's tab and query, then read the model as a
// view would. Signal spies show how the rows changed, which matters because a reset would make a
// view build all its rows anew.
class TestSourceListModel : public QObject {
    Q_OBJECT
private slots:
    void followsTheStoreWithoutReset() {
        ViewRig rig;
        SourceListModel model;
        // The tester checks the model's signals and indexes against the rules of
        // QAbstractItemModel and reports a breach as a test failure. It is attached before the
        // store, so the first rows are checked too.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setStore(&rig.store());
        // The spies start after setStore(), so whatever attaching the store emits is not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);

        const AudioObjectID alpha = rig.addApp("org.example.Alpha", "Alpha", 701, false);
        rig.addApp("org.example.Beta", "Beta", 702, false);
        const AudioObjectID gamma = rig.addApp("org.example.Gamma", "Gamma", 703, false);
        QCOMPARE(ids(model),
                 QStringList({"org.example.Alpha", "org.example.Beta", "org.example.Gamma"}));
        // Three apps give three signals: each arrived as its own insert.
        QCOMPARE(inserts.size(), 3);

        // Playing rows come first: Gamma starts playing and moves to the top.
        rig.system().audio().setPlaying(gamma, true);
        // setPlaying() changes the simulated audio system; the refresh brings the store, and
        // through it the model, up to date before the rows are read.
        rig.refresh();
        QCOMPARE(ids(model),
                 QStringList({"org.example.Gamma", "org.example.Alpha", "org.example.Beta"}));
        // The number of moves is left open: Gamma can go up in one step, or Alpha and Beta can
        // each go below it, with the same order in the end.
        QVERIFY(moves.size() >= 1);

        // One value changes: that row, that role, no structure change.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // Taken after the earlier inserts and moves, so the comparison below shows whether the new
        // setting alone added or moved a row.
        const int structural = int(inserts.size() + removes.size() + moves.size());
        rig.store().apply(Setting{true, 1.0}, "org.example.Alpha");
        rig.refresh();
        QCOMPARE(int(inserts.size() + removes.size() + moves.size()), structural);
        QVERIFY(!changes.isEmpty());
        const auto last = changes.last();
        // Gamma is now row 0, which puts Alpha in row 1. Arguments 0 and 2 of dataChanged are the
        // first index and the list of roles.
        QCOMPARE(last.at(0).toModelIndex().row(), 1);
        QCOMPARE(last.at(2).value<QList<int>>(), QList<int>{SourceListModel::IsMutedRole});

        // Alpha quits: its row is removed, the others stay where they are.
        rig.system().workspace().terminate(701);
        rig.system().audio().removeProcess(alpha);
        rig.system().audio().notifyProcessListChanged();
        rig.refresh();
        QCOMPARE(ids(model), QStringList({"org.example.Gamma", "org.example.Beta"}));
        QCOMPARE(removes.size(), 1);
        QCOMPARE(resets.size(), 0);
    }

    void queryAndTabFilterWithoutReset() {
        ViewRig rig;
        rig.addApp("org.example.Cafe", "Café Radio", 701, true);
        rig.addApp("org.example.Player", "Player", 702, false);
        // The process is called dunst, but its row appears as Notifications, with an id made from
        // that name, and the query below finds it by it.
        rig.addSystemProcess(801, "dunst", true);
        SourceListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setStore(&rig.store());
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setQuery("cafe");
        QCOMPARE(ids(model), QStringList({"org.example.Cafe"}));
        model.setTab(SourceListModel::Tab::System);
        // The query survives the change of tab: "cafe" still applies and matches nothing among the
        // system sounds.
        QCOMPARE(model.rowCount(), 0);
        model.setQuery("NOTI");
        QCOMPARE(ids(model), QStringList({"system:Notifications"}));
        model.setQuery("");
        model.setTab(SourceListModel::Tab::Apps);
        // With the query cleared both apps are back. The system process belongs to the other tab
        // and is not counted.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(resets.size(), 0);
    }

    void texts_data() {
        QTest::addColumn<int>("apps");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("empty");
        QTest::newRow("no apps") << 0 << false << ""
                                 << "OPEN APPS · 0"
                                 << "Nothing is making sound.";
        QTest::newRow("two apps") << 2 << false << ""
                                  << "OPEN APPS · 2"
                                  << "";
        QTest::newRow("system tab") << 2 << true << ""
                                    << "SYSTEM SOUNDS"
                                    << "";
        // The caption goes by the trimmed query, which is empty here, so it does not speak of
        // results. The empty text goes by the query as typed, and three spaces are not an empty
        // string.
        QTest::newRow("spaces only: caption unchanged, no-match text with the spaces")
            << 0 << false << "   "
            << "OPEN APPS · 0"
            << "No apps match “   ”";
        // The tab has no count in its caption until a search is made; then the number is that of
        // the matching rows, here the one for Notifications.
        QTest::newRow("search on the system tab counts matches") << 2 << true << "noti"
                                                                 << "RESULTS · 1"
                                                                 << "";
        QTest::newRow("no match on the apps tab, query as typed") << 2 << false << " Zed "
                                                                  << "RESULTS · 0"
                                                                  << "No apps match “ Zed ”";
        QTest::newRow("no match on the system tab") << 2 << true << "zed"
                                                    << "RESULTS · 0"
                                                    << "No sounds match “zed”";
    }
    void texts() {
        QFETCH(int, apps);
        QFETCH(bool, system);
        QFETCH(QString, query);
        QFETCH(QString, caption);
        QFETCH(QString, empty);
        ViewRig rig;
        for (int i = 0; i < apps; ++i) {
            // Two apps become App 0 and App 1 with process ids 700 and 701, well below the 801 of
            // the system process.
            rig.addApp(QString("org.example.App%1").arg(i), QString("App %1").arg(i), 700 + i);
        }
        // The system process is there in every row, so "OPEN APPS · 0" also shows that the Apps
        // tab leaves it out.
        rig.addSystemProcess(801, "dunst", true);
        SourceListModel model;
        model.setStore(&rig.store());
        model.setTab(system ? SourceListModel::Tab::System : SourceListModel::Tab::Apps);
        model.setQuery(query);
        QCOMPARE(model.caption(), caption);
        QCOMPARE(model.emptyText(), empty);
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestSourceListModel)
#include "tst_sourcelistmodel.moc"
