// The stored form of the scene list: a UTF-8 JSON array with one object per scene, kept as
// a data value under the defaults key "scenes". Decoding is strict: one fault rejects the list.
#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <optional>

#include "scenes/SoundScene.h"

namespace lk {

class SceneCoding {
public:
    // Absent members are left out; numbers in their shortest form. None when a value has no
    // JSON form (a non-finite volume), so the caller writes nothing.
    static std::optional<QByteArray> encode(const QList<SoundScene>& scenes);
    // None for anything but an array of well-formed scene objects.
    static std::optional<QList<SoundScene>> decode(const QByteArray& data);
    // The list a stored defaults value stands for: the built-in scenes unless it is data that
    // decodes to a non-empty list.
    static QList<SoundScene> read(const QVariant& stored);
};

}  // namespace lk
