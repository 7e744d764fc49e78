#include "ui_base/widgets/outline_card.h"

#include "ui_base/theme/app_theme.h"

#include <QPainter>

namespace {
constexpr double kAccentAlpha = 0.3;
}  // namespace

OutlineCard::OutlineCard(QWidget* parent, int radius) : QFrame(parent), m_radius(radius) {
    // The outline's pixel is the card's own, outside what its layout holds.
    setContentsMargins(1, 1, 1, 1);
    // The theme's outline differs between the themes.
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, [this] { update(); });
}

void OutlineCard::setAccent(const QColor& accent) {
    m_accent = accent;
    update();
}

QColor OutlineCard::outline() const {
    if (!m_accent.isValid())
        return AppTheme::current().outline;
    QColor c = m_accent;
    c.setAlphaF(kAccentAlpha);
    return c;
}

void OutlineCard::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
