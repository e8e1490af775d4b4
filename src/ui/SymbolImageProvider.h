// Serves "image://symbol/NAME/AARRGGBB": the symbol's picture (Symbols) drawn in one colour,
// so a theme's grey symbolic icons and our own drawings take the view's colour alike.
#pragma once

#include <QHash>
#include <QQuickImageProvider>

namespace lk {

class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider();

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;

    // `icon` at `size`, every opaque pixel in `color`; null when the icon draws nothing.
    static QPixmap tinted(const QIcon& icon, const QSize& size, const QColor& color);
};

}  // namespace lk
