// A scripted privacy service. The library loads unless told otherwise; preflight answers the
// scripted result; a request is held until the test completes it, and every completion is
// then called on a thread of its own, as the real service may do. A request can also change
// the result, as the user answering the prompt would.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/PrivacyService.h"

namespace lk {

class SimPrivacyService final : public PrivacyService {
public:
    SimPrivacyService();
    ~SimPrivacyService() override;

    void setLoadable(bool loadable) { loadable_ = loadable; }
    void setHasPreflight(bool has) { hasPreflight_ = has; }
    void setHasRequest(bool has) { hasRequest_ = has; }
    void setPreflightResult(std::intptr_t result) { state_->result = result; }
    // The preflight result once the pending requests complete (the user's answer).
    void setResultAfterRequest(std::optional<std::intptr_t> result) {
        state_->afterRequest = result;
    }

    // Calls every pending completion, each on its own thread, and waits for them to return.
    // Returns how many there were.
    int completeRequests();

    QStringList loadedPaths() const;
    QStringList lookedUp() const;
    int preflightCalls() const { return state_->preflightCalls; }
    int requestCalls() const { return state_->requestCalls; }
    QStringList services() const;

    Handle load(const QString& path) override;
    Preflight lookupPreflight(Handle handle, const char* name) override;
    Request lookupRequest(Handle handle, const char* name) override;

private:
    struct State {
        std::mutex mutex;
        std::atomic<std::intptr_t> result{2};
        std::optional<std::intptr_t> afterRequest;
        std::atomic<int> preflightCalls{0};
        int requestCalls = 0;
        QStringList services;
        std::vector<std::function<void(bool)>> pending;
    };

    std::atomic<bool> loadable_{true};
    std::atomic<bool> hasPreflight_{true};
    std::atomic<bool> hasRequest_{true};
    // Loads and look-ups may come from several threads at once, as they may on a real system.
    mutable std::mutex mutex_;
    QStringList loaded_;
    QStringList lookedUp_;
    std::shared_ptr<State> state_;
    int handleTag_ = 0;
};

}  // namespace lk
