/*
 * Draws a turning arc driven by a timer. m_spinning holds what the caller asked for, while the
 * show and hide events start and stop the timer, so a hidden ring causes no repaints.
 */
#include "ui_base/widgets/spinner_ring.h"

#include <QPainter>

SpinnerRing::SpinnerRing(int size, qreal stroke, QColor colour, QWidget* parent)
    : QWidget(parent), m_stroke(stroke), m_colour(colour) {
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void SpinnerRing::setSpinning(bool on) {
    // Set before setVisible(), as the show event which that call can raise reads it.
    m_spinning = on;
    setVisible(on);
    if (on && isVisible())
        m_timer.start();
    else
        m_timer.stop();
}

void SpinnerRing::showEvent(QShowEvent*) {
    if (m_spinning)
        m_timer.start();
}

void SpinnerRing::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void SpinnerRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour.isValid() ? m_colour : palette().color(QPalette::ButtonText), m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = m_stroke / 2 + 1;
    // Angles are in sixteenths of a degree and positive runs anticlockwise, so the minus turns the
    // 270-degree arc clockwise.
    p.drawArc(QRectF(inset, inset, width() - 2 * inset, height() - 2 * inset), -m_angle * 16,
              270 * 16);
}
