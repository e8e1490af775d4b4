/*
 * Draws a source's picture on first request and answers later requests for the same id and size
 * from a hash. A missing picture goes through the store's row or key lookup, then falls back to
 * the generic icon, so the caller gets a pixmap even when the store is gone. That fallback is kept
 * under the same key too, and nothing here drops an entry once made.
 */
#include "AppIconProvider.h"

#include <QIcon>
#include <QUrl>

#include "store/AudioStore.h"

namespace lk {

AppIconProvider::AppIconProvider(AudioStore& store)
    : QQuickImageProvider(QQuickImageProvider::Pixmap), store_(&store) {}

QPixmap AppIconProvider::generic(const QSize& size) {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    QPixmap pixmap = themed.isNull() ? QPixmap() : themed.pixmap(size);
    if (pixmap.isNull()) {
        // Our own generic application: a tile with a window on it, in full colour as the
        // theme's would be.
        pixmap = QIcon(QStringLiteral(":/icons/application-generic.svg")).pixmap(size);
    }
    return pixmap;
}

QPixmap AppIconProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) {
    const QSize wanted =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    // The id stays percent-encoded here: "a%20b" at 32 by 32 is kept as "a%20b@32x32", while the
    // store is asked for "a b".
    const QString cacheKey =
        id + u'@' + QString::number(wanted.width()) + u'x' + QString::number(wanted.height());
    auto it = pixmaps_.constFind(cacheKey);
    if (it == pixmaps_.constEnd()) {
        const QString key = QUrl::fromPercentEncoding(id.toUtf8());
        QPixmap pixmap;
        if (store_) {
            // A system group's picture comes from its row; an application's from its key.
            QIcon icon;
            const auto& system = store_->system();
            const auto row = std::find_if(system.begin(), system.end(),
                                          [&](const SoundSource& s) { return s.id == key; });
            icon = row != system.end() ? store_->icon(*row) : store_->icon(key);
            pixmap = icon.isNull() ? QPixmap() : icon.pixmap(wanted);
        }
        if (pixmap.isNull()) {
            pixmap = generic(wanted);
        }
        // Counts misses only; a hit skips this whole block.
        ++drawn_;
        it = pixmaps_.insert(cacheKey, pixmap);
    }
    if (size) {
        *size = it->size();
    }
    return *it;
}

}  // namespace lk
