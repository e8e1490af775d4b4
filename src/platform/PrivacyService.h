// The privacy-service seam: a library loaded by path, with a preflight and a request
// function looked up by name.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace lk {

class PrivacyService {
public:
    using Handle = void*;
    // 0 allowed, 1 refused, anything else undecided.
    using Preflight = std::function<std::intptr_t(const QString& service)>;
    // Returns at once; calls the completion later, possibly on another thread.
    using Request =
        std::function<void(const QString& service, std::function<void(bool)> completion)>;

    virtual ~PrivacyService() = default;
    virtual Handle load(const QString& path) = 0;  // null when it cannot be loaded
    // Empty functions when the handle is null or the name is absent.
    virtual Preflight lookupPreflight(Handle handle, const char* name) = 0;
    virtual Request lookupRequest(Handle handle, const char* name) = 0;
};

}  // namespace lk
