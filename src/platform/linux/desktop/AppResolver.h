// Which application a process is, answered from any thread but a real-time one: the desktop
// publishes its rules and the running applications it knows as one immutable snapshot, and a
// question reads /proc for the process and its ancestors and decides with the desktop's own
// rules (AppRules::decide), so a stream that just appeared can be placed before the desktop's
// next scan. Nothing is remembered and nothing is signalled.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>

#include "platform/linux/desktop/AppRules.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"

namespace lk {

class AppResolver {
public:
    explicit AppResolver(QString procRoot);

    // Main thread: what the desktop knows now. `known` holds every process it has found to be
    // a running application (entries' and adopted programs' alike).
    void publish(std::shared_ptr<const AppRules> rules, std::map<std::int32_t, RunningApp> known);

    // The application id of `pid`, as the desktop would give it; absent when the desktop would
    // give none (a part of the system, a process that has gone) or has published nothing yet.
    std::optional<QString> applicationOf(std::int32_t pid) const;

private:
    struct Snapshot {
        std::shared_ptr<const AppRules> rules;
        std::map<std::int32_t, RunningApp> known;
    };

    // Its own reader: no application test of the workspace's, whose state is the main
    // thread's.
    const LinuxProcessInfo process_;
    std::atomic<std::shared_ptr<const Snapshot>> snapshot_;
};

}  // namespace lk
