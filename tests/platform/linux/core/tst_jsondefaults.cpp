/*
 * Exercises JsonDefaults by writing through one instance in a temporary folder and reading back
 * through a fresh one on the same folder, so that what is checked has been through the file. Slots
 * with a matching _data function run once for each row it adds. Several tests plant a
 * defaults.json first and then check both the values read and setAside(), which gives the path of
 * the kept file once one has been put out of the way. Each test makes its own folder, so no stored
 * values pass between them.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "platform/linux/core/JsonDefaults.h"

namespace lk {

namespace {
// A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
// runs on. The file is closed on return, so the bytes are there for the JsonDefaults built next.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
// A file that cannot be opened reads as empty bytes. Callers compare the result with content that
// is not empty, so a missing file still fails the comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestJsonDefaults : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsTypes_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::newRow("string") << QVariant("Zoom") << int(QMetaType::QString);
        QTest::newRow("string that looks like a number")
            << QVariant("0.5") << int(QMetaType::QString);
        // An empty string is a stored value and has to stay distinct from an absent key, which
        // reads as an invalid QVariant.
        QTest::newRow("empty string") << QVariant("") << int(QMetaType::QString);
        QTest::newRow("unicode string")
            << QVariant("apps\u2019 \u00e9\U0001F50A") << int(QMetaType::QString);
        QTest::newRow("double") << QVariant(0.35) << int(QMetaType::Double);
        // JSON has a single number type, so 1.0 could easily come back as the integer 1. The type
        // column is what catches that.
        QTest::newRow("whole double stays a double") << QVariant(1.0) << int(QMetaType::Double);
        QTest::newRow("tiny double") << QVariant(1e-300) << int(QMetaType::Double);
        QTest::newRow("integer") << QVariant(qint64(4455)) << int(QMetaType::LongLong);
        // This is 2^53 + 1, which a double cannot hold: passed through one it would come back as
        // 9007199254740992.
        QTest::newRow("integer beyond 2^53")
            << QVariant(qint64(9007199254740993)) << int(QMetaType::LongLong);
        QTest::newRow("negative integer") << QVariant(qint64(-7)) << int(QMetaType::LongLong);
        QTest::newRow("bool") << QVariant(false) << int(QMetaType::Bool);
        // The explicit length keeps what follows the text: 10 characters, a zero byte and 0xff
        // make 12. The last byte is not valid UTF-8, so the data cannot be stored as plain JSON
        // text.
        QTest::newRow("data") << QVariant(QByteArray("[{\"id\":1}]\0\xff", 12))
                              << int(QMetaType::QByteArray);
        QTest::newRow("empty data") << QVariant(QByteArray()) << int(QMetaType::QByteArray);
        QTest::newRow("array of mixed")
            << QVariant(QVariantList{"a", qint64(1), 0.5, true, QByteArray("x")})
            << int(QMetaType::QVariantList);
        QTest::newRow("dictionary of numbers")
            << QVariant(QVariantMap{{"us.zoom.xos", 0.8}, {"system:Alerts & UI Sounds", 0.0}})
            << int(QMetaType::QVariantMap);
        // Types have to survive at depth too: here an empty string inside a dictionary, inside an
        // array, inside a dictionary.
        QTest::newRow("nested") << QVariant(
                                       QVariantMap{{"a", QVariantList{QVariantMap{{"b", ""}}}}})
                                << int(QMetaType::QVariantMap);
    }
    void roundTripKeepsTypes() {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QTemporaryDir dir;
        {
            // The inner block ends this instance before the next one opens the folder, so the
            // second read cannot lean on a live writer.
            JsonDefaults defaults(dir.path());
            defaults.setValue("key", value);
            QCOMPARE(defaults.value("key"), value);
            QCOMPARE(defaults.value("key").typeId(), type);
        }
        JsonDefaults reread(dir.path());
        // The type is compared as well as the value because QVariant equality converts between
        // numbers: a double 1.0 equals a qint64 1, so comparing values alone would let a changed
        // type through.
        QCOMPARE(reread.value("key").typeId(), type);
        QCOMPARE(reread.value("key"), value);
        QVERIFY(!reread.setAside());
    }

    void smallIntegersComeBackAs64Bit() {
        QTemporaryDir dir;
        // Each temporary lives for one statement, so every step here starts again from the folder.
        // The port goes in as an int and comes back as a qint64, which is why readers should
        // convert with toInt() and not test for the int type.
        JsonDefaults(dir.path()).setValue("obsPort", 4455);
        const QVariant port = JsonDefaults(dir.path()).value("obsPort");
        QCOMPARE(port.typeId(), int(QMetaType::LongLong));
        QCOMPARE(port.toInt(), 4455);
        // A QStringList is checked through toStringList(), so the test asks for the same strings
        // in the same order and not for the same container type.
        JsonDefaults(dir.path()).setValue("list", QStringList{"a", "b"});
        QCOMPARE(JsonDefaults(dir.path()).value("list").toStringList(), (QStringList{"a", "b"}));
    }

    // JSON has no literal for infinity or NaN, so these two need a form other than a plain number.
    void nonFiniteDoublesSurvive() {
        QTemporaryDir dir;
        JsonDefaults(dir.path()).setValue("inf", std::numeric_limits<double>::infinity());
        JsonDefaults(dir.path()).setValue("nan", std::numeric_limits<double>::quiet_NaN());
        JsonDefaults reread(dir.path());
        QVERIFY(std::isinf(reread.value("inf").toDouble()));
        // NaN is not equal to itself, so the check is isnan() and not a comparison with the stored
        // value.
        QVERIFY(std::isnan(reread.value("nan").toDouble()));
    }

    void absentAndRemovedKeysReadInvalid() {
        QTemporaryDir dir;
        // Neither the folder nor its parents exist yet, so the first read has to treat a missing
        // file as having no values.
        JsonDefaults defaults(dir.path() + "/not/yet/made");
        QVERIFY(!defaults.value("muted").isValid());
        defaults.setValue("muted", QVariantList{"a"});
        defaults.remove("muted");
        // A fresh instance is asked, so the removal must have reached the disk and not just the
        // memory of the instance that made it.
        QVERIFY(!JsonDefaults(dir.path() + "/not/yet/made").value("muted").isValid());
        defaults.setValue("x", QVariant::fromValue(QPoint(1, 2)));  // no typed form: ignored
        QVERIFY(!JsonDefaults(dir.path() + "/not/yet/made").value("x").isValid());
    }

    void unreadableFileIsSetAsideAndKept_data() {
        QTest::addColumn<QByteArray>("content");
        // The length is given because the content starts with a zero byte, which would otherwise
        // end it at once: 2 bytes and 7 letters make 9.
        QTest::newRow("garbage") << QByteArray("\x00\x01garbage", 9);
        QTest::newRow("torn write") << QByteArray("{\"format\": 1, \"values\": {\"muted\": {\"arr");
        // This is valid JSON with a format that is read elsewhere, but an array under "values" has
        // no keys to look up.
        QTest::newRow("values that are no object")
            << QByteArray("{\"format\": 1, \"values\": [\"muted\"]}");
        // The shape is that of a readable file and only the number differs. A file with format 2
        // is set aside whole instead of being read as format 1.
        QTest::newRow("newer format") << QByteArray("{\"format\": 2, \"values\": {}}");
        QTest::newRow("a json array") << QByteArray("[1, 2]");
    }
    void unreadableFileIsSetAsideAndKept() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        writeFile(path, content);
        JsonDefaults defaults(dir.path());
        QVERIFY(!defaults.value("muted").isValid());
        QVERIFY(defaults.setAside());
        QCOMPARE(readFile(*defaults.setAside()), content);
        // The file is moved and not copied: its old name is free again, so the next write starts a
        // new defaults.json.
        QVERIFY(!QFile::exists(path));
        defaults.setValue("didShowWelcome", true);
        QCOMPARE(readFile(*defaults.setAside()), content);  // never overwritten
        QCOMPARE(JsonDefaults(dir.path()).value("didShowWelcome"), QVariant(true));

        // A second bad file at the same moment gets a name of its own.
        writeFile(path, content);
        JsonDefaults again(dir.path());
        QVERIFY(again.setAside());
        QVERIFY(*again.setAside() != *defaults.setAside());
        QCOMPARE(readFile(*defaults.setAside()), content);
        QCOMPARE(readFile(*again.setAside()), content);
    }

    // Files as a person edits them: what the program reads, and whether the file is copied
    // aside before the first write drops what could not be read.
    void handWrittenFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVariantMap>("read");
        QTest::addColumn<bool>("keptAside");
        // The typed form is an object whose single key names the type. Rows add this good entry
        // beside a doubtful one to show that a bad value costs its own key and no other.
        const QByteArray typedMuted = R"("muted": {"array": [{"string": "us.zoom.xos"}]})";
        const QVariantMap muted{{"muted", QVariantList{"us.zoom.xos"}}};
        // Builds the expected map for rows whose content also holds the typed entry: the row's own
        // values plus "muted".
        auto with = [&](QVariantMap more) {
            more.insert(muted);
            return more;
        };
        QTest::newRow("plain port beside a typed entry")
            << QByteArray(R"({"format": 1, "values": {"obsPort": 4456, )" + typedMuted + "}}")
            << with({{"obsPort", qint64(4456)}}) << false;
        // Without the "format" and "values" frame, the top-level keys are taken as the values
        // themselves. A number written without a fraction reads as an integer, so in "volumes" 0.5
        // is a double while 1 is a qint64; readers of volumes must accept both.
        QTest::newRow("plain values, no frame")
            << QByteArray(R"({"obsPort": 4456, "customAppPaths": ["/opt/x.desktop"],
                             "didShowWelcome": true, "settingsPane": "scenes",
                             "volumes": {"us.zoom.xos": 0.5, "org.videolan.VLC": 1}})")
            << QVariantMap{{"obsPort", qint64(4456)},
                           {"customAppPaths", QVariantList{"/opt/x.desktop"}},
                           {"didShowWelcome", true},
                           {"settingsPane", "scenes"},
                           {"volumes",
                            QVariantMap{{"us.zoom.xos", 0.5}, {"org.videolan.VLC", qint64(1)}}}}
            << false;
        QTest::newRow("typed and plain inside one array")
            << QByteArray(R"({"format": 1, "values": {"muted": ["a", {"string": "b"}]}})")
            << QVariantMap{{"muted", QVariantList{"a", "b"}}} << false;
        // {"colour": 0.5} has one key, just like {"string": "b"}, but "colour" names no type, so
        // the object stays a dictionary.
        QTest::newRow("a dictionary that only looks typed")
            << QByteArray(R"({"format": 1, "values": {"volumes": {"colour": 0.5}}})")
            << QVariantMap{{"volumes", QVariantMap{{"colour", 0.5}}}} << false;
        // The entry is typed, but "1.5" is no integer. "obsPort" then reads as absent, "muted" is
        // still read, and the first write keeps a copy of the file.
        QTest::newRow("one bad typed value among good ones")
            << QByteArray(R"({"format": 1, "values": {"obsPort": {"int": "1.5"}, )" + typedMuted +
                          "}}")
            << muted << true;
        QTest::newRow("null is no value")
            << QByteArray(R"({"format": 1, "values": {"obsPort": null, )" + typedMuted + "}}")
            << muted << true;
        // The null under "b" takes the whole of "volumes" with it, the good 0.5 under "a"
        // included, so a reader does not get half a dictionary.
        QTest::newRow("bad value deep inside drops its key alone")
            << QByteArray(R"({"format": 1, "values": {"volumes": {"a": 0.5, "b": null}, )" +
                          typedMuted + "}}")
            << muted << true;
        // The defaults file keeps the value; the reader of the key decides it is no port.
        QTest::newRow("value of the wrong type is read as it is")
            << QByteArray(R"({"format": 1, "values": {"obsPort": "4456", )" + typedMuted + "}}")
            << with({{"obsPort", "4456"}}) << false;
        QTest::newRow("fraction stays a double")
            << QByteArray(R"({"volumes": {"a": 0.25}})")
            << QVariantMap{{"volumes", QVariantMap{{"a", 0.25}}}} << false;
    }
    void handWrittenFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QVariantMap, read);
        QFETCH(bool, keptAside);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        writeFile(path, content);

        JsonDefaults defaults(dir.path());
        QVariantMap got;
        // Only the keys listed here are asked for. A new row that uses another key must add it to
        // this list, or the value will be missing from the result.
        for (const char* key : {"muted", "volumes", "customAppPaths", "obsPort", "didShowWelcome",
                                "settingsPane", "scenes"}) {
            if (defaults.value(key).isValid()) {
                got.insert(key, defaults.value(key));
            }
        }
        QCOMPARE(got, read);
        for (auto it = read.begin(); it != read.end(); ++it) {
            QCOMPARE(defaults.value(it.key()).typeId(), it->typeId());
        }
        // Reading alone changes nothing on disk.
        QVERIFY(!defaults.setAside());
        QCOMPARE(readFile(path), content);

        // The first write replaces the whole file and so would lose what could not be read. That
        // is the moment the copy is due, and only for rows where something was dropped.
        defaults.setValue("checkUpdatesAutomatically", false);
        QCOMPARE(bool(defaults.setAside()), keptAside);
        if (keptAside) {
            QCOMPARE(readFile(*defaults.setAside()), content);
        }
        // Everything read survives in the program's own form, once more read back.
        JsonDefaults again(dir.path());
        // The rewritten file holds nothing unreadable, so a new instance finds no reason to set it
        // aside.
        QVERIFY(!again.setAside());
        for (auto it = read.begin(); it != read.end(); ++it) {
            QCOMPARE(again.value(it.key()), *it);
        }
        QCOMPARE(again.value("checkUpdatesAutomatically"), QVariant(false));
        again.setValue("didShowWelcome", true);
        // Kept aside once: a second write makes no second copy.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), keptAside ? 2 : 1);
    }

    void pipeWhereTheFileBelongsIsNotReadAndSetAside() {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        // Nothing has the other end of this pipe open, and opening such a pipe for plain reading
        // waits until something does.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        JsonDefaults defaults(dir.path());  // would block if it opened the pipe
        QVERIFY(defaults.setAside());
        defaults.setValue("didShowWelcome", true);
        QCOMPARE(JsonDefaults(dir.path()).value("didShowWelcome"), QVariant(true));
    }

    void noWriteLostAcrossTwoStoresInARow() {
        QTemporaryDir dir;
        // Both instances exist before either writes. The order first, second, first matters: the
        // last write has to keep "volumes", which appeared after the first instance's own earlier
        // write, so writing back a copy held since then would lose it.
        JsonDefaults first(dir.path());
        JsonDefaults second(dir.path());
        first.setValue("muted", QVariantList{"a"});
        second.setValue("volumes", QVariantMap{{"a", 0.5}});
        first.setValue("didShowWelcome", true);
        JsonDefaults reread(dir.path());
        QCOMPARE(reread.value("muted"), QVariant(QVariantList{"a"}));
        QCOMPARE(reread.value("volumes"), QVariant(QVariantMap{{"a", 0.5}}));
        QCOMPARE(reread.value("didShowWelcome"), QVariant(true));
    }

    void everyChangeIsOnDiskAtOnceAndNoTemporaryIsLeft() {
        QTemporaryDir dir;
        JsonDefaults defaults(dir.path());
        for (int i = 0; i < 20; ++i) {
            defaults.setValue(QString("k%1").arg(i), qint64(i));
            // The writing instance is still alive here, so the value must be on disk when
            // setValue() returns and not only after a timer or the destructor.
            QCOMPARE(JsonDefaults(dir.path()).value(QString("k%1").arg(i)), QVariant(qint64(i)));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"defaults.json"});
    }

    void defaultFolderFollowsXdgConfigHome() {
        QTemporaryDir dir;
        // The variable must be set before defaultDirectory() is asked, and it stays set for the
        // rest of the process. The other tests name their folder themselves, so they do not depend
        // on it.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QCOMPARE(JsonDefaults::defaultDirectory(), dir.path() + "/larkspindle");
        JsonDefaults defaults;
        defaults.setValue("settingsPane", "scenes");
        QVERIFY(QFile::exists(dir.path() + "/larkspindle/defaults.json"));
    }
};

}  // namespace lk

QTEST_GUILESS_MAIN(lk::TestJsonDefaults)
#include "tst_jsondefaults.moc"
