// The error every failing audio operation raises: what was being done and the status the
// platform returned. Callers catch it at once and fall back to a neutral value.
#pragma once

#include <QString>
#include <exception>
#include <string>

#include "platform/AudioTypes.h"

namespace lk {

class AudioError : public std::exception {
public:
    AudioError(QString operation, OSStatus status);

    const QString& operation() const { return operation_; }
    OSStatus status() const { return status_; }
    // "create process tap failed (-50)"
    QString text() const { return QString::fromStdString(text_); }
    const char* what() const noexcept override { return text_.c_str(); }

    // The operation text of a property read or size query: "read 1886415204".
    static QString readOperation(std::uint32_t selector);
    static QString sizeOperation(std::uint32_t selector);

private:
    QString operation_;
    OSStatus status_;
    std::string text_;
};

}  // namespace lk
