#pragma once

#include "core/models/table_model.h"
#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The books a business keeps by hand: its ledger accounts grouped by type,
// its journal vouchers and the draft of a new one, and its bank accounts.
// Records are read leniently from the server's rows; the rules the screens
// show (grouping, totals, checks, request bodies) live here.

// --- chart of accounts --------------------------------------------------------

struct LedgerAccount {
    std::optional<qint64> id;  // none when `id` is not a whole number
    QString name;
    QString type;  // `account_type` as received; empty when missing
    QString code;
    QString parentGroup;
    Money balance;  // signed, on the account's own side; unreadable counts 0

    static LedgerAccount fromJson(const QJsonObject& o);
    // The group it falls in: its type as text, or "OTHER" without one.
    QString groupKey() const;
    // "5001 • Indirect Expenses".
    QString subtitle() const;
};

struct AccountGroup {
    QString key;
    QList<LedgerAccount> accounts;  // in server order
    Money total;                    // signed sum; shown as its absolute value
};

namespace chart_of_accounts {

// The types an account may be added with, as label and value, in the order
// offered; a new account starts as kDefaultType.
const QList<QPair<QString, QString>>& accountTypes();
inline const QString kDefaultType = QStringLiteral("EXPENSE");

// Groups in the order their key was first met, accounts in server order
// within each; nothing is sorted.
QList<AccountGroup> groups(const QList<LedgerAccount>& accounts);

// The chart as one table (what the export writes): Group, Code, Account,
// Parent Group, Balance (absolute), with a total row closing each group.
void chartTable(TableModel& model, const QList<AccountGroup>& groups);

}  // namespace chart_of_accounts

// --- journal vouchers ---------------------------------------------------------

struct JournalEntryRow {
    QString entryNumber;
    QString date;  // as sent
    QString narration;
    Money total;  // the debit total

    static JournalEntryRow fromJson(const QJsonObject& o);
    // The date, then " • " and the narration when there is one.
    QString subtitle() const;
};

namespace journal_tables {
// Number, Date, Narration, Amount, in the order received.
void entryTable(TableModel& model, const QList<JournalEntryRow>& rows);
QList<TableRow> entryRows(const QList<JournalEntryRow>& rows);
}  // namespace journal_tables

// A journal voucher being written: its date, narration and lines, the
// totals in paise and the checks made before it is sent. Amounts are taken
// to the paisa (half away from zero) as typed, before they are added and
// compared, so what is checked is exactly what is sent and what the server
// posts.
class JournalDraft {
public:
    static inline const QString kDebit = QStringLiteral("DEBIT");
    static inline const QString kCredit = QStringLiteral("CREDIT");

    struct Line {
        std::optional<qint64> accountId;
        QString type = kDebit;
        QString amountText;

        // The trimmed text read as a decimal number, to the paisa; 0 when it
        // does not read.
        Money amount() const;
        bool isDebit() const { return type != kCredit; }
    };

    enum class Check { Ready, Incomplete, Unbalanced };

    // A debit line and a credit line, dated `date`.
    explicit JournalDraft(const QDate& date);

    QDate date;
    QString narration;

    const QList<Line>& lines() const { return m_lines; }
    Line& line(int i) { return m_lines[i]; }
    // A new empty line: a credit after an odd number of lines, else a debit,
    // so the lines alternate.
    void addLine();
    // Lines go only while more than two remain.
    bool canRemoveLines() const { return m_lines.size() > 2; }
    bool removeLine(int i);

    Money debitTotal() const;
    Money creditTotal() const;
    Check check() const;
    // The message of a failed check; empty when ready.
    static QString message(Check check);

    // date (yyyy-MM-dd), narration (trimmed), lines: account_id, entry_type
    // and amount (a number, to the paisa) in the order shown.
    QJsonObject body() const;

    // 5 March 2026 → "5/3/2026".
    static QString shownDate(const QDate& date);

private:
    QList<Line> m_lines;
};

// --- bank accounts --------------------------------------------------------------

struct BankAccount {
    std::optional<qint64> id;  // none when `id` is not a whole number
    QString name;
    QString bankName;
    QString accountNumber;
    QString ifsc;
    QString upi;
    QString openingBalance;  // as sent, to prefill the form
    Money balance;           // `balance`, else `opening_balance`; unreadable counts 0

    static BankAccount fromJson(const QJsonObject& o);
    // The lines under the name, each only when it has a value: the bank,
    // "A/C: …", "UPI: …".
    QStringList detailLines() const;
    bool isOverdrawn() const { return balance.isNegative(); }
};

// The six fields of the bank form as typed.
struct BankForm {
    QString name;
    QString bankName;
    QString accountNumber;
    QString ifsc;
    QString upi;
    QString openingBalance;

    static BankForm of(const BankAccount& account);
    // Every field trimmed, the IFSC in capitals and an empty opening balance
    // sent as "0"; all values texts.
    QJsonObject body() const;
    bool hasName() const { return !name.trimmed().isEmpty(); }
};

namespace bank_tables {
// Account, Bank, A/C, IFSC, UPI, Balance (what the export writes).
void bankTable(TableModel& model, const QList<BankAccount>& banks);
}  // namespace bank_tables
