// Serves "image://appicon/KEY": the store's icon for a source (an application's icon, or the
// picture of a system group), drawn once per size and kept. An icon that draws nothing shows
// the generic application icon instead.
#pragma once

#include <QHash>
#include <QPointer>
#include <QQuickImageProvider>

namespace lk {

class AudioStore;

class AppIconProvider : public QQuickImageProvider {
public:
    explicit AppIconProvider(AudioStore& store);

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;

    // How many pictures were drawn rather than served from what was kept.
    int drawn() const { return drawn_; }

    static QPixmap generic(const QSize& size);

private:
    QPointer<AudioStore> store_;
    QHash<QString, QPixmap> pixmaps_;  // by key and size
    int drawn_ = 0;
};

}  // namespace lk
