// The About pane's lines from the information dictionary as it was when the pane was made:
// the version line, the links that hold a usable address, and the notice. A missing or
// malformed value leaves its part out; the pane never fails.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

namespace lk {

class BundleInfo;
class Workspace;

class AboutPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the Settings window")
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString sentence READ sentence CONSTANT)
    // Each link is a map with "label" and "url", in table order; empty: no link row.
    Q_PROPERTY(QVariantList links READ links CONSTANT)
    // Empty: no notice line.
    Q_PROPERTY(QString notice READ notice CONSTANT)
public:
    AboutPaneModel(const BundleInfo& info, Workspace& workspace, QObject* parent = nullptr);

    QString versionLine() const { return versionLine_; }
    QString sentence() const;
    QVariantList links() const { return links_; }
    QString notice() const { return notice_; }

    // Opens a link in the browser.
    Q_INVOKABLE void open(const QUrl& url);

private:
    Workspace& workspace_;
    QString versionLine_;
    QVariantList links_;
    QString notice_;
};

}  // namespace lk
