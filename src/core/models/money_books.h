#pragma once

#include "core/models/table_model.h"
#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

// The cash book (money paid in cash) and the bank book (every other mode but
// "Credit") of a period, and the day book of one date: the movements of
// money as the server lists them, with its figures.
enum class MoneyBook { Cash, Bank };

// One movement, as the server sent it.
struct BookRow {
    bool moneyIn = false;  // `type` "credit"; anything else is money out
    QString customer;      // customer_name
    QString vendor;        // vendor_name
    QString date;          // as received
    QString referenceType;
    QString paymentMode;
    QString description;
    Money amount;   // 0 when missing or unreadable
    Money balance;  // the running balance after it (cash and bank book)

    static BookRow fromJson(const QJsonObject& o);
    // The customer's name, else the vendor's; empty when neither.
    QString party() const { return customer.isEmpty() ? vendor : customer; }
};

// A book's figures over the period (0 for a missing or unreadable value).
struct BookSummary {
    Money totalIn, totalOut, closing;
    static BookSummary fromReply(const QJsonObject& reply);
};

// One page of a book or of the day book.
struct BookPage {
    QList<BookRow> rows;
    int page = 1;             // the reply's, else the page asked
    int total = 0;            // the reply's, else the rows of this page
    bool totalGiven = false;  // the reply had a readable `total`
    BookSummary summary;

    static BookPage fromReply(const QJsonObject& reply, int askedPage);
};

namespace BookDisplay {

// The server's `mode` of a book: "Cash" or "Bank Transfer".
QString mode(MoneyBook book);
// A date as day/month/year without zero padding: 5/3/2026.
QString shortDate(const QDate& day);
// A period as "1/4/2026 - 15/4/2026".
QString periodText(const QDate& from, const QDate& to);
// The party as shown: its name, or "-" when the row has neither.
QString partyShown(const BookRow& row);
// The day book's net: in − out, and whether it is shown as a gain (in ≥ out).
Money net(const BookSummary& day);
bool netIsGain(const BookSummary& day);

// The cash and bank book table. On screen: the +/− badge, the party, the
// date • reference type, the amount in whole rupees and "Bal: " with the
// running balance. In files: Book, Date, Party, Reference, Description, In,
// Out (amounts as numbers; a row without a party has an empty Party cell).
QList<TableColumn> bookColumns();
QList<TableRow> bookRows(MoneyBook book, const QList<BookRow>& rows);
// Both books in one table: the cash rows, then the bank rows.
void fillBooks(TableModel& model, const QList<BookRow>& cash, const QList<BookRow>& bank);

// The day book table. On screen: the arrow badge, the party, the reference
// type • mode and the amount with two decimals. In files: Date, Party,
// Reference, Mode, Description, In, Out.
QList<TableColumn> dayColumns();
QList<TableRow> dayRows(const QList<BookRow>& rows);
void fillDay(TableModel& model, const QList<BookRow>& rows);

}  // namespace BookDisplay
