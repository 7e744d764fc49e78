#pragma once

#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class TableModel;

// The books lock as the settings hub shows and changes it, and the deleted
// invoices that can be brought back. Display rules only; no widgets.
namespace books_close {

// One financial year that has ended, as the close-year choice offers it:
// "Close FY 2025-26 (up to 31-03-2026)" with the value "2026-03-31".
struct YearOffer {
    QString label;
    QString value;  // ISO date, 31 March of the year's end
};

// The three most recent financial years (1 April to 31 March) that have
// ended by `today`, newest first; the running year is never offered.
QList<YearOffer> yearOffers(QDate today);

// The first and last day another closing date may be: 1 January 2017 and
// `today` (a shop may close its books at the end of the day).
QDate firstCustomDate();
QDate lastCustomDate(QDate today);

// An ISO date as 31-03-2026; any other text as it came.
QString shownDate(const QString& text);

// The close-year row's subtitle: "Loading…" before the lock is known, then
// "Books closed up to …" or "All periods open" for an empty date.
QString lockSubtitle(const std::optional<QString>& lockedUntil);

// The business setting the round-off switch saves: round_off_enabled as
// "1" or "0".
QJsonObject roundOffSetting(bool on);

// The green message after a change: "Books closed up to …" or, for an
// empty date, "Books reopened".
QString changedMessage(const QString& sent);

// The question asked before a change is sent, saying what it locks (or
// opens): its title, its text and its confirming button, for the value
// about to be sent (an ISO date, or "" to reopen).
struct ChangeQuestion {
    QString title;
    QString text;
    QString confirm;
};
ChangeQuestion changeQuestion(const QString& value);

}  // namespace books_close

// One row of the deleted-invoices list, read leniently.
struct DeletedInvoice {
    QString id;         // the text form of "id", sent back to restore it
    QString partyName;  // "Customer" when absent
    QString invoiceNumber;
    QString deletedAt;  // as it came; empty when absent
    Money total;        // 0 when absent or not a number

    static DeletedInvoice fromJson(const QJsonObject& o);

    // The first 10 characters of deletedAt when it has at least 10, else
    // the whole text.
    QString deletedDate() const;
    // "INV-0007 • Deleted: 2024-05-01"
    QString subtitle() const;
};

// Customer, invoice, deleted date and total (money without decimals), then
// an empty column for a screen's row actions; one row per invoice in the
// order given, each row's data its index.
void deletedInvoicesTable(TableModel& model, const QList<DeletedInvoice>& rows);

// What became of a restore the server answered: restored only when the
// reply's `success` is exactly true; else its `message`, or "Restore failed".
struct RestoreOutcome {
    bool restored = false;
    QString message;

    static RestoreOutcome fromReply(const QJsonObject& reply);
};
