/*
 * Paints centred text over a rounded box, both taken from m_colour, the box at 15 % opacity;
 * QLabel supplies the text, font and alignment but not the painting.
 */
#include "ui_base/widgets/pill.h"

#include <QPainter>

namespace {
constexpr double kFillAlpha = 0.15;
constexpr int kRadius = 6;
}  // namespace

Pill::Pill(const QString& text, const QColor& colour, QWidget* parent)
    : QLabel(text, parent), m_colour(colour) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // The box fills the whole widget while the text keeps to contentsRect(), so these margins are
    // the padding.
    setContentsMargins(11, 2, 11, 2);
}

void Pill::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_colour;
    fill.setAlphaF(kFillAlpha);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.setPen(m_colour);
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()), text());
}
