// Owns what the user sees of the program: the one QML engine, the tray icon with its menu,
// and the popover window; opens the Settings and Welcome windows. The store and the
// controller reach the views from here, as the views' required properties.
#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

namespace lk {

class AudioStore;
class BundleInfo;
class MenuBarIcon;
class SceneController;
class SettingsModel;
class WelcomeModel;
struct Platform;

class Windows : public QObject {
    Q_OBJECT
public:
    // `useTray` false (no tray host on this desktop): the popover is an ordinary window.
    // `platform` and `info` serve the Settings and Welcome windows.
    Windows(AudioStore& audio, SceneController& scenes, const Platform& platform,
            const BundleInfo& info, bool useTray, QObject* parent = nullptr);
    ~Windows() override;

    QQmlEngine& engine() { return engine_; }
    QQuickWindow* popover() const { return popover_; }
    QSystemTrayIcon* tray() const { return tray_.get(); }
    const MenuBarIcon& label() const { return *label_; }
    bool usesTray() const { return useTray_; }
    // The open Settings window and the kept Welcome window, null while there is none.
    QQuickWindow* settings() const { return settings_; }
    QQuickWindow* welcome() const { return welcome_; }

public slots:
    // What the program shows at start: the tray icon, or the popover as a window without one;
    // then the Welcome window when the welcome was never finished or access is undecided.
    void start();

    // Left click on the tray icon: opens the popover beside it, or closes it.
    void togglePopover();
    // Opens the popover (beside the tray icon, or as a window) and brings it to the front.
    void showPopover();
    void hidePopover();

    // Opens the Settings window, made when opened and destroyed when closed, and brings it to
    // the front.
    void openSettings();
    // Shows the Welcome window, made on first use and kept, centred and in front.
    void showWelcome();

signals:
    // The user chose Quit (popover footer or tray menu).
    void quitRequested();

private:
    void makePopover();
    void makeTray();
    void placePopover();
    void popoverActiveChanged();

    void makeSettings();
    void makeWelcome();
    // Puts `window` in the middle of its screen's free area, as if it were `height` high when
    // that is more than it is; where it went.
    static QPoint centre(QWindow* window, int height = 0);

    AudioStore& audio_;
    SceneController& scenes_;
    const Platform& platform_;
    const BundleInfo& info_;
    bool useTray_;
    QQmlEngine engine_;
    QPointer<QQuickWindow> popover_;
    // The update feed's client, made when Settings first opens.
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QQuickWindow> settings_;
    QPointer<SettingsModel> settingsModel_;
    QPointer<QQuickWindow> welcome_;
    std::unique_ptr<WelcomeModel> welcomeModel_;
    QPoint centredAt_;
    std::unique_ptr<MenuBarIcon> label_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // Clicking the tray icon while the popover is open first takes its focus away (which
    // closes it); the click that follows must not open it again.
    QElapsedTimer closedByFocusLoss_;
    // Runs from the popover's last show; a focus loss soon after it is judged once it settles.
    QElapsedTimer shown_;
    QTimer settle_;
    // Runs from an open to the popover's next frame.
    QElapsedTimer opening_;
};

}  // namespace lk
