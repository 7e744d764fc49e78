#pragma once

#include "core/models/audit_event.h"
#include "ui_base/widgets/card_list_screen.h"

#include <QList>

class QLabel;

// The latest events of the business's audit trail, as the server records
// them: one request for the newest 200, listed in the order received, each
// at the local time it happened.
class AuditLogScreen : public CardListScreen {
    Q_OBJECT
public:
    explicit AuditLogScreen(QWidget* parent = nullptr);

    const QList<AuditEvent>& events() const { return m_events; }
    QLabel* emptyText() const;

private:
    QWidget* makeCard(const AuditEvent& event);

    QList<AuditEvent> m_events;
};
