/*
 * Paints a share as two rounded rectangles, a faint full-width track and the fill on top, with the
 * fraction clamped once on construction.
 */
#include "ui_base/widgets/share_bar.h"

#include <QPainter>
#include <algorithm>

ShareBar::ShareBar(double fraction, QColor colour, QWidget* parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_colour(colour) {
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor track = m_colour;
    track.setAlphaF(0.12);
    p.setBrush(track);
    p.drawRoundedRect(rect(), 5, 5);
    if (m_fraction > 0) {
        p.setBrush(m_colour);
        // 10 is twice the corner radius: 1% of a bar 200 wide gives 2, drawn as a dot 10 wide.
        p.drawRoundedRect(QRectF(0, 0, std::max(10.0, width() * m_fraction), height()), 5, 5);
    }
}
