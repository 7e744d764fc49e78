#pragma once

#include "core/models/table_model.h"
#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// A party's ledger as the accounting screens read it: its movements with the
// running balance after each, the period's four figures, a page of them, and
// the outstanding report's rows. Read leniently: a missing or unreadable
// figure is 0, a missing text empty.

// One movement. The server sends each amount twice: as `amount` with its
// side in `type`, and as `debit` and `credit`; a reply with only one form is
// read from it.
struct LedgerEntry {
    QString date;  // as sent
    QString description;
    QString reference;
    QString referenceType;
    QString referenceId;
    bool isDebit = false;
    Money amount;
    Money debit;
    Money credit;
    Money balance;  // signed: the party's balance after the entry

    static LedgerEntry fromJson(const QJsonObject& o);
    // The row as the printed statement reads it (date, description,
    // reference_type, reference_id, type, amount, debit, credit, balance).
    QVariantMap statementRow() const;
};

// The period's figures: the balance before it, its debits and credits, and
// the balance at its end. Read from `opening`, `debit`, `credit`, `closing`,
// else `opening_balance`, `total_debit`, `total_credit`, `closing_balance`.
struct LedgerSummary {
    Money opening;
    Money debit;
    Money credit;
    Money closing;

    static LedgerSummary fromJson(const QJsonObject& o);
    // Both key sets, for the printed statement.
    QVariantMap statementMap() const;
};

// One reply of the ledger. `page` is the reply's, else the page asked;
// `total` the reply's, else the entries of this reply.
struct LedgerPage {
    QList<LedgerEntry> entries;
    int page = 1;
    int total = 0;
    bool hasTotal = false;  // the reply carried a whole-number total
    std::optional<LedgerSummary> summary;

    // Reads `entries`, else `data`.
    static LedgerPage fromReply(const QJsonObject& reply, int pageAsked);
};

// One party of the outstanding report.
struct OutstandingParty {
    qint64 id = 0;   // 0: missing or not a whole number
    QString idText;  // as sent, passed on to the ledger
    QString name;
    QString phone;
    Money outstanding;

    static OutstandingParty fromJson(const QJsonObject& o);
    // The first character of the name in upper case, "?" without a name.
    QString badge() const;
};

// One reply of the outstanding report; a figure the reply lacks (or that
// does not read) is none, and the screen decides what stands in its place.
struct OutstandingPage {
    QList<OutstandingParty> rows;
    std::optional<int> page;
    std::optional<int> total;
    std::optional<Money> summaryTotal;

    static OutstandingPage fromReply(const QJsonObject& reply);
};

namespace party_ledger {

// "vendor" is a vendor; anything else, an absent type included, a customer.
QString normalType(const QString& type);
// "Purchase" for a vendor, else "Sales".
QString typeLabel(const QString& type);
// What a closing balance means for the business: for a vendor "Payable"
// (0 or more) or "Advance / Overpaid"; for a customer "Receivable" or
// "Credit Balance".
QString closingLabel(const Money& closing, const QString& type);
// "1 transaction", "2 transactions".
QString transactionsText(int count);
// The file name of a statement before ".pdf": `prefix` and the party name
// with each blank replaced by "_" ("Statement_" + "Dev Stores" →
// "Statement_Dev_Stores").
QString statementFileName(const QString& prefix, const QString& partyName);
// A date as the period labels show it: 05/04/2025.
QString dateLabel(const QDate& date);
// A party id as the route carries it, when it reads as a whole number above
// 0 (a number or its digits); none otherwise.
std::optional<qint64> partyIdOf(const QVariant& value);

// The party ledger's table: "Date", "Description", "Reference", "Debit",
// "Credit", "Balance" (whole units on screen, exact in files); a debit's
// amount in red, a credit's in green.
QList<TableColumn> ledgerColumns();
QList<TableRow> ledgerRows(const QList<LedgerEntry>& entries);

// The statement of account's six columns: "Date", "Ref#", "Description",
// "Dr", "Cr", "Balance" (two decimals; an empty side shows "–"; the balance
// as its absolute value, red below 0).
QList<TableColumn> statementColumns();
QList<TableRow> statementRows(const QList<LedgerEntry>& entries);

// The outstanding report's table: "Party", "Phone", "Outstanding" (in
// `tone`); each row carries the party's index in `rows`.
QList<TableColumn> outstandingColumns();
QList<TableRow> outstandingRows(const QList<OutstandingParty>& rows, StatusTone tone, int first);

}  // namespace party_ledger
