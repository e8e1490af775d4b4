// The symbol names the views use (speaker.slash.fill, magnifyingglass, the scene symbols, …)
// mapped in one table to freedesktop icon names of the user's icon theme, with our own
// drawings for a theme that lacks one. Views ask for a symbol by name and colour:
// `Image { source: Symbols.url("gearshape", Colors.secondary) }`.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace lk {

class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The image provider's id, as in "image://symbol/…".
    static constexpr const char* providerID = "symbol";

    // The picture of `name` drawn in `color`, through the symbol image provider.
    Q_INVOKABLE static QUrl url(const QString& name, const QColor& color);

    // The theme icon names tried for `name`, best first; empty for a name not in the table.
    static QStringList themeNames(const QString& name);
    // Our own drawing of `name` (a resource path), whether or not the theme has one.
    static QString fallbackPath(const QString& name);
    // The theme's icon for `name`, else our drawing; null for an unknown name.
    static QIcon icon(const QString& name);
};

}  // namespace lk
