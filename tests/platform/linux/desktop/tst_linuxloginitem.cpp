// Launch at login as a real autostart entry in a temporary config folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/desktop/DesktopEntry.h"
#include "platform/linux/desktop/LinuxLoginItem.h"

using namespace lk;

Q_DECLARE_METATYPE(lk::LoginItemStatus)

namespace {

LinuxLoginItem::Options options(const QString& folder) {
    return {folder, QStringLiteral("larkspindle"), QStringLiteral("Larkspindle"),
            QStringLiteral("/opt/Lark Spindle/bin/larkspindle"), QStringLiteral("larkspindle")};
}

}  // namespace

class TestLinuxLoginItem : public QObject {
    Q_OBJECT
private slots:
    void registerStatusUnregister();
    void statusOfEntriesFound_data();
    void statusOfEntriesFound();
    void folderThatCannotBeMadeFails();
    void unregisterFailureIsReported();
};

void TestLinuxLoginItem::registerStatusUnregister() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/config/autostart");  // not there yet
    LinuxLoginItem item(options(folder));
    QCOMPARE(item.status(), LoginItemStatus::notRegistered);
    QCOMPARE(item.unregisterItem(), std::nullopt);  // nothing to remove is no failure

    QCOMPARE(item.registerItem(), std::nullopt);
    QCOMPARE(item.status(), LoginItemStatus::enabled);
    // The session starts exactly our program, even with a space in its path.
    const auto entry = DesktopEntry::read(item.entryPath(), QStringLiteral("C"));
    QVERIFY(entry);
    QCOMPARE(entry->execArguments(), QStringList{"/opt/Lark Spindle/bin/larkspindle"});
    QCOMPARE(entry->name, QStringLiteral("Larkspindle"));
    QCOMPARE(item.registerItem(), std::nullopt);  // again: still one entry, still enabled
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"larkspindle.desktop"});

    QCOMPARE(item.unregisterItem(), std::nullopt);
    QCOMPARE(item.status(), LoginItemStatus::notRegistered);
    QVERIFY(!QFile::exists(item.entryPath()));
}

void TestLinuxLoginItem::statusOfEntriesFound_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<LoginItemStatus>("status");

    const QByteArray head =
        "[Desktop Entry]\nType=Application\nName=Larkspindle\nExec=larkspindle\n";
    QTest::newRow("plain entry") << head << LoginItemStatus::enabled;
    QTest::newRow("hidden by the session") << head + "Hidden=true\n"
                                           << LoginItemStatus::notRegistered;
    QTest::newRow("switched off in GNOME") << head + "X-GNOME-Autostart-enabled=false\n"
                                           << LoginItemStatus::notRegistered;
    QTest::newRow("not an entry") << QByteArray("garbage") << LoginItemStatus::notRegistered;
    QTest::newRow("no program") << QByteArray("[Desktop Entry]\nType=Application\nName=L\n")
                                << LoginItemStatus::notRegistered;
}

void TestLinuxLoginItem::statusOfEntriesFound() {
    QFETCH(QByteArray, content);
    QFETCH(LoginItemStatus, status);
    QTemporaryDir dir;
    LinuxLoginItem item(options(dir.path()));
    QFile f(item.entryPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QCOMPARE(item.status(), status);
    // Registering replaces whatever was there with an enabled entry.
    QCOMPARE(item.registerItem(), std::nullopt);
    QCOMPARE(item.status(), LoginItemStatus::enabled);
}

// Tests run as root, who may write to read-only folders: a folder below a regular file cannot
// be made by anyone.
void TestLinuxLoginItem::folderThatCannotBeMadeFails() {
    QTemporaryDir dir;
    const QString blocker = dir.path() + QStringLiteral("/config");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    LinuxLoginItem item(options(blocker + QStringLiteral("/autostart")));
    const auto error = item.registerItem();
    QVERIFY(error);
    QVERIFY(!error->isEmpty());
    QCOMPARE(item.status(), LoginItemStatus::notRegistered);
}

void TestLinuxLoginItem::unregisterFailureIsReported() {
    QTemporaryDir dir;
    LinuxLoginItem item(options(dir.path()));
    // A folder where the entry should be cannot be removed as a file.
    QVERIFY(QDir().mkpath(item.entryPath() + QStringLiteral("/inside")));
    QVERIFY(item.unregisterItem());
}

QTEST_GUILESS_MAIN(TestLinuxLoginItem)
#include "tst_linuxloginitem.moc"
