/*
 * Draws a checkable button as a switch whose proportions follow from m_height; QAbstractButton
 * keeps the checked state, and each paint reads it afresh.
 */
#include "ui_base/widgets/toggle_switch.h"

#include "ui_base/theme/app_theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent, int height)
    : QAbstractButton(parent), m_height(height), m_on(QColor::fromRgba(AppTheme::kAccent)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const {
    // A height of 28 gives 47.6, rounded to 48 wide.
    return {qRound(m_height * 1.7), m_height};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = m_height * 0.72;
    const QRectF track(1, (height() - h) / 2, width() - 2, h);
    QColor trackColour = isChecked() ? m_on : palette().color(QPalette::Mid);
    trackColour.setAlphaF(isChecked() ? 0.45 : 1.0);
    // Scales the alpha already chosen, so a disabled switch that is on drops from 0.45 to 0.18.
    if (!isEnabled())
        trackColour.setAlphaF(trackColour.alphaF() * 0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour);
    p.drawRoundedRect(track, h / 2, h / 2);

    const qreal d = m_height * 0.86;
    // At 48 by 28 the thumb is 24.08 across, and its left edge moves from 0 to 23.92.
    const qreal x = isChecked() ? width() - d : 0;
    QColor thumb = isChecked() ? m_on : QColor(0xF5, 0xF7, 0xFA);
    if (!isEnabled())
        thumb.setAlphaF(0.6);
    p.setBrush(thumb);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawEllipse(QRectF(x + 0.5, (height() - d) / 2 + 0.5, d - 1, d - 1));
}
