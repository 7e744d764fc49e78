/*
 * Builds the full-page view for a list without rows, and a holder that swaps such views as the
 * list's situation changes. EmptyState is fixed once constructed: its widgets are laid out first,
 * then one callback fills in the translated texts. EmptyStateSlot therefore changes what is said
 * by deleting its current EmptyState and building another. It remembers the texts of the last one,
 * so repeated calls with the same content cost nothing.
 */
#include "ui_base/widgets/empty_state.h"

#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The icon on an 88 px disc of the accent at 8 %.
QPixmap badge(const QIcon& icon) {
    // Drawn at twice the size for sharp edges on dense screens: the pixmap has 176 x 176 real
    // pixels, while the painter below still works in 88 x 88 logical ones.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(88, 88) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor disc = QColor::fromRgba(AppTheme::kAccent);
    disc.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, 88, 88));
    QColor ink = QColor::fromRgba(AppTheme::kAccent);
    ink.setAlphaF(0.55);
    // Centres the 44 px icon on the 88 px disc: (88 - 44) / 2 = 22 on both axes.
    p.drawPixmap(QPointF(22, 22), glyphs::tinted(icon, ink, 44));
    return pm;
}

}  // namespace

EmptyState::EmptyState(const QIcon& icon, QString title, QString subtitle, QString actionLabel,
                       std::function<void()> onAction, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("EmptyState"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 32, 40, 32);
    outer->setSpacing(0);
    outer->addStretch(1);

    auto* circle = new QLabel(this);
    circle->setPixmap(badge(icon));
    circle->setFixedSize(88, 88);
    outer->addWidget(circle, 0, Qt::AlignHCenter);
    outer->addSpacing(20);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    AppTheme::setFontSize(m_title, 17, QFont::Bold);
    outer->addWidget(m_title);
    outer->addSpacing(8);

    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("emptySubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kMutedText).name()));
    AppTheme::setFontSize(m_subtitle, 13);
    outer->addWidget(m_subtitle);

    // A label without an action (or the reverse) is no button at all.
    if (!actionLabel.isEmpty() && onAction) {
        outer->addSpacing(24);
        m_action = new QPushButton(this);
        m_action->setObjectName(QStringLiteral("emptyAction"));
        m_action->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 18));
        m_action->setCursor(Qt::PointingHandCursor);
        connect(m_action, &QPushButton::clicked, this, [onAction] { onAction(); });
        outer->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);

    // The labels get their texts nowhere else. The callback captures the English originals, not
    // the translated words, so that it can translate afresh whenever it runs. A button text treats
    // "&" as a shortcut marker, hence the doubling: "Save & close" is set as "Save && close" and
    // shows one "&".
    bindUiTexts(this, [this, title, subtitle, actionLabel] {
        m_title->setText(translateUiText(title));
        m_subtitle->setText(translateUiText(subtitle));
        if (m_action)
            m_action->setText(
                translateUiText(actionLabel).replace(QLatin1Char('&'), QStringLiteral("&&")));
    });
}

EmptyStateSlot::EmptyStateSlot(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void EmptyStateSlot::set(const QIcon& icon, const QString& title, const QString& subtitle,
                         const QString& actionLabel, std::function<void()> onAction) {
    // The key joins the three texts and marks whether there is an action: "No results" alone gives
    // "No results\n\n", and an action adds "\n+". The icon and the identity of the callback are
    // not part of it, so a call that differs just in those keeps the present view. It must be
    // built before onAction is moved from below.
    const QString said = title + QLatin1Char('\n') + subtitle + QLatin1Char('\n') + actionLabel +
                         (onAction ? QStringLiteral("\n+") : QString());
    if (m_state && said == m_said)
        return;
    m_said = said;
    // Gone at once, so the slot never shows an old state beside the new one.
    delete m_state;
    // Deleting the old view also took it out of the layout, so the new one can simply be appended.
    m_state = new EmptyState(icon, title, subtitle, actionLabel, std::move(onAction), this);
    m_state->setObjectName(QStringLiteral("emptyState"));
    layout()->addWidget(m_state);
}
