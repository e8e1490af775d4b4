// Owns what the user sees of the program: the one QML engine, the tray icon with its menu,
// and the popover window; opens the Settings and Welcome windows. The store and the
// controller reach the views from here, as the views' required properties.
#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <memory>

namespace lk {

class AudioStore;
class MenuBarIcon;
class SceneController;

class Windows : public QObject {
    Q_OBJECT
public:
    // `useTray` false (no tray host on this desktop): the popover is an ordinary window.
    Windows(AudioStore& audio, SceneController& scenes, bool useTray, QObject* parent = nullptr);
    ~Windows() override;

    QQmlEngine& engine() { return engine_; }
    QQuickWindow* popover() const { return popover_; }
    QSystemTrayIcon* tray() const { return tray_.get(); }
    const MenuBarIcon& label() const { return *label_; }
    bool usesTray() const { return useTray_; }

public slots:
    // What the program shows at start: the tray icon, or the popover as a window without one.
    void start();

    // Left click on the tray icon: opens the popover beside it, or closes it.
    void togglePopover();
    // Opens the popover (beside the tray icon, or as a window) and brings it to the front.
    void showPopover();
    void hidePopover();

    // Filled by the settings branch: opens the Settings window (made when opened).
    void openSettings();
    // Filled by the settings branch: shows the Welcome window (kept once made).
    void showWelcome();

signals:
    // The user chose Quit (popover footer or tray menu).
    void quitRequested();

private:
    void makePopover();
    void makeTray();
    void placePopover();
    void popoverActiveChanged();

    AudioStore& audio_;
    SceneController& scenes_;
    bool useTray_;
    QQmlEngine engine_;
    QPointer<QQuickWindow> popover_;
    std::unique_ptr<MenuBarIcon> label_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // Clicking the tray icon while the popover is open first takes its focus away (which
    // closes it); the click that follows must not open it again.
    QElapsedTimer closedByFocusLoss_;
};

}  // namespace lk
