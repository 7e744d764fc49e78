#pragma once

#include "core/models/audit_event.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The latest events of the business's audit trail, as the server records
// them: one request for the newest 200, listed in the order received.
class AuditLogScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List };

    explicit AuditLogScreen(QWidget* parent = nullptr);

    // Replaces the events; with two loads under way the later answer wins.
    QCoro::Task<> load();

    View view() const { return m_view; }
    const QList<AuditEvent>& events() const { return m_events; }
    QList<QWidget*> cards() const { return m_cards; }
    QLabel* emptyText() const { return m_emptyText; }

private:
    void showBody();
    void rebuildCards();

    QList<AuditEvent> m_events;
    bool m_loading = true;
    QString m_error;
    View m_view = View::Loading;

    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    QLabel* m_emptyText = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QList<QWidget*> m_cards;
};
