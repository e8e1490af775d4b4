// The search of the popover and the app picker: a query trimmed of Unicode space separators
// and tabs (not line breaks) at both ends, matched against names as a locale-aware, case- and
// diacritic-insensitive "contains" (cafe finds Café, CAFÉ finds café).
#pragma once

#include <QLocale>
#include <QString>

namespace lk {

class SearchText {
public:
    explicit SearchText(const QString& query, const QLocale& locale = QLocale());

    // `text` without the space separators and tabs at its ends.
    static QString trimmed(const QString& text);
    // The form both sides are compared in: compatibility-decomposed, marks dropped, lower case
    // by the locale's rules.
    static QString folded(const QString& text, const QLocale& locale);

    // Nothing to search for once trimmed: every name matches.
    bool isEmpty() const { return needle_.isEmpty(); }
    bool matches(const QString& name) const;

private:
    QLocale locale_;
    QString needle_;  // trimmed and folded
};

}  // namespace lk
