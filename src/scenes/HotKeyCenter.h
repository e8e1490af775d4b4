// The program's global keyboard shortcuts: registers each scene's KeyCombo with the
// platform's hot-key service and runs its action on the main thread when it is pressed.
// One shared instance; the application hands it its service once at start-up.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>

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

signals:
    void isPausedChanged();

private:
    static std::uint32_t carbonModifiers(std::uint64_t flags);
    void installHandlerIfNeeded();
    void fire(std::uint32_t id);

    QPointer<HotKeyService> service_;
    QList<HotKeyRef> refs_;
    std::map<std::uint32_t, std::function<void()>> actions_;
    std::uint32_t nextID_ = 1;
    bool installed_ = false;
    bool isPaused_ = false;
};

}  // namespace lk
