// The order of version strings: runs of ASCII digits compare by their numeric value (of any
// length; leading zeros don't count), every other character by its UTF-16 code, left to right;
// when one string is a leading part of the other, the shorter is the older. So 1.10 is newer
// than 1.9, 2.0.1 newer than 2.0, and 1.01 equals 1.1.
#pragma once

#include <QStringView>
#include <compare>

namespace lk {

std::strong_ordering compareVersions(QStringView a, QStringView b);

}  // namespace lk
