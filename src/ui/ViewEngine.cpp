/*
 * Sets up what views need before they load: the renderer, the import path and the two image
 * providers.
 */
#include "ViewEngine.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include "AppIconProvider.h"
#include "SymbolImageProvider.h"
#include "Symbols.h"

namespace lk {

QUrl viewUrl(const QString& path) {
    return QUrl(QStringLiteral("qrc:/Larkspindle/") + path);
}

void chooseViewRenderer() {
    // A variable that is set but empty counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

void prepareViewEngine(QQmlEngine& engine, AudioStore& store) {
    // Qt 6.4 puts the module's files under qrc:/Larkspindle/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of both providers. The id must be the one Symbols::url() writes.
    engine.addImageProvider(QLatin1String(Symbols::providerID), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconProvider(store));
}

}  // namespace lk
