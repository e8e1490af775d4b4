/*
 * Keeps five values taken from a palette and derives the other colours from them on each read. The
 * constructor loads the application's palette, then an event filter on the application reloads it
 * at each palette change. All properties share one signal, sent at most once per palette.
 */
#include "Colors.h"

#include <QEvent>
#include <QGuiApplication>

#include "base/Assign.h"

namespace lk {

Colors::Colors(QObject* parent) : QObject(parent) {
    setPalette(QGuiApplication::palette());
    if (qApp) {
        qApp->installEventFilter(this);
    }
}

bool Colors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        setPalette(QGuiApplication::palette());
    }
    // The event is only watched, so it goes on to its usual receivers.
    return QObject::eventFilter(watched, event);
}

void Colors::setPalette(const QPalette& palette) {
    bool changed = false;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // With |= every assignment runs; a short-circuiting || would skip the later fields once one
    // had changed.
    changed |= assign(window_, window);
    // A window of #202020 has lightness of about 0.13 and counts as dark.
    changed |= assign(dark_, window.lightnessF() < 0.5);
    changed |= assign(text_, palette.color(QPalette::Active, QPalette::WindowText));
    changed |= assign(base_, palette.color(QPalette::Active, QPalette::Base));
    changed |= assign(accent_, palette.color(QPalette::Active, QPalette::Highlight));
    if (changed) {
        // The local bool hides the signal of the same name, hence this->.
        emit this->changed();
    }
}

QColor Colors::withAlpha(const QColor& color, double alpha) const {
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

// The desktop's text colour faded, as secondary labels are on a translucent panel.
QColor Colors::secondary() const {
    return withAlpha(text_, dark_ ? 0.62 : 0.58);
}

QColor Colors::tertiary() const {
    return withAlpha(text_, dark_ ? 0.35 : 0.3);
}

QColor Colors::quaternaryFill() const {
    return withAlpha(text_, dark_ ? 0.14 : 0.08);
}

QColor Colors::separator() const {
    return withAlpha(text_, dark_ ? 0.2 : 0.13);
}

// Fixed hues, a little brighter on dark backgrounds so they keep their contrast.
QColor Colors::green() const {
    return dark_ ? QColor(0x30, 0xd1, 0x58) : QColor(0x28, 0xa7, 0x45);
}

QColor Colors::orange() const {
    return dark_ ? QColor(0xff, 0x9f, 0x0a) : QColor(0xff, 0x95, 0x00);
}

QColor Colors::red() const {
    return dark_ ? QColor(0xff, 0x45, 0x3a) : QColor(0xff, 0x3b, 0x30);
}

}  // namespace lk
