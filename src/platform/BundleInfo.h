// The program's information dictionary: string keys, values of any type, fixed for the life of
// the program. The build writes it; tests hand in any dictionary, including empty and malformed
// ones, so every reader copes with a missing key or a value of the wrong type.
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace lk {

class BundleInfo {
public:
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* buildVersionKey = "CFBundleVersion";
    static constexpr const char* copyrightKey = "NSHumanReadableCopyright";
    static constexpr const char* websiteKey = "LKWebsiteURL";
    static constexpr const char* privacyKey = "LKPrivacyURL";
    static constexpr const char* feedbackKey = "LKFeedbackURL";
    static constexpr const char* updateFeedKey = "LKUpdateFeedURL";
    // The page on giving the program audio access, where it can be refused (a Flatpak).
    static constexpr const char* audioAccessHelpKey = "LKAudioAccessHelpURL";

    virtual ~BundleInfo() = default;
    virtual QVariantMap dictionary() const = 0;

    // The value under `key` when it is a string; absent for a missing key or another type.
    std::optional<QString> string(const QString& key) const {
        const QVariant value = dictionary().value(key);
        if (value.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        return value.toString();
    }
};

}  // namespace lk
