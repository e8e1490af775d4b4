#include "ui/settings/AppPickerModel.h"

#include <QCollator>
#include <algorithm>

#include "base/Assign.h"

namespace lk {

namespace {

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// Spaces (non-breaking ones too) and tabs at both ends; line breaks stay.
QString trimmed(const QString& text) {
    const auto trims = [](QChar c) { return c.isSpace() && !isLineBreak(c); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin])) {
        ++begin;
    }
    while (end > begin && trims(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Case and accents do not count.
QString folded(const QString& text) {
    QString plain;
    for (const QChar c : text.normalized(QString::NormalizationForm_KD)) {
        if (c.category() != QChar::Mark_NonSpacing) {
            plain += c;
        }
    }
    return plain.toCaseFolded();
}

}  // namespace

AppPickerModel::AppPickerModel(QList<SoundSource> installed, QSet<QString> excluded,
                               const QLocale& locale, QObject* parent)
    : QAbstractListModel(parent) {
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(installed.begin(), installed.end(),
                     [&](const SoundSource& a, const SoundSource& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    installed.removeIf([&](const SoundSource& app) { return excluded.contains(app.id); });
    offered_ = std::move(installed);
    shown_ = offered_;
}

void AppPickerModel::setQuery(const QString& query) {
    if (lk::assign(query_, query)) {
        filter();
        emit queryChanged();
    }
}

void AppPickerModel::filter() {
    const QString wanted = folded(trimmed(query_));
    QList<SoundSource> shown;
    std::copy_if(offered_.cbegin(), offered_.cend(), std::back_inserter(shown),
                 [&](const SoundSource& app) {
                     return wanted.isEmpty() || folded(app.name).contains(wanted);
                 });
    if (shown != shown_) {
        beginResetModel();
        shown_ = std::move(shown);
        endResetModel();
    }
}

QStringList AppPickerModel::results() const {
    QStringList ids;
    for (const SoundSource& app : shown_) {
        ids << app.id;
    }
    return ids;
}

int AppPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant AppPickerModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const SoundSource& app = shown_[index.row()];
    switch (role) {
        case appIdRole:
            return app.id;
        case Qt::DisplayRole:
        case nameRole:
            return app.name;
        default:
            return {};
    }
}

QHash<int, QByteArray> AppPickerModel::roleNames() const {
    return {{appIdRole, "appId"}, {nameRole, "name"}};
}

}  // namespace lk
