// The program's global keyboard shortcuts: registers each scene's KeyCombo with the
// platform's hot-key service and runs its action on the main thread when it is pressed.
// One shared instance; the application hands it its service once at start-up. While paused
// (a shortcut is being recorded) the keys are handed back to the system, so a combination a
// scene holds reaches the recorder; resuming takes them again under the same ids.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/HotKeyService.h"
#include "scenes/KeyCombo.h"

namespace lk {

class HotKeyCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPaused READ isPaused WRITE setPaused NOTIFY isPausedChanged)
public:
    // "LKHP", carried by every hot key of the program.
    static constexpr std::uint32_t signature = 0x4C4B4850;

    static HotKeyCenter& shared();

    explicit HotKeyCenter(QObject* parent = nullptr);
    ~HotKeyCenter() override;

    // Forgets every registration made through the previous service.
    void setService(HotKeyService* service);

    // Registers `combo` system-wide; `action` runs on the main thread at each press. A
    // refused registration is silent and still uses up its id.
    void registerHotKey(const KeyCombo& combo, std::function<void()> action);
    void unregisterAll();

    bool isPaused() const { return isPaused_; }
    void setPaused(bool paused);

    // The id the next registration gets.
    std::uint32_t nextID() const { return nextID_; }

    // The stored key code of a key event's native virtual key (an X keysym on Linux), by the
    // platform's key table; none for keys a shortcut cannot use.
    using KeyTranslator = std::function<std::optional<std::uint32_t>(std::uint32_t nativeKey)>;
    void setKeyTranslator(KeyTranslator translator) { translator_ = std::move(translator); }
    std::optional<std::uint32_t> keyCode(std::uint32_t nativeKey) const;

signals:
    void isPausedChanged();

private:
    struct Registration {
        KeyCombo combo;
        std::function<void()> action;
        std::optional<HotKeyRef> ref;  // none while paused
    };

    static std::uint32_t carbonModifiers(std::uint64_t flags);
    void installHandlerIfNeeded();
    // Takes the key from the system; false when it is refused.
    bool grab(std::uint32_t id, Registration& registration);
    void release(Registration& registration);
    void fire(std::uint32_t id);

    QPointer<HotKeyService> service_;
    KeyTranslator translator_;
    std::map<std::uint32_t, Registration> registrations_;
    std::uint32_t nextID_ = 1;
    bool installed_ = false;
    bool isPaused_ = false;
};

}  // namespace lk
