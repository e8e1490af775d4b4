// Where the popover window goes: beside the tray icon when the tray reports its geometry,
// else at the pointer; below an anchor in the upper half of the screen, above one in the
// lower half; inside the screen's available area, kept a margin off its edges as a panel's
// own popups are.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lk {

struct PopoverPlacement {
    // The top-left corner of a window of `size`. `icon` is empty when the tray gives none.
    static QPoint place(const QRect& icon, const QPoint& pointer, const QSize& size,
                        const QRect& available);

    // Room left between the anchor and the window.
    static constexpr int gap = 4;
    // Room kept between the window and the available area's edges.
    static constexpr int margin = 6;
};

}  // namespace lk
