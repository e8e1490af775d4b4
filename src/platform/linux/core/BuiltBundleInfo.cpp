/*
 * Copies the constants that the build puts into BundleInfoValues.h into the map behind
 * dictionary(), once, in the constructor.
 */
#include "platform/linux/core/BuiltBundleInfo.h"

#include <utility>

#include "BundleInfoValues.h"

namespace lk {

BuiltBundleInfo::BuiltBundleInfo() {
    const std::pair<const char*, const char*> table[] = {
        {shortVersionKey, built::shortVersion}, {buildVersionKey, built::buildNumber},
        {websiteKey, built::websiteUrl},        {privacyKey, built::privacyUrl},
        {feedbackKey, built::feedbackUrl},      {updateFeedKey, built::updateFeedUrl},
        {copyrightKey, built::copyright},       {audioAccessHelpKey, built::audioAccessHelpUrl},
    };
    for (const auto& [key, value] : table) {
        const QString text = QString::fromUtf8(value);
        // Leaving the key out makes string() return nothing, so a reader has one test for a value
        // the build lacks.
        if (!text.isEmpty()) {
            values_.insert(QString::fromLatin1(key), text);
        }
    }
}

}  // namespace lk
