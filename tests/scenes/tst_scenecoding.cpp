// The stored scene list: what is written, and which documents are refused as a whole.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "scenes/SceneCoding.h"

using namespace lk;

Q_DECLARE_METATYPE(QList<lk::SoundScene>)

namespace {

// One valid scene object in stored form, which the malformed rows then break one way each.
QJsonObject validScene() {
    // The days stand out of order, 7 before 1, which lets decodesEveryField() see them come back
    // sorted. The modifiers 0x100000 are written as 1048576, and a text replacement in
    // tolerantWhereTheFormAllows_data() searches for exactly that number, so a new value here must
    // be carried over there. Start 1320 and end 360 are minutes after midnight: 22:00 until 6:00
    // the next morning.
    return QJsonObject{
        {"id", "a1"},
        {"name", "Reading"},
        {"symbol", "book"},
        {"keep", QJsonArray{QJsonObject{{"id", "com.spotify.client"}, {"volume", 0.35}}}},
        {"others", "lowered"},
        {"trigger", "none"},
        {"showInMenuBar", false},
        {"shortcut", QJsonObject{{"keyCode", 40}, {"modifiers", 0x100000}, {"key", "K"}}},
        {"schedule",
         QJsonObject{{"isOn", false}, {"days", QJsonArray{7, 1}}, {"start", 1320}, {"end", 360}}},
    };
}

QByteArray document(const QJsonObject& scene) {
    // Compact output puts no space after a colon. The rows that patch these bytes with replace()
    // look for text such as "keyCode":40 and would find nothing in indented output.
    return QJsonDocument(QJsonArray{scene}).toJson(QJsonDocument::Compact);
}

QJsonObject with(QJsonObject object, const QString& member, const QJsonValue& value) {
    // The object came in by value, so the caller's scene stays as it was and calls can be nested.
    // insert() overwrites a member that exists and adds one that doesn't, which serves both the
    // wrong-value rows and the unknown member "colour".
    object.insert(member, value);
    return object;
}

QJsonObject without(QJsonObject object, const QString& member) {
    object.remove(member);
    return object;
}

QJsonObject withShortcut(const QString& member, const QJsonValue& value) {
    // toObject() hands back a copy, so the edited shortcut has to be put into the scene again at
    // the end.
    QJsonObject shortcut = validScene().value("shortcut").toObject();
    // Undefined asks for the member to be left out. That differs from QJsonValue::Null, which
    // would be stored as a JSON null.
    if (value.isUndefined()) {
        shortcut.remove(member);
    } else {
        shortcut.insert(member, value);
    }
    return with(validScene(), "shortcut", shortcut);
}

// Works like withShortcut(), one level down in the schedule: withSchedule("isOn",
// QJsonValue::Undefined) keeps days, start and end and drops isOn.
QJsonObject withSchedule(const QString& member, const QJsonValue& value) {
    QJsonObject schedule = validScene().value("schedule").toObject();
    if (value.isUndefined()) {
        schedule.remove(member);
    } else {
        schedule.insert(member, value);
    }
    return with(validScene(), "schedule", schedule);
}

}  // namespace

class TestSceneCoding : public QObject {
    Q_OBJECT

private slots:
    void builtInScenesRoundTrip() {
        const auto data = SceneCoding::encode(SoundScene::defaults());
        QVERIFY(data);
        // read() answers refused data with these same scenes, so it takes this comparison with
        // decode() to show that the bytes were accepted.
        QCOMPARE(SceneCoding::decode(*data), std::optional(SoundScene::defaults()));
        QCOMPARE(SceneCoding::read(*data), SoundScene::defaults());
    }

