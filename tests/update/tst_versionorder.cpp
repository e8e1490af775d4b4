// The version order: numeric runs, characters one by one, and the shorter leading part older.
#include <QTest>

#include "update/VersionOrder.h"

using namespace lk;

// Runs compareVersions over tables of version pairs, one table for strict order and one for
// equality. Qt Test calls each _data slot before the slot it is named after, then runs that slot
// once per row, so the column names and types must match its QFETCH lines. Both tests compare each
// pair in both directions, so an answer that holds only one way round fails.
class TestVersionOrder : public QObject {
    Q_OBJECT

private slots:
    void order_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        // As plain text 1.10 would come first, since '1' sorts before '9'; as numbers, 10 beats 9.
        QTest::newRow("1.10 after 1.9") << "1.9"
                                        << "1.10";
        QTest::newRow("2.0.1 after 2.0") << "2.0"
                                         << "2.0.1";
        QTest::newRow("any number after nothing") << ""
                                                  << "0";
        QTest::newRow("running 0 before 0.1") << "0"
                                              << "0.1";
        // The older number is 2^64 - 1, so the newer one would overflow an unsigned 64-bit
        // integer.
        QTest::newRow("numbers past 64 bits") << "1.18446744073709551615"
                                              << "1.18446744073709551616";
        QTest::newRow("longer run is larger") << "9"
                                              << "10000000000000000000000000";
        QTest::newRow("characters by code") << "1.0a"
                                            << "1.0b";
        QTest::newRow("letter after digit") << "1.0"
                                            << "1.x";
        QTest::newRow("capital before small") << "1.0-RC"
                                              << "1.0-rc";
    }
    void order() {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        // Only the sign of the result matters, not its size.
        QVERIFY(compareVersions(older, newer) < 0);
        QVERIFY(compareVersions(newer, older) > 0);
    }

    void equal_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("same text") << "1.2.3"
                                   << "1.2.3";
        // The runs 01 and 1 differ in length, so length can decide only once leading zeros are
        // left out.
        QTest::newRow("leading zeros don't count") << "1.01"
                                                   << "1.1";
        QTest::newRow("zero and zeros") << "0"
                                        << "000";
        QTest::newRow("both empty") << ""
                                    << "";
    }
    void equal() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(compareVersions(a, b) == 0);
        QVERIFY(compareVersions(b, a) == 0);
    }
};

// Needs no display, as the main function creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestVersionOrder)
#include "tst_versionorder.moc"
