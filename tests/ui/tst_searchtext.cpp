// The one search of the popover and the app picker: what a query finds, and what is trimmed.
#include <QTest>

#include "ui/SearchText.h"

namespace lk {

// Qt Test runs a test once for each row of the slot with the same name plus _data, and QFETCH
// reads a column by the name and type given to addColumn. The rows expect case and accents to be
// ignored on both sides, and the query to be found anywhere in the name.
class TestSearchText : public QObject {
    Q_OBJECT
private slots:
    void matches_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("lower case finds mixed case") << "spot"
                                                     << "Spotify" << true;
        QTest::newRow("cafe finds Café") << "cafe"
                                         << "Café Radio" << true;
        QTest::newRow("CAFÉ finds café") << "CAFÉ"
                                         << "le café" << true;
        // The name ends in a plain e followed by U+0301, the combining acute accent: five
        // characters where the composed Café has four. Both spellings must match.
        QTest::newRow("decomposed accent in the name") << "cafe"
                                                       << "Cafe\u0301" << true;
        QTest::newRow("accent in the query finds none in the name") << "é"
                                                                    << "e" << true;
        // U+FB01 is one character. Canonical decomposition leaves it whole; the compatibility form
        // splits it into f and i, which this query needs.
        QTest::newRow("ligature by compatibility") << "fi"
                                                   << "\uFB01le" << true;
        QTest::newRow("inside a word") << "tif"
                                       << "Spotify" << true;
        QTest::newRow("absent") << "vlc"
                                << "Spotify" << false;
        // Trimming leaves an empty query, which has to match rather than find nothing.
        QTest::newRow("spaces only match everything") << "   "
                                                      << "Spotify" << true;
        // U+00A0 is the no-break space and U+2003 the em space, so this row trims both ends.
        QTest::newRow("tabs and no-break spaces trimmed") << "\t\u00A0spot\u2003"
                                                          << "Spotify" << true;
        QTest::newRow("ideographic space trimmed") << "\u3000spot"
                                                   << "Spotify" << true;
        // The line break stays in the query, and the name contains none. QString::trimmed() would
        // remove it and turn this result around.
        QTest::newRow("a line break is not trimmed") << "\nspot"
                                                     << "Spotify" << false;
        QTest::newRow("inner space kept") << "media p"
                                          << "VLC media player" << true;
        QTest::newRow("inner space must match") << "mediap"
                                                << "VLC media player" << false;
        QTest::newRow("right-to-left name") << "מוזיקה"
                                            << "נגן מוזיקה" << true;
        QTest::newRow("emoji") << "🎧"
                               << "🎧 Party" << true;
    }
    void matches() {
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(bool, found);
        // The locale is fixed so that the machine's own does not decide how letters are lowered.
        QCOMPARE(SearchText(query, QLocale("en_US")).matches(name), found);
    }

    void trimmed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces") << "  a b  "
                                << "a b";
        QTest::newRow("tab and thin space") << "\ta\u2009"
                                            << "a";
        QTest::newRow("line breaks stay") << "\na\r\n"
                                          << "\na\r\n";
        QTest::newRow("only spaces") << " \u00A0 "
                                     << "";
    }
    void trimmed() {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(SearchText::trimmed(text), trimmed);
    }

    // The lower case follows the locale: in Turkish, I is the capital of ı, not of i.
    void caseFollowsTheLocale() {
        QVERIFY(SearchText("istanbul", QLocale("en_US")).matches("ISTANBUL"));
        QVERIFY(SearchText("ıstanbul", QLocale("tr_TR")).matches("ISTANBUL"));
    }
};

}  // namespace lk

// No application object is made: these tests need neither a window nor an event loop.
QTEST_APPLESS_MAIN(lk::TestSearchText)
#include "tst_searchtext.moc"