    void writesShortestNumbersAndNoNulls() {
        const auto data = SceneCoding::encode(SoundScene::defaults());
        QVERIFY(data);
        // Matching raw bytes pins the stored form itself, which a round trip can't do: members in
        // alphabetical order, a full volume as 1 and not 1.0, and 0.35 without a tail of rounding
        // digits.
        QVERIFY(data->contains(R"({"id":"us.zoom.xos","volume":1})"));
        QVERIFY(data->contains(R"({"id":"com.hnc.Discord","volume":0.35})"));
        // 786432 is 0xC0000, that is 0x40000 for Ctrl plus 0x80000 for Alt, stored as one plain
        // decimal number.
        QVERIFY(data->contains(R"("modifiers":786432)"));
        QVERIFY(!data->contains("null"));
        // An optional without a value is left out rather than written as null. None of the
        // built-in scenes has a schedule, so the word must not occur at all.
        QVERIFY(!data->contains("schedule"));
    }

    void decodesEveryField() {
        const auto scenes = SceneCoding::decode(document(validScene()));
        QVERIFY(scenes);
        QCOMPARE(scenes->size(), 1);
        SoundScene expected;
        expected.id = "a1";
        expected.name = "Reading";
        expected.symbol = SceneSymbol::book;
        expected.keep = {{"com.spotify.client", 0.35}};
        expected.others = OthersRule::lowered;
        expected.trigger = SceneTrigger::none;
        expected.showInMenuBar = false;
        expected.shortcut = KeyCombo{40, KeyCombo::command, "K"};
        // The stored 7, 1 becomes a sorted set, so the order of days in a document carries no
        // meaning.
        expected.schedule = SceneSchedule{false, {1, 7}, 1320, 360};
        QCOMPARE(scenes->first(), expected);
        // A schedule that is off is still written with all four members.
        const QByteArray again = *SceneCoding::encode(*scenes);
        // Encoding writes the days in ascending order, so 7, 1 has turned into 1, 7 here although
        // the scene is equal.
        QVERIFY(again.contains(R"("schedule":{"days":[1,7],"end":360,"isOn":false,"start":1320})"));
        QCOMPARE(SceneCoding::decode(again), scenes);
    }

