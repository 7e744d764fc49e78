/*
 * Paints a rounded, tinted box and lets QLabel draw its text or pixmap on top.
 */
#include "ui_base/widgets/tinted_tile.h"

#include <QPainter>

TintedTile::TintedTile(const QColor& colour, double fillAlpha, int radius, QWidget* parent)
    : QLabel(parent), m_colour(colour), m_fillAlpha(fillAlpha), m_radius(radius) {
    setAlignment(Qt::AlignCenter);
}

QColor TintedTile::fill() const {
    QColor c = m_colour;
    // The alphas multiply: a half-transparent colour at 0.2 fills at 0.1.
    c.setAlphaF(float(m_colour.alphaF() * m_fillAlpha));
    return c;
}

void TintedTile::paintEvent(QPaintEvent* event) {
    {
        // This painter must end before QLabel::paintEvent() opens its own on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill());
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    QLabel::paintEvent(event);
}
