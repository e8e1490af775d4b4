#include "update/VersionOrder.h"

namespace lk {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The run of digits at `i`, without its leading zeros; `i` moves past the run.
QStringView digitRun(QStringView s, qsizetype& i) {
    while (i < s.size() && s[i] == u'0') {
        ++i;
    }
    const qsizetype start = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    return s.sliced(start, i - start);
}

}  // namespace

std::strong_ordering compareVersions(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const QStringView x = digitRun(a, i);
            const QStringView y = digitRun(b, j);
            // Without leading zeros, a longer run is a larger number.
            if (auto byLength = x.size() <=> y.size(); byLength != 0) {
                return byLength;
            }
            for (qsizetype k = 0; k < x.size(); ++k) {
                if (auto byDigit = x[k].unicode() <=> y[k].unicode(); byDigit != 0) {
                    return byDigit;
                }
            }
            continue;
        }
        if (auto byChar = a[i].unicode() <=> b[j].unicode(); byChar != 0) {
            return byChar;
        }
        ++i;
        ++j;
    }
    return (a.size() - i) <=> (b.size() - j);
}

}  // namespace lk
