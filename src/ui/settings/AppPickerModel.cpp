/*
 * Offers a sorted list of applications and narrows it as the query changes. The constructor
 * settles order and exclusions once in offered_; filter() then derives shown_ from it, and the
 * rows, data and results() all come from shown_.
 */
#include "ui/settings/AppPickerModel.h"

#include <QCollator>
#include <algorithm>

#include "base/Assign.h"
#include "ui/SearchText.h"

namespace lk {

AppPickerModel::AppPickerModel(QList<SoundSource> installed, QSet<QString> excluded,
                               const QLocale& locale, QObject* parent)
    : QAbstractListModel(parent), locale_(locale) {
    QCollator collator(locale);
    // Numeric mode compares digits as numbers, so "App 2" comes before "App 10". The stable sort
    // keeps applications with equal names in the order they came in.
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
        // Filters before the signal, so a listener that calls results() gets the list for the new
        // query.
        filter();
        emit queryChanged();
    }
}

void AppPickerModel::filter() {
    const SearchText search(query_, locale_);
    QList<SoundSource> shown;
    // Starts from offered_, not shown_, so that a shorter query brings rows back. Copying in
    // sequence keeps the sorted order.
    std::copy_if(offered_.cbegin(), offered_.cend(), std::back_inserter(shown),
                 [&](const SoundSource& app) { return search.matches(app.name); });
    // An equal result skips the reset, which would make the view drop its selection and rebuild
    // its rows.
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
