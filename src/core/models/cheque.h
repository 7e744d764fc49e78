#pragma once

#include "core/models/status_tone.h"
#include "core/models/table_model.h"
#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The cheque register: cheques received from customers and cheques issued
// to vendors. Rows are read leniently from the server's; the display rules
// the register shows (status badge and actions, dates, the due-today line,
// the empty text) and the checks and body of a new cheque live here.

enum class ChequeRegister { Received, Issued };

namespace cheques {

// "received" or "issued": the value sent as `type`.
QString typeText(ChequeRegister kind);
// "customer" or "vendor": the parties a register's form searches and sends.
QString partyType(ChequeRegister kind);
// "Received" or "Issued".
QString typeLabel(ChequeRegister kind);
// "Add Received Cheque", "Add Issued Cheque".
QString addLabel(ChequeRegister kind);
// "No received cheques", "No issued cheques".
QString emptyText(ChequeRegister kind);
// The register's accent: success for received, danger for issued.
StatusTone accent(ChequeRegister kind);

// The icon of a status badge (drawn by the screen).
enum class BadgeIcon { Clock, CheckCircle, Cancel, Block };

// How one status shows: the badge text, icon and tone, and whether the
// cheque may still be marked cleared or bounced (deleting is always offered).
struct StatusDisplay {
    QString status;  // as stored; a missing status reads "pending"
    QString badge;   // the status in capitals
    BadgeIcon icon = BadgeIcon::Clock;
    StatusTone tone = StatusTone::Warning;
    bool canChange = false;  // "Mark Cleared" and "Mark Bounced"
};
// A status outside the four known keeps its own text with the clock in
// orange, and only delete.
StatusDisplay statusDisplay(const QString& status);

// The status filter's entries, label and value, in the order offered:
// "All Status" (empty: every status), then the four statuses.
const QList<QPair<QString, QString>>& statusFilters();

// An ISO date as day/month/year: a text of nine characters or fewer stays as
// it is; otherwise its first ten characters split at "-" into exactly three
// parts show as the third, "/", the second, "/", the first; anything else
// stays as it is. "2025-03-05T00:00:00Z" → "05/03/2025"; "2025-3-5" stays.
QString shownDate(const QString& iso);

// The banner over a register: "1 cheque due for clearance today", "2 cheques
// due for clearance today"; empty (no banner) for 0 or fewer.
QString dueTodayText(int count);

// 5 March 2025 → "2025-03-05" (what is sent) and "5/3/2025" (the form's tile).
QString sentDate(const QDate& date);
QString tileDate(const QDate& date);

}  // namespace cheques

struct ChequeRow {
    std::optional<qint64> id;  // none when `id` is not a whole number
    QString partyName;         // "—" when missing
    QString chequeNo;
    QString bankName;
    Money amount;           // a number or numeric text; unreadable counts 0
    QString status;         // as sent; empty when missing (reads "pending")
    QString chequeDate;     // ISO text as sent; empty when missing
    QString clearanceDate;  // empty when missing or null
    QString notes;

    static ChequeRow fromJson(const QJsonObject& o);
    cheques::StatusDisplay display() const { return cheques::statusDisplay(status); }
    // "Cheque #000123  •  SBI".
    QString subtitle() const;
};

// One page of a register: the rows, and from a first page the total of every
// matching cheque and the register's pending cheques dated today.
struct ChequePage {
    QList<ChequeRow> rows;
    Money totalAmount;  // missing or unreadable: 0
    int dueToday = 0;   // missing or unreadable: 0
    // A full page (50 or more rows): a further one may follow.
    bool mayHaveMore = false;
};

namespace cheques {
// Party, Cheque No, Bank, Cheque Date, Cleared, Status, Amount, Notes, in the
// order received (what the export writes).
void chequeTable(TableModel& model, const QList<ChequeRow>& rows);
QList<TableRow> chequeRows(const QList<ChequeRow>& rows);
}  // namespace cheques

// The cheque entry form as typed, its checks and its body.
struct ChequeForm {
    ChequeRegister kind = ChequeRegister::Received;
    QString amount;
    QString party;
    // The id of the suggestion chosen, while the party text is still the
    // one it filled in.
    std::optional<qint64> partyId;
    QString chequeNo;
    QString bankName;
    QString branch;
    QDate chequeDate;
    QString notes;

    // The refusal of each checked field; empty when it is fine.
    QString amountError() const;
    QString partyError() const;
    QString chequeNoError() const;
    bool isValid() const {
        return amountError().isEmpty() && partyError().isEmpty() && chequeNoError().isEmpty();
    }
    // type, party_name, party_id (only when set), party_type, amount (a
    // number), cheque_no, bank_name, branch, cheque_date (ISO), notes; texts
    // trimmed.
    QJsonObject body() const;
};
