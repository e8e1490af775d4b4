// The views' semantic colours (accent, secondary text, quaternary fill, window background, …)
// over the desktop's palette, light or dark; every view takes its colours from here.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPalette>

namespace lk {

class Colors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor quaternaryFill READ quaternaryFill NOTIFY changed)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
public:
    // Follows the application's palette from then on.
    explicit Colors(QObject* parent = nullptr);

    // The colours for a given desktop palette.
    void setPalette(const QPalette& palette);

    bool dark() const { return dark_; }
    QColor accent() const { return accent_; }
    QColor onAccent() const { return Qt::white; }
    QColor text() const { return text_; }
    QColor secondary() const;
    QColor tertiary() const;
    QColor quaternaryFill() const;
    QColor windowBackground() const { return window_; }
    QColor controlBackground() const { return base_; }
    QColor separator() const;
    QColor shadow() const { return QColor(0, 0, 0, 36); }  // black at 14 %
    QColor green() const;
    QColor orange() const;
    QColor red() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor withAlpha(const QColor& color, double alpha) const;

    bool dark_ = false;
    QColor accent_;
    QColor text_;
    QColor window_;
    QColor base_;
};

}  // namespace lk
