#include "ViewEngine.h"

#include <QQmlEngine>

#include "SymbolImageProvider.h"
#include "Symbols.h"

namespace lk {

QUrl viewUrl(const QString& path) {
    return QUrl(QStringLiteral("qrc:/Larkspindle/") + path);
}

void prepareViewEngine(QQmlEngine& engine, AudioStore& store) {
    Q_UNUSED(store);
    // Qt 6.4 puts the module's files under qrc:/Larkspindle/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QLatin1String(Symbols::providerID), new SymbolImageProvider);
}

}  // namespace lk
