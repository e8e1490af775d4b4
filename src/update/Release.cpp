/*
 * Checks the whole shape of the JSON before building the record, so a Release is never half
 * filled.
 */
#include "update/Release.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lk {

std::optional<Release> Release::decode(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    // A missing member reads as undefined and fails isString() too; an empty string passes.
    if (!version.isString() || !url.isString()) {
        return std::nullopt;
    }
    return Release{version.toString(), url.toString()};
}

}  // namespace lk
