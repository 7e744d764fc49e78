/*
 * Lists the audit events as cards on top of CardListScreen, which supplies the list, its filter
 * and the empty note. The constructor sets up the page and hands the list core a loader, then
 * calls start. The loader fetches the events and returns a second function that puts them on
 * screen.
 */
#include "features/settings/audit_log_screen.h"

#include "core/repositories/settings_repository.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/empty_note.h"

#include <QLabel>

AuditLogScreen::AuditLogScreen(QWidget* parent)
    : CardListScreen(QStringLiteral("Audit Log"), QStringLiteral("auditList"), parent) {
    setObjectName(QStringLiteral("AuditLogScreen"));
    setPageMargins({});
    setCardMargins(QMargins(16, 16, 16, 16));
    emptyNote()->setTexts(QStringLiteral("No audit events yet"));
    // Every row is read by keys: Ctrl+F filters the events held, the arrows,
    // Page Up and Down, Home and End go through them.
    addFilter(QStringLiteral("Search events, users, records"));
    listCore()->setShows(Held::AuditLog);
    // Loading is split in two: if the request throws, no apply function is returned, so m_events
    // and the cards are untouched. The old cards are cleared before the new ones go in, so a
    // reload doesn't list an event twice.
    listCore()->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        QList<AuditEvent> events = co_await SettingsRepository::instance().auditLog();
        co_return [this, events = std::move(events)] {
            m_events = events;
            clearCards();
            for (const AuditEvent& event : m_events) addCard(makeCard(event));
        };
    });
    // Comes last, once the loader and the filter are in place.
    start();
}

QLabel* AuditLogScreen::emptyText() const {
    return emptyNote()->text();
}

QWidget* AuditLogScreen::makeCard(const AuditEvent& event) {
    // Texts and object names are matched by position, and the names have one more entry because
    // the first belongs to the card itself.
    const IconRow row = iconRow(Glyph::History, AppTheme::tone(AppTheme::Tone::Brand),
                                {event.title(), event.subtitle(), event.actionType},
                                {QStringLiteral("auditCard"), QStringLiteral("eventTitle"),
                                 QStringLiteral("eventSubtitle"), QStringLiteral("eventAction")});
    row.title->setWordWrap(true);
    AppTheme::setFontSize(row.title, 14, QFont::DemiBold);
    AppTheme::setFontSize(row.trailing, 11, QFont::Bold);
    return row.card;
}