    void absentOrNullOptionalsReadAsNone_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("both absent")
            << document(without(without(validScene(), "shortcut"), "schedule"));
        QTest::newRow("both null") << document(
            with(with(validScene(), "shortcut", QJsonValue::Null), "schedule", QJsonValue::Null));
    }
    void absentOrNullOptionalsReadAsNone() {
        QFETCH(QByteArray, data);
        const auto scenes = SceneCoding::decode(data);
        QVERIFY(scenes);
        QCOMPARE(scenes->first().shortcut, std::nullopt);
        QCOMPARE(scenes->first().schedule, std::nullopt);
        const QByteArray written = *SceneCoding::encode(*scenes);
        // A null read from a document is not kept: once written again, the member is simply gone.
        QVERIFY(!written.contains("shortcut"));
        QVERIFY(!written.contains("schedule"));
    }

    void tolerantWhereTheFormAllows_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<SoundScene>("expected");
        // The expected scenes start from the decoded valid scene and change one field at most, so
        // a row states just what its document does differently.
        SoundScene base = SceneCoding::decode(document(validScene()))->first();
        QTest::newRow("unknown members ignored")
            << document(with(validScene(), "colour", "teal")) << base;
        SoundScene wideFlags = base;
        // This is 2 to the power of 63, one more than a signed 64-bit integer can hold. The number
        // is patched into the text because QJsonValue stores its integers as signed 64-bit values.
        // It must arrive with its top bit intact.
        wideFlags.shortcut->modifiers = 0x8000000000000000ull;
        QTest::newRow("modifiers beyond signed 64 bits")
            << QByteArray(document(validScene()))
                   .replace("\"modifiers\":1048576", "\"modifiers\":9223372036854775808")
            << wideFlags;
        SoundScene maxKey = base;
        // 4294967295 is the last value that fits 32 unsigned bits; one more is refused by the
        // "keyCode beyond 32 bits" row below.
        maxKey.shortcut->keyCode = 4294967295u;
        QTest::newRow("largest keyCode")
            << document(withShortcut("keyCode", 4294967295.0)) << maxKey;
        QTest::newRow("integral number written as 40.0")
            << QByteArray(document(validScene())).replace("\"keyCode\":40", "\"keyCode\":40.0")
            << base;
    }
    void tolerantWhereTheFormAllows() {
        QFETCH(QByteArray, data);
        QFETCH(SoundScene, expected);
        const auto scenes = SceneCoding::decode(data);
        // On failure the document itself is printed, since the row name alone doesn't show the
        // patched text.
        QVERIFY2(scenes, data.constData());
        QCOMPARE(scenes->first(), expected);
    }

    void malformedListsGiveBuiltInScenes_data() {
        // The column holds a QVariant because read() takes the stored value as it was found, so
        // its type is part of the test: an invalid variant means nothing was stored.
        QTest::addColumn<QVariant>("stored");
        const auto row = [](const char* name, const QByteArray& data) {
            QTest::newRow(name) << QVariant(data);
        };
        QTest::newRow("nothing stored") << QVariant();
        // The text is a valid document, so the refusal can come from nothing but the variant
        // holding a QString instead of a QByteArray.
        QTest::newRow("a string, not data") << QVariant(QString::fromUtf8(document(validScene())));
        // An empty list is well-formed JSON, yet it counts as no list: the user ends up with the
        // built-in scenes, not with none.
        row("empty array", "[]");
        row("empty bytes", "");
        row("not JSON", "[{\"id\":");
        row("an object, not an array", QJsonDocument(validScene()).toJson());
        row("an element that is no object", "[1]");
        row("unknown trigger", document(with(validScene(), "trigger", "meeting")));
        row("unknown symbol", document(with(validScene(), "symbol", "Star")));
        row("unknown others", document(with(validScene(), "others", "quiet")));
        row("missing showInMenuBar", document(without(validScene(), "showInMenuBar")));
        row("missing id", document(without(validScene(), "id")));
        row("missing name", document(without(validScene(), "name")));
        row("missing keep", document(without(validScene(), "keep")));
        row("null name", document(with(validScene(), "name", QJsonValue::Null)));
        row("name is a number", document(with(validScene(), "name", 3)));
        row("showInMenuBar is a string", document(with(validScene(), "showInMenuBar", "true")));
        row("keep entry without volume",
            document(with(validScene(), "keep", QJsonArray{QJsonObject{{"id", "x"}}})));
        row("keep volume is a string",
            document(with(validScene(), "keep",
                          QJsonArray{QJsonObject{{"id", "x"}, {"volume", "0.5"}}})));
        row("shortcut is a string", document(with(validScene(), "shortcut", "⌃⌥1")));
        row("shortcut without key", document(withShortcut("key", QJsonValue::Undefined)));
        row("keyCode beyond 32 bits", document(withShortcut("keyCode", 4294967296.0)));
        row("negative keyCode", document(withShortcut("keyCode", -1)));
        // A fraction is refused, not rounded: 18.5 becomes neither 18 nor 19. The same holds for a
        // schedule start of 540.5.
        row("fractional keyCode", document(withShortcut("keyCode", 18.5)));
        row("negative modifiers", document(withShortcut("modifiers", -1)));
        row("schedule without isOn", document(withSchedule("isOn", QJsonValue::Undefined)));
        row("schedule days not an array", document(withSchedule("days", 2)));
        row("schedule day is a string", document(withSchedule("days", QJsonArray{"2"})));
        row("schedule start fractional", document(withSchedule("start", 540.5)));
        // One bad scene rejects the good one before it.
        row("second scene faulty",
            QJsonDocument(QJsonArray{validScene(), with(validScene(), "trigger", "x")}).toJson());
    }
    void malformedListsGiveBuiltInScenes() {
        QFETCH(QVariant, stored);
        QCOMPARE(SceneCoding::read(stored), SoundScene::defaults());
    }

    void nonFiniteVolumeIsNotWritten() {
        QList<SoundScene> scenes = SoundScene::defaults();
        // JSON has no way to write NaN. One such volume makes encode() return nothing for the
        // whole list, so a caller must check the result before storing it.
        scenes[0].keep[0].volume = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(SceneCoding::encode(scenes), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSceneCoding)
#include "tst_scenecoding.moc"
