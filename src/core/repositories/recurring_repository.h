#pragma once

#include "core/models/paginated_result.h"
#include "core/models/recurring_template.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QJsonValue>
#include <QString>

// The client's access to the server module "/recurring.php": the templates
// list, their create, switch, generate-now and delete. Nothing is cached: the
// server owns the templates and their schedules.
class RecurringRepository : public RepositoryBase {
public:
    static constexpr int kPageSize = 50;

    static RecurringRepository& instance();

    // The query as a form value: letters, digits and - . _ ~ kept, a blank
    // as "+", every other UTF-8 byte as %XX.
    static QString formEncoded(const QString& text);
    // "/recurring.php?action=list&page=N&limit=50&query=…", the query key
    // also when the query is empty.
    static QString listPath(int page, const QString& query);

    QCoro::Task<PaginatedResult<RecurringTemplate>> list(int page, QString query);

    // The create reply's two keys: `success` exactly the boolean true, and
    // the message.
    struct CreateReply {
        bool success = false;
        QString message;
    };
    // Sends the template's create body.
    QCoro::Task<CreateReply> create(RecurringDraft draft);

    // Each sends `id` as received; a reply with success false raises its
    // message. generateNow answers the new invoice's number (empty when the
    // reply names none, as a write queued offline).
    QCoro::Task<> toggle(QJsonValue id);
    QCoro::Task<QString> generateNow(QJsonValue id);
    QCoro::Task<> remove(QJsonValue id);

private:
    explicit RecurringRepository(ApiService& api) : RepositoryBase(api) {}
    QCoro::Task<QJsonObject> action(QString action, QJsonValue id);
};
