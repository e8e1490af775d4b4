/*
 * Simulates a privacy library that is loaded by path and searched by symbol name. load() gives a
 * handle, the lookups turn it into callables, and requests made through those wait until
 * completeRequests() answers them. One mutex guards the load and lookup records, the shared
 * state's own mutex the service names and pending completions.
 */
#include "platform/sim/SimPrivacyService.h"

#include <thread>

namespace lk {

SimPrivacyService::SimPrivacyService() : state_(std::make_shared<State>()) {}

SimPrivacyService::~SimPrivacyService() = default;

QStringList SimPrivacyService::loadedPaths() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

QStringList SimPrivacyService::lookedUp() const {
    std::lock_guard lock(mutex_);
    return lookedUp_;
}

PrivacyService::Handle SimPrivacyService::load(const QString& path) {
    std::lock_guard lock(mutex_);
    loaded_.append(path);
    // The path is recorded even when loading fails; the null handle then makes both lookups return
    // empty functions.
    return loadable_ ? &handleTag_ : nullptr;
}

PrivacyService::Preflight SimPrivacyService::lookupPreflight(Handle handle, const char* name) {
    {
        std::lock_guard lock(mutex_);
        lookedUp_.append(QString::fromLatin1(name));
    }
    if (handle == nullptr || !hasPreflight_) {
        return {};
    }
    // Holding the shared state instead of this lets the callable outlive the service.
    return [state = state_](const QString& service) {
        {
            std::lock_guard lock(state->mutex);
            state->services.append(service);
        }
        ++state->preflightCalls;
        return state->result.load();
    };
}

PrivacyService::Request SimPrivacyService::lookupRequest(Handle handle, const char* name) {
    {
        std::lock_guard lock(mutex_);
        lookedUp_.append(QString::fromLatin1(name));
    }
    if (handle == nullptr || !hasRequest_) {
        return {};
    }
    return [state = state_](const QString& service, std::function<void(bool)> completion) {
        std::lock_guard lock(state->mutex);
        state->services.append(service);
        ++state->requestCalls;
        state->pending.push_back(std::move(completion));
    };
}

int SimPrivacyService::completeRequests() {
    std::vector<std::function<void(bool)>> pending;
    {
        std::lock_guard lock(state_->mutex);
        // Taken out under the lock but run without it, so a completion may make a new request
        // without deadlock; that one waits for the next call.
        pending.swap(state_->pending);
        if (state_->afterRequest && !pending.empty()) {
            state_->result = *state_->afterRequest;
        }
    }
    // Result 0 means granted, and the whole batch gets the same answer.
    const bool granted = state_->result.load() == 0;
    for (auto& completion : pending) {
        // Completions arrive off the caller's thread, yet the join runs them one by one in request
        // order.
        std::thread([&completion, granted] { completion(granted); }).join();
    }
    return int(pending.size());
}

QStringList SimPrivacyService::services() const {
    std::lock_guard lock(state_->mutex);
    return state_->services;
}

}  // namespace lk
