/*
 * Paints the whole strip in the track colour, then the reached share over it from the left: a
 * value of 0.25 on a strip 400 wide fills 100.
 */
#include "ui_base/widgets/progress_strip.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/theme/theme_colours.h"

#include <QPainter>

ProgressStrip::ProgressStrip(QWidget* parent, int height) : QWidget(parent) {
    setFixedHeight(height);
}

void ProgressStrip::setValue(double value) {
    m_value = value;
    update();
}

void ProgressStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(ThemeColours::kProgressTrack));
    p.fillRect(QRectF(0, 0, width() * m_value, height()), AppTheme::tone(AppTheme::Tone::Brand));
}
