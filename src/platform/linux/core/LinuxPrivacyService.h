// The privacy answer on Linux. No privacy database gates audio capture here; the sound
// server's access control does. Outside a sandbox we may capture and route other clients'
// streams, so the answer is "allowed"; inside a Flatpak sandbox without the PipeWire socket
// the server restricts us, so it is "refused". Never undecided, and a request completes at
// once with the same answer.
#pragma once

#include <QString>

#include "platform/PrivacyService.h"

namespace lk {

class LinuxPrivacyService final : public PrivacyService {
public:
    // `root` is where the sandbox's files are looked for ("/" on a real system).
    explicit LinuxPrivacyService(QString root = QStringLiteral("/"));

    // 0 allowed, 1 refused.
    std::intptr_t preflight() const;

    // Any path opens this built-in service: there is no library to load.
    Handle load(const QString& path) override;
    Preflight lookupPreflight(Handle handle, const char* name) override;
    Request lookupRequest(Handle handle, const char* name) override;

private:
    // 0 when the sandbox (if any) lets us reach PipeWire.
    std::intptr_t readSandbox() const;

    QString root_;
    mutable bool warned_ = false;  // the refusal is said once; it cannot change while we run
};

}  // namespace lk
