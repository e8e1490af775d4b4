// What the Settings window binds to: the pane shown (kept in the user defaults as its raw
// value, so the window reopens on the last pane used), the fixed title, and the General and
// About panes. Made when the window opens and gone with it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ui/settings/AboutPaneModel.h"
#include "ui/settings/GeneralPaneModel.h"

namespace lk {

class Defaults;

class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window owner")
    Q_PROPERTY(QString pane READ pane WRITE setPane NOTIFY paneChanged)
    Q_PROPERTY(int paneIndex READ paneIndex WRITE setPaneIndex NOTIFY paneChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(lk::GeneralPaneModel* general READ general CONSTANT)
    Q_PROPERTY(lk::AboutPaneModel* about READ about CONSTANT)
public:
    static inline const QString paneKey = QStringLiteral("settingsPane");
    // The raw values in tab order.
    static const QStringList& panes();
    // The pane a stored value names; General for anything that is not a raw value.
    static QString paneFrom(const QVariant& stored);

    SettingsModel(Defaults& defaults, const GeneralPaneModel::Services& services,
                  QObject* parent = nullptr);

    QString pane() const { return pane_; }
    // Stores the new raw value at once; a value that is no pane is ignored.
    void setPane(const QString& pane);
    int paneIndex() const { return int(panes().indexOf(pane_)); }
    void setPaneIndex(int index);
    QString title() const { return QStringLiteral("Larkspindle - Settings"); }
    GeneralPaneModel* general() { return &general_; }
    AboutPaneModel* about() { return &about_; }

signals:
    void paneChanged();

private:
    Defaults& defaults_;
    QString pane_;
    GeneralPaneModel general_;
    AboutPaneModel about_;
};

}  // namespace lk
