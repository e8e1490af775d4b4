// Simulated global hot keys: registrations are recorded, a key and modifiers held by
// "another application" or already registered are refused, and the test presses keys.
#pragma once

#include <QList>
#include <QSet>
#include <cstdint>
#include <map>

#include "platform/HotKeyService.h"

namespace lk {

class SimHotKeyService : public HotKeyService {
    Q_OBJECT
public:
    struct Grab {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID id;
        bool operator==(const Grab&) const = default;
    };

    using HotKeyService::HotKeyService;

    HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                      HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;

    // The combination is taken by someone else: registering it is refused.
    void takeByOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers);

    // A press of the key: the registration holding it, if any, reports it.
    void press(std::uint32_t keyCode, std::uint32_t modifiers);

    // Current registrations in the order they were made.
    QList<Grab> grabs() const;
    int unregisterCalls() const { return unregisterCalls_; }

private:
    static std::uint64_t comboKey(std::uint32_t keyCode, std::uint32_t modifiers) {
        return (std::uint64_t{keyCode} << 32) | modifiers;
    }

    std::map<HotKeyRef, Grab> grabs_;
    QSet<std::uint64_t> takenByOthers_;
    HotKeyRef nextRef_ = 1;
    int unregisterCalls_ = 0;
};

}  // namespace lk
