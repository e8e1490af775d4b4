#include "app/Windows.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>

#include "base/Log.h"
#include "scenes/SceneController.h"
#include "store/AudioStore.h"
#include "ui/MenuBarIcon.h"
#include "ui/PopoverPlacement.h"
#include "ui/ViewEngine.h"

Q_IMPORT_QML_PLUGIN(LarkspindlePlugin)

namespace lk {

namespace {
// A tray click this soon after the popover closed by losing focus is that same click.
constexpr qint64 kSameClickMs = 300;
}  // namespace

Windows::Windows(AudioStore& audio, SceneController& scenes, bool useTray, QObject* parent)
    : QObject(parent),
      audio_(audio),
      scenes_(scenes),
      useTray_(useTray),
      label_(std::make_unique<MenuBarIcon>(audio, scenes)) {
    prepareViewEngine(engine_, audio_);
    makePopover();
    if (useTray_) {
        makeTray();
    }
}

Windows::~Windows() {
    delete popover_;
}

void Windows::makePopover() {
    QQmlComponent component(&engine_, viewUrl(QStringLiteral("popover/PopoverWindow.qml")));
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(&audio_)},
         {QStringLiteral("scenes"), QVariant::fromValue(&scenes_)},
         {QStringLiteral("beside"), useTray_}});
    popover_ = qobject_cast<QQuickWindow*>(object);
    if (!popover_) {
        qCCritical(lkUi) << "the popover could not be made:" << component.errorString();
        delete object;
        return;
    }
    connect(popover_, SIGNAL(settingsRequested()), this, SLOT(openSettings()));
    connect(popover_, SIGNAL(quitRequested()), this, SIGNAL(quitRequested()));
    connect(popover_, &QQuickWindow::activeChanged, this, &Windows::popoverActiveChanged);
}

void Windows::makeTray() {
    menu_ = std::make_unique<QMenu>();
    menu_->addAction(tr("Open Larkspindle"), this, &Windows::showPopover);
    menu_->addAction(tr("Settings…"), this, &Windows::openSettings);
    menu_->addSeparator();
    menu_->addAction(tr("Quit"), this, &Windows::quitRequested);

    tray_ = std::make_unique<QSystemTrayIcon>();
    QIcon glyph = QIcon::fromTheme(QStringLiteral("larkspindle-symbolic"));
    if (glyph.isNull()) {
        glyph = QIcon(QStringLiteral(":/icons/larkspindle-symbolic.svg"));
    }
    tray_->setIcon(glyph);
    tray_->setContextMenu(menu_.get());
    tray_->setToolTip(label_->label());
    connect(label_.get(), &MenuBarIcon::labelChanged, tray_.get(),
            [this] { tray_->setToolTip(label_->label()); });
    connect(tray_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    togglePopover();
                }
            });
}

void Windows::start() {
    if (tray_) {
        tray_->show();
    } else {
        showPopover();
    }
}

void Windows::togglePopover() {
    if (!popover_) {
        return;
    }
    if (popover_->isVisible()) {
        hidePopover();
        return;
    }
    if (closedByFocusLoss_.isValid() && closedByFocusLoss_.elapsed() < kSameClickMs) {
        closedByFocusLoss_.invalidate();
        return;
    }
    showPopover();
}

void Windows::showPopover() {
    if (!popover_) {
        return;
    }
    if (useTray_) {
        placePopover();
    }
    popover_->show();
    popover_->raise();
    popover_->requestActivate();
}

void Windows::hidePopover() {
    if (popover_) {
        popover_->hide();
    }
}

void Windows::placePopover() {
    const QRect icon = tray_ ? tray_->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(icon.isValid() ? icon.center() : pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    popover_->setScreen(screen);
    popover_->setPosition(
        PopoverPlacement::place(icon, pointer, popover_->size(), screen->availableGeometry()));
}

void Windows::popoverActiveChanged() {
    // Beside the tray it is a transient panel: it goes when the user turns elsewhere.
    if (useTray_ && popover_ && popover_->isVisible() && !popover_->isActive()) {
        popover_->hide();
        closedByFocusLoss_.start();
    }
}

void Windows::openSettings() {
    // Filled by the `settings` branch: make the Settings window and bring it to the front.
}

void Windows::showWelcome() {
    // Filled by the `settings` branch: show the kept Welcome window, made on first use.
}

}  // namespace lk
