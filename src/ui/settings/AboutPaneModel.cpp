/*
 * Reads the pane's values once, in the constructor, which fits their being constant properties.
 * The bundle info is not kept, but the workspace is held by reference for open() and must outlive
 * this object.
 */
#include "ui/settings/AboutPaneModel.h"

#include <QVariantMap>
#include <utility>

#include "platform/BundleInfo.h"
#include "platform/Workspace.h"
#include "ui/settings/DesktopTexts.h"

namespace lk {

AboutPaneModel::AboutPaneModel(const BundleInfo& info, Workspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace) {
    // A missing key reads as an empty string, so the code below needs no separate case for it.
    const auto text = [&info](const char* key) {
        return info.string(QString::fromLatin1(key)).value_or(QString());
    };
    versionLine_ = QStringLiteral("Version ") + text(BundleInfo::shortVersionKey) +
                   QStringLiteral(" (") + text(BundleInfo::buildVersionKey) + u')';
    const std::pair<QString, const char*> table[] = {
        {QStringLiteral("Website"), BundleInfo::websiteKey},
        {QStringLiteral("Privacy Policy"), BundleInfo::privacyKey},
        {QStringLiteral("Send Feedback"), BundleInfo::feedbackKey},
    };
    for (const auto& [label, key] : table) {
        const QString address = text(key);
        // StrictMode makes a malformed address invalid instead of repairing it, and such an entry
        // gets no link. The rest keep the table's order.
        if (const QUrl url(address, QUrl::StrictMode); !address.isEmpty() && url.isValid()) {
            links_.append(
                QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("url"), url}});
        }
    }
    notice_ = text(BundleInfo::copyrightKey);
}

QString AboutPaneModel::sentence() const {
    return texts::aboutSentence;
}

void AboutPaneModel::open(const QUrl& url) {
    workspace_.openUrl(url);
}

}  // namespace lk
