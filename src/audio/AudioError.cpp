/*
 * Builds the whole message once, in the constructor, so that what() can hand out a pointer that
 * stays valid as long as the error is unchanged.
 */
#include "audio/AudioError.h"

namespace lk {

AudioError::AudioError(QString operation, OSStatus status)
    : operation_(std::move(operation)),
      status_(status),
      text_((operation_ + QStringLiteral(" failed (") + QString::number(status_) + u')')
                .toStdString()) {}

QString AudioError::readOperation(std::uint32_t selector) {
    return QStringLiteral("read %1").arg(selector);
}

QString AudioError::sizeOperation(std::uint32_t selector) {
    return QStringLiteral("size %1").arg(selector);
}

}  // namespace lk
