// The update feed's record: the newest published version and the page to download it from.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lk {

struct Release {
    QString version;
    QString url;
    bool operator==(const Release&) const = default;

    // One JSON object with both members as strings (others are ignored); absent for anything
    // else: another document, a missing member, a member of another type.
    static std::optional<Release> decode(const QByteArray& body);
};

}  // namespace lk
