/*
 * Splits an id into symbol name and colour, takes the icon from Symbols and paints the colour
 * through its shape. Each request is drawn anew; nothing is kept here.
 */
#include "SymbolImageProvider.h"

#include <QPainter>

#include "Symbols.h"

namespace lk {

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap SymbolImageProvider::tinted(const QIcon& icon, const QSize& size, const QColor& color) {
    QPixmap pixmap = icon.pixmap(size);
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's own alpha as a mask, so soft edges survive and transparent parts
    // stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

QPixmap SymbolImageProvider::requestPixmap(const QString& id, QSize* size,
                                           const QSize& requestedSize) {
    // The colour follows the last slash: "gearshape/80ff0000" gives "gearshape" and "#80ff0000".
    // Without a slash, or with an unreadable colour, the symbol is black.
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString name = slash < 0 ? id : id.left(slash);
    const QColor color = slash < 0 ? QColor(Qt::black) : QColor(u'#' + id.mid(slash + 1));
    const QSize wanted =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(16, 16);
    QPixmap pixmap = tinted(Symbols::icon(name), wanted, color.isValid() ? color : Qt::black);
    if (pixmap.isNull()) {
        // An unknown name draws nothing rather than a broken-image frame.
        pixmap = QPixmap(wanted);
        pixmap.fill(Qt::transparent);
    }
    if (size) {
        *size = pixmap.size();
    }
    return pixmap;
}

}  // namespace lk
