/*
 * Records a key combination by watching the application's events while recording is on. start
 * pauses the hot keys and installs the filter; eventFilter picks out the key presses of the one
 * window and passes them to handleKey, which cancels, waits for a better press, or stops and
 * stores the combination through edit. stop undoes what start did and is reached from the button,
 * Escape, a finished recording, a hidden or closed window, a window change and the destructor.
 */
#include "ui/settings/ShortcutRecorderModel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>

namespace lk {

namespace {

// The key a shifted symbol is typed with on the US layout, whose key positions the stored
// key codes name; Latin-1 keysyms are their characters.
char unshiftedUS(char32_t symbol) {
    static constexpr std::pair<char, char> pairs[] = {
        {'!', '1'},  {'@', '2'}, {'#', '3'},  {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'},
        {'*', '8'},  {'(', '9'}, {')', '0'},  {'_', '-'}, {'+', '='}, {'{', '['}, {'}', ']'},
        {'|', '\\'}, {':', ';'}, {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'~', '`'},
    };
    for (const auto& [shifted, plain] : pairs) {
        if (char32_t(shifted) == symbol) {
            return plain;
        }
    }
    // No pair: 0 reads as false in keyCode, which then gives up.
    return 0;
}

}  // namespace

ShortcutRecorderModel::ShortcutRecorderModel(HotKeyCenter& hotKeys, QObject* parent)
    : QObject(parent), hotKeys_(hotKeys) {}

ShortcutRecorderModel::~ShortcutRecorderModel() {
    // Leaving the screen never leaves the hot keys paused.
    stop();
}

void ShortcutRecorderModel::setCombo(const std::optional<KeyCombo>& combo) {
    if (combo != combo_) {
        combo_ = combo;
        emit labelChanged();
    }
}

QString ShortcutRecorderModel::label() const {
    if (recording_) {
        return QStringLiteral("Type a shortcut");
    }
    return combo_ ? combo_->display() : QStringLiteral("Record Shortcut");
}

// Recording is stopped on the old window and started anew on the next one. This also installs the
// filter for a recording that began without a window.
void ShortcutRecorderModel::setWindow(QWindow* window) {
    if (window == window_) {
        return;
    }
    const bool wasRecording = recording_;
    stop();
    window_ = window;
    emit windowChanged();
    if (wasRecording) {
        start();
    }
}

void ShortcutRecorderModel::press() {
    recording_ ? stop() : start();
}

void ShortcutRecorderModel::start() {
    if (recording_) {
        return;
    }
    setRecording(true);
    hotKeys_.setPaused(true);
    // On the application: a shortcut's override event goes to the focused item, not the window.
    if (window_ && !filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
}

// Does nothing when idle, so setPaused(false) is called just once for each setPaused(true) from
// start.
void ShortcutRecorderModel::stop() {
    if (!recording_) {
        return;
    }
    setRecording(false);
    hotKeys_.setPaused(false);
    if (filtering_) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    filtering_ = false;
}

void ShortcutRecorderModel::remove() {
    edit(std::nullopt);
}

void ShortcutRecorderModel::setRecording(bool recording) {
    recording_ = recording;
    emit recordingChanged();
    // The label depends on recording_ as well as on the combination, so it changes here too.
    emit labelChanged();
}

bool ShortcutRecorderModel::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_ || !window_) {
        return false;
    }
    // An application filter sees the events of all its windows; those sent neither to this window
    // nor to an item in it pass through untouched.
    const auto* item = qobject_cast<const QQuickItem*>(watched);
    if (watched != window_ && !(item && item->window() == window_.data())) {
        return false;
    }
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claimed, so no shortcut of the window runs on it; the press follows.
            event->accept();
            return true;
        case QEvent::KeyPress:
            handleKey(static_cast<const QKeyEvent&>(*event));
            // Swallowed even when handleKey has no use for it, so keys typed while recording do
            // not reach the view.
            return true;
        case QEvent::Hide:
        case QEvent::Close:
            // An item hiding inside the window does not end the recording. The event itself goes
            // on, so the window still hides or closes.
            if (watched == window_) {
                stop();
            }
            return false;
        default:
            return false;
    }
}

// Tries the key value as it came, then the unshifted one. With Shift+1 on a US layout the value is
// '!'; if the table lacks it, '1' is looked up instead.
std::optional<std::uint32_t> ShortcutRecorderModel::keyCode(const QKeyEvent& event) const {
    const std::uint32_t native = event.nativeVirtualKey();
    if (const auto code = hotKeys_.keyCode(native)) {
        return code;
    }
    if (const char plain = unshiftedUS(native)) {
        return hotKeys_.keyCode(std::uint32_t(plain));
    }
    return std::nullopt;
}

QString ShortcutRecorderModel::keyText(const QKeyEvent& event) {
    const int key = event.key();
    // Qt names printable keys by their upper-case character, whatever the modifiers.
    if (key >= 0x21 && key <= 0xFF) {
        return QString(QChar(key)).toUpper();
    }
    switch (key) {
        case Qt::Key_Space:
            return QStringLiteral(" ");
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QStringLiteral("\t");
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("\r");
        case Qt::Key_Backspace:
            return QStringLiteral("\b");
        case Qt::Key_Delete:
            return QString(QChar(0x7F));
        // A modifier or lock key alone has no text, so handleKey keeps waiting for the key that
        // goes with it.
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_unknown:
            return {};
        default:
            // Function and navigation keys type nothing but have names ("F5", "Left").
            return QKeySequence(key).toString(QKeySequence::NativeText);
    }
}

void ShortcutRecorderModel::handleKey(const QKeyEvent& event) {
    if (!recording_) {
        return;
    }
    const std::optional<std::uint32_t> code = keyCode(event);
    // Checked before the modifiers, so Escape cancels with or without them and cannot be recorded.
    // The old combination stays.
    if (code == escapeKeyCode || event.key() == Qt::Key_Escape) {
        stop();
        return;
    }
    std::uint64_t flags = 0;
    const Qt::KeyboardModifiers held = event.modifiers();
    flags |= held.testFlag(Qt::ShiftModifier) ? KeyCombo::shift : 0;
    flags |= held.testFlag(Qt::ControlModifier) ? KeyCombo::control : 0;
    flags |= held.testFlag(Qt::AltModifier) ? KeyCombo::option : 0;
    flags |= held.testFlag(Qt::MetaModifier) ? KeyCombo::command : 0;
    // Without at least one of the required modifiers the press is ignored and recording goes on.
    if (!(flags & requiredFlags)) {
        return;
    }
    const QString text = keyText(event);
    // A key the key table does not know could never be registered.
    if (text.isEmpty() || !code) {
        return;
    }
    // Modifiers outside recordedFlags are left out, so they play no part in later comparisons.
    const KeyCombo recorded{*code, flags & recordedFlags, text};
    // Stopped first, so the hot keys are no longer paused by this recorder when onEdit runs.
    stop();
    edit(recorded);
}

// Recording the same combination again reports nothing. Otherwise the label is updated before
// onEdit, and a setCombo from the owner with the same value has no effect.
void ShortcutRecorderModel::edit(const std::optional<KeyCombo>& combo) {
    if (combo == combo_) {
        return;
    }
    setCombo(combo);
    if (onEdit) {
        onEdit(combo);
    }
}

}  // namespace lk
