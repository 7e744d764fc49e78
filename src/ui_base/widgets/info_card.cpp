/*
 * Builds a dashboard tile and leads mouse and keyboard input to one action. Both event handlers
 * end in tap(), which runs m_onTap if it is set, and the constructor looks at the same function to
 * decide whether the card gets a hand cursor and keyboard focus. Title and subtitle are kept as
 * given and translated on their way into the labels, whereas the value lives in its label alone
 * and valueText() reads it back from there.
 */
#include "ui_base/widgets/info_card.h"

#include "ui_base/theme/app_theme.h"
#include "l10n/ui_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>

namespace {

// The forward chevron in the card's top-right corner.
QPixmap drawChevron(const QColor& colour) {
    const int size = 14;
    // The pixmap has 28 × 28 real pixels, and the ratio of 2 makes them count as 14 × 14 logical
    // ones. The ratio is set before the painter opens, so the coordinates below are logical, with
    // the tip at (9, 7).
    QPixmap pm(QSize(size, size) * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF{QPointF(5, 3), QPointF(9, 7), QPointF(5, 11)});
    return pm;
}

// The same on every card: drawn once. Never freed, so it outlives no
// application it needs.
const QPixmap& chevron() {
    // A local static is created at the first call rather than at program start, which matters
    // because a QPixmap needs a running QGuiApplication.
    static const QPixmap* const pm =
        new QPixmap(drawChevron(QColor::fromRgba(AppTheme::kMutedText)));
    return *pm;
}

}  // namespace

InfoCard::InfoCard(const QString& title, const QString& value, const QIcon& icon,
                   const QColor& color, const QString& subtitle, std::function<void()> onTap,
                   QWidget* parent)
    : QFrame(parent),
      m_title(title),
      m_subtitle(subtitle),
      m_color(color),
      m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("infoCard"));
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
    // The member is tested because the parameter has already been moved from.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(2);

    auto* top = new QHBoxLayout;
    auto* badge = new QLabel(this);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icon.pixmap(20, 20));
    // An alpha of 38 out of 255 tints the square with about 15 % of the card's colour.
    badge->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 38); border-radius: 9px;")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue()));
    auto* more = new QLabel(this);
    more->setPixmap(chevron());
    top->addWidget(badge);
    top->addStretch(1);
    top->addWidget(more, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(6);

    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("infoCardValue"));
    m_value->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(m_value, 19, QFont::Bold);
    column->addWidget(m_value);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("infoCardTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(m_titleLabel, AppTheme::TextStyle::BodySmall);
    column->addWidget(m_titleLabel);

    // Without a subtitle no label is created, so subtitleLabel() returns null and users of it have
    // to check, as the lambda below does.
    if (!m_subtitle.isEmpty()) {
        m_subtitleLabel = new QLabel(this);
        m_subtitleLabel->setObjectName(QStringLiteral("infoCardSubtitle"));
        m_subtitleLabel->setTextFormat(Qt::PlainText);
        m_subtitleLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kMutedText).name()));
        AppTheme::setFontSize(m_subtitleLabel, 11);
        column->addWidget(m_subtitleLabel);
    }
    // Spare height collects under the texts, so cards with and without a subtitle keep their value
    // and title at the top.
    column->addStretch(1);

    // The texts are translated from the stored members and not from what the labels show, so a
    // repeated run starts from the English text again.
    bindUiTexts(this, [this] {
        m_titleLabel->setText(translateUiText(m_title));
        if (m_subtitleLabel)
            m_subtitleLabel->setText(translateUiText(m_subtitle));
    });
}

QString InfoCard::valueText() const {
    return m_value->text();
}

void InfoCard::tap() {
    if (m_onTap)
        m_onTap();
}

void InfoCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed even if the pointer has left it. The
    // rectangle test lets the user cancel by dragging away: a release at x = 210 on a card 200
    // wide does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QFrame::mouseReleaseEvent(event);
}

void InfoCard::keyPressEvent(QKeyEvent* event) {
    // With an action the key is used up here. Without one it goes to the base class, so the parent
    // still gets a chance to handle it.
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                    event->key() == Qt::Key_Space)) {
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}
