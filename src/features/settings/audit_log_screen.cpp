#include "features/settings/audit_log_screen.h"

#include "core/repositories/settings_repository.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = ui::plainLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

AuditLogScreen::AuditLogScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AuditLogScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QStackedWidget;
    ui::addLoadingPage(m_body, AppTheme::tone(AppTheme::Tone::Brand));

    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    m_emptyText = textLabel(QStringLiteral("No audit events yet"), empty, "emptyText");
    AppTheme::setTextTone(m_emptyText, AppTheme::Tone::Muted);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignCenter);
    m_body->addWidget(empty);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("auditList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget;
    m_cardColumn = new QVBoxLayout(host);
    m_cardColumn->setContentsMargins(16, 16, 16, 16);
    m_cardColumn->setSpacing(8);
    m_cardColumn->addStretch(1);
    scroll->setWidget(host);
    m_body->addWidget(scroll);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    refresh->setIconSize(QSize(20, 20));
    AppTheme::bindColors(refresh, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });

    outer->addWidget(new AppScaffold(QStringLiteral("Audit Log"), m_body, {refresh}));
    showBody();
    load();
}

void AuditLogScreen::showBody() {
    if (m_loading) {
        m_view = View::Loading;
    } else if (!m_error.isEmpty()) {
        m_view = View::Error;
        qDeleteAll(m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_errorHolder->layout()->addWidget(new ErrorView(
            m_error, [this] { load(); }, m_errorHolder));
    } else if (m_events.isEmpty()) {
        m_view = View::Empty;
    } else {
        m_view = View::List;
    }
    m_body->setCurrentIndex(int(m_view));
}

void AuditLogScreen::rebuildCards() {
    for (QWidget* card : m_cards) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    const QColor brand = AppTheme::tone(AppTheme::Tone::Brand);
    for (const AuditEvent& event : m_events) {
        auto* card = new OutlineCard;
        card->setObjectName(QStringLiteral("auditCard"));
        auto* layout = new QHBoxLayout(card);
        layout->setContentsMargins(12, 10, 14, 10);
        layout->setSpacing(12);
        auto* badge = new TintedTile(brand, 0.15, 18, card);
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(glyphs::pixmap(Glyph::Clock, brand, 18));
        layout->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = textLabel(event.title(), card, "eventTitle");
        title->setWordWrap(true);
        AppTheme::setFontSize(title, 14, QFont::DemiBold);
        auto* subtitle = textLabel(event.subtitle(), card, "eventSubtitle");
        AppTheme::setFontSize(subtitle, 12);
        AppTheme::setTextTone(subtitle, AppTheme::Tone::Muted);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        auto* action = textLabel(event.actionType, card, "eventAction");
        AppTheme::setFontSize(action, 11, QFont::Bold);
        layout->addWidget(action, 0, Qt::AlignVCenter);
        m_cardColumn->insertWidget(int(m_cards.size()), card);
        m_cards.append(card);
    }
}

QCoro::Task<> AuditLogScreen::load() {
    QPointer<AuditLogScreen> self(this);
    m_loading = true;
    m_error.clear();
    showBody();
    try {
        auto fetching = SettingsRepository::instance().auditLog();
        QList<AuditEvent> events = co_await std::move(fetching);
        if (!self)
            co_return;
        m_events = std::move(events);
        m_loading = false;
        rebuildCards();
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        m_error = friendlyError(std::current_exception());
    }
    showBody();
}
