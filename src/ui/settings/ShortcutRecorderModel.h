// The shortcut recorder's behaviour. Recording pauses the hot keys (which hands their keys
// back to the system) and catches every key press of the window before anything in it sees
// one: Escape stops and keeps the shortcut; a press without Ctrl, Alt or Super, or of a key
// that types nothing and has no name, is ignored; any other becomes the shortcut in its
// stored form. Recording stops when the window hides and when the recorder goes away.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <optional>

#include "scenes/HotKeyCenter.h"
#include "scenes/KeyCombo.h"

class QKeyEvent;

namespace lk {

class ShortcutRecorderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene editor")
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // "Type a shortcut", the shortcut's text, or "Record Shortcut".
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY labelChanged)
    // The window whose key presses are caught while recording.
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
public:
    // The recorded modifier flags, and those of which one is needed.
    static constexpr std::uint64_t recordedFlags = 0x1E0000;
    static constexpr std::uint64_t requiredFlags = 0x1C0000;
    static constexpr std::uint32_t escapeKeyCode = 53;

    ShortcutRecorderModel(HotKeyCenter& hotKeys, QObject* parent = nullptr);
    ~ShortcutRecorderModel() override;

    const std::optional<KeyCombo>& combo() const { return combo_; }
    void setCombo(const std::optional<KeyCombo>& combo);
    std::function<void(const std::optional<KeyCombo>&)> onEdit;

    bool recording() const { return recording_; }
    QString label() const;
    bool canRemove() const { return combo_ && !recording_; }
    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);

    // The main button.
    Q_INVOKABLE void press();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void remove();

    // One key press while recording; public so the window's filter and tests share it.
    void handleKey(const QKeyEvent& event);

signals:
    void recordingChanged();
    void labelChanged();
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The characters the key types without modifiers, upper-cased, or its name.
    static QString keyText(const QKeyEvent& event);
    std::optional<std::uint32_t> keyCode(const QKeyEvent& event) const;
    void setRecording(bool recording);
    void edit(const std::optional<KeyCombo>& combo);

    HotKeyCenter& hotKeys_;
    std::optional<KeyCombo> combo_;
    QPointer<QWindow> window_;
    bool recording_ = false;
    bool filtering_ = false;
};

}  // namespace lk
