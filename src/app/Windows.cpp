#include "app/Windows.h"

#include <QtQml/qqmlextensionplugin.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QTranslator>
#include <algorithm>

#include "base/Log.h"
#include "control/SceneController.h"
#include "platform/Platform.h"
#include "store/AudioStore.h"
#include "ui/MenuBarIcon.h"
#include "ui/PopoverPlacement.h"
#include "ui/ViewEngine.h"
#include "ui/settings/ScenesPaneModel.h"
#include "ui/settings/SettingsModel.h"
#include "ui/welcome/WelcomeModel.h"

Q_IMPORT_QML_PLUGIN(LarkspindlePlugin)

namespace lk {

namespace {
// A tray click this soon after the popover closed by losing focus is that same click.
constexpr qint64 kSameClickMs = 300;
// Qt reports the focus a window lost on hiding only after waiting a moment for another of
// its windows to take it: when the popover is shown again at once, that loss comes after the
// show, with the popover's own focus just behind it. A loss this soon counts if it lasts.
constexpr qint64 kFocusSettleMs = 300;
}  // namespace

Windows::Windows(AudioStore& audio, SceneController& scenes, const Platform& platform,
                 const BundleInfo& info, bool useTray, QObject* parent)
    : QObject(parent),
      audio_(audio),
      scenes_(scenes),
      platform_(platform),
      info_(info),
      useTray_(useTray) {
    chooseViewRenderer();
    // The texts in the desktop's language, where a translation exists.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("larkspindle"), QStringLiteral("_"),
                         QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(translator);
    }
    label_ = std::make_unique<MenuBarIcon>(audio, scenes);
    prepareViewEngine(engine_, audio_);
    makePopover();
    if (useTray_) {
        makeTray();
    }
}

Windows::~Windows() {
    delete settings_;
    delete welcome_;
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
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &Windows::popoverActiveChanged);
    // Its height follows the content (the permission note comes and goes): above a bottom
    // panel it grows upwards, and it stays inside the screen.
    connect(popover_, &QWindow::heightChanged, this, [this] {
        if (useTray_ && popover_->isVisible()) {
            placePopover();
        }
    });
    // How long an open takes to show, for `QT_LOGGING_RULES=lk.ui.debug=true`.
    connect(popover_, &QQuickWindow::frameSwapped, this, [this] {
        if (opening_.isValid()) {
            // The wall clock too, so a script can time it from the click it sent.
            qCDebug(lkUi).noquote()
                << "popover: first frame" << QString::number(opening_.nsecsElapsed() / 1e6, 'f', 1)
                << "ms after the open, at" << QDateTime::currentMSecsSinceEpoch() << "ms";
            opening_.invalidate();
        }
    });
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
                // Two quick clicks come as a click and a double click: each one toggles.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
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
    if (WelcomeModel::isNeeded(platform_.defaults, audio_.permission()->status())) {
        showWelcome();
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
    if (!popover_->isVisible()) {
        opening_.start();
        shown_.start();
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
        if (shown_.isValid() && shown_.elapsed() < kFocusSettleMs) {
            settle_.start(int(kFocusSettleMs - shown_.elapsed()));
            return;
        }
        // The tray menu, opened over it, took the focus: hidden now, the popover would take
        // the menu with it (it is the menu's transient parent). It goes when the menu does.
        if (menu_ && menu_->isVisible()) {
            connect(menu_.get(), &QMenu::aboutToHide, this, &Windows::hidePopover,
                    Qt::SingleShotConnection);
            return;
        }
        popover_->hide();
        closedByFocusLoss_.start();
    }
}

void Windows::openSettings() {
    if (!settings_) {
        makeSettings();
        // Made anew each time it opens: it comes up in the middle of the screen (a window
        // manager may place it otherwise), with room below its top for its tallest pane, so
        // switching panes never has to move its tabs.
        if (settings_) {
            centre(settings_, settings_->property("tallestHeight").toInt());
        }
    }
    if (settings_) {
        settings_->show();
        settings_->raise();
        settings_->requestActivate();
    }
}

void Windows::makeSettings() {
    if (!network_) {
        network_ = std::make_unique<QNetworkAccessManager>();
    }
    auto* model = new SettingsModel(
        platform_.defaults, {platform_.defaults, platform_.loginItem, info_, platform_.workspace,
                             platform_.catalog, *network_, platform_.clock});
    auto* scenesPane = new ScenesPaneModel({scenes_, audio_, scenes_.hotKeys(), platform_.secrets,
                                            platform_.focus, platform_.clock, QLocale()});
    QQmlComponent component(&engine_, viewUrl(QStringLiteral("settings/SettingsWindow.qml")));
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(model)},
         {QStringLiteral("scenesPane"), QVariant::fromValue(scenesPane)},
         {QStringLiteral("store"), QVariant::fromValue(&audio_)},
         {QStringLiteral("scenes"), QVariant::fromValue(&scenes_)}});
    settings_ = qobject_cast<QQuickWindow*>(object);
    if (!settings_) {
        qCCritical(lkUi) << "the Settings window could not be made:" << component.errorString();
        delete object;
        delete model;
        delete scenesPane;
        return;
    }
    // The panes go after the window that shows them; then the script heap and the allocator
    // give back what the window used, so memory does not creep up with every opening.
    connect(settings_, &QObject::destroyed, model, &QObject::deleteLater);
    connect(settings_, &QObject::destroyed, scenesPane, &QObject::deleteLater);
    connect(model, &QObject::destroyed, this, [this] {
        engine_.collectGarbage();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    settingsModel_ = model;
    // Held as a QObject: a window being destroyed reports itself hidden after its Qt Quick
    // part is gone.
    QObject* window = settings_;
    connect(settings_, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible) {
            window->deleteLater();
        }
    });
}

void Windows::showWelcome() {
    if (!welcome_) {
        makeWelcome();
    }
    if (!welcome_) {
        return;
    }
    centredAt_ = centre(welcome_);
    welcome_->show();
    welcome_->raise();
    welcome_->requestActivate();
}

QPoint Windows::centre(QWindow* window, int height) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return window->position();
    }
    const QRect area = screen->availableGeometry();
    const QPoint topLeft =
        area.center() - QPoint(window->width() / 2, std::max(height, window->height()) / 2);
    window->setPosition(std::max(topLeft.x(), area.left()), std::max(topLeft.y(), area.top()));
    return window->position();
}

void Windows::makeWelcome() {
    auto model = std::make_unique<WelcomeModel>(*audio_.permission(), platform_.loginItem);
    QQmlComponent component(&engine_, viewUrl(QStringLiteral("welcome/WelcomeWindow.qml")));
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
    welcome_ = qobject_cast<QQuickWindow*>(object);
    if (!welcome_) {
        qCCritical(lkUi) << "the Welcome window could not be made:" << component.errorString();
        delete object;
        return;
    }
    // Finishing records it; the close button does not, so it comes back at the next launch.
    connect(model.get(), &WelcomeModel::done, this, [this] {
        platform_.defaults.setValue(WelcomeModel::shownKey, true);
        if (welcome_) {
            welcome_->close();
        }
    });
    // Its height settles once its texts are laid out, and follows them; it stays centred
    // until the user moves it.
    // (A plain window pointer: the signal may come while the window is being destroyed.)
    connect(welcome_, &QWindow::heightChanged, this,
            [this, window = static_cast<QWindow*>(welcome_)] {
                if (window->position() == centredAt_) {
                    centredAt_ = centre(window);
                }
            });
    welcomeModel_ = std::move(model);
}

}  // namespace lk
