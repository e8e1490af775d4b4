#include "PopoverPlacement.h"

#include <algorithm>

namespace lk {

QPoint PopoverPlacement::place(const QRect& icon, const QPoint& pointer, const QSize& size,
                               const QRect& available) {
    const QRect anchor = icon.isValid() && !icon.isEmpty() ? icon : QRect(pointer, QSize(1, 1));
    const bool below = anchor.y() + anchor.height() / 2 < available.y() + available.height() / 2;
    int x = anchor.x() + anchor.width() / 2 - size.width() / 2;
    int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    // Inside the area, a margin off its edges; on the anchor's side the gap to the anchor is
    // room enough, so a popover under a top panel still hangs from it. A window too large for
    // that keeps its top-left corner inside the area.
    const int top = below ? available.top() : available.top() + margin;
    const int bottom = below ? available.bottom() - margin : available.bottom();
    x = std::max(std::min(x, available.right() - margin + 1 - size.width()),
                 available.left() + margin);
    y = std::max(std::min(y, bottom + 1 - size.height()), top);
    x = std::max(available.left(), std::min(x, available.right() + 1 - size.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - size.height()));
    return {x, y};
}

}  // namespace lk
