/*
 * Folds the query once at construction and each name at matching time, both by the same locale,
 * then looks for one inside the other.
 */
#include "SearchText.h"

namespace lk {

namespace {
bool isTrimmed(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}
}  // namespace

SearchText::SearchText(const QString& query, const QLocale& locale)
    : locale_(locale), needle_(folded(trimmed(query), locale)) {}

QString SearchText::trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isTrimmed(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString SearchText::folded(const QString& text, const QLocale& locale) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // "Café" decomposes to "Cafe" plus U+0301, a non-spacing mark; dropping it leaves "Cafe",
        // which ends as "cafe".
        if (c.category() != QChar::Mark_NonSpacing) {
            bare.append(c);
        }
    }
    // Lower case by the locale (Turkish dotted and dotless i), then the remaining case forms.
    return locale.toLower(bare).toCaseFolded();
}

bool SearchText::matches(const QString& name) const {
    // An empty needle returns early, which saves folding the name.
    return needle_.isEmpty() || folded(name, locale_).contains(needle_);
}

}  // namespace lk
