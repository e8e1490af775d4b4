/*
 * Builds the store and the scene controller on one set of platform services and passes URLs on to
 * the controller.
 */
#include "app/AppDelegate.h"

#include "control/SceneController.h"
#include "platform/Platform.h"
#include "store/AudioStore.h"

namespace lk {

// Members are built in declaration order, which this relies on: the store takes *privacy_ and the
// controller takes *audio_.
AppDelegate::AppDelegate(const Platform& platform, HotKeyCenter& hotKeys, QObject* parent)
    : QObject(parent),
      privacy_(std::make_unique<AudioPermission::Shared>(platform.privacy)),
      audio_(std::make_unique<AudioStore>(
          AudioStore::Services{platform.audio, platform.process, platform.workspace,
                               platform.catalog, platform.defaults, platform.clock, *privacy_})),
      scenes_(std::make_unique<SceneController>(*audio_, platform, hotKeys)) {}

// The controller holds the store: it goes first.
AppDelegate::~AppDelegate() {
    scenes_.reset();
}

QStringList AppDelegate::relaunched(const QStringList& urls) {
    if (urls.isEmpty()) {
        emit reopenRequested();
        return {};
    }
    return open(urls);
}

QStringList AppDelegate::open(const QStringList& urls) {
    QStringList unused;
    for (const QString& url : urls) {
        // A refused URL does not stop the ones after it.
        if (!scenes_->handle(url)) {
            unused << url;
        }
    }
    return unused;
}

}  // namespace lk
