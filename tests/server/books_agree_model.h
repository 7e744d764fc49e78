#pragma once

// What the books-agree walk knows of the books it drives (enough to work
// out each invoice's due by hand) and how it reads the figures back from the
// server for one round of checks.

#include "support/test_server.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace test_books_agree {

using test::HttpResult;
using test::TestServer;

namespace {

constexpr int kDefaultSteps = 2000;
constexpr quint64 kDefaultSeed = 20261217;
constexpr int kEveryStep = 1;
constexpr int kOften = 4;
constexpr int kSeldom = 50;
constexpr int kRarely = 200;
// A backup and restore of the business every this many steps.
constexpr int kRestoreEvery = 250;

// Re-posting the whole ledger is most of a rebuild's time; the trial
// balance and the accounts read every few steps already follow the postings.
const QString kLedgerArea = QStringLiteral("ledger postings");

qint64 paiseOf(const QJsonValue& v) {
    const double d = v.isString() ? v.toString().toDouble() : v.toDouble();
    return qRound64(d * 100);
}

QString rupeesText(qint64 paise) {
    return QStringLiteral("%1%2.%3")
        .arg(paise < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(paise) / 100)
        .arg(std::abs(paise) % 100, 2, 10, QLatin1Char('0'));
}

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

QDate fyStart(const QDate& day) {
    return QDate(day.month() >= 4 ? day.year() : day.year() - 1, 4, 1);
}

const QStringList kPaidModes = {"Cash", "UPI", "Card", "Bank Transfer", "Cheque"};
const QList<int> kGstRates = {0, 5, 12, 18, 28};

// What the test itself knows of the books, from what it did and what the
// server answered: enough to work out each invoice's due by hand.
struct Invoice {
    qint64 id = 0;
    QString number;
    qint64 customer = 0;
    QString date, dueDate;
    bool proforma = false;
    qint64 total = 0;
    qint64 paid = 0;      // payments and allocations, TDS included
    qint64 credited = 0;  // credit notes naming it
    bool fullNote = false;
    bool deleted = false;
    qint64 due() const { return std::max<qint64>(0, total - paid - credited); }
};

struct Bill {
    qint64 id = 0;
    QString number;
    qint64 vendor = 0;
    QString date;
    qint64 total = 0, tds = 0, paid = 0;
    qint64 debited = 0;  // debit notes naming it and goods returned from it
    bool deleted = false;
    bool fromReceipt = false;
    qint64 due() const { return std::max<qint64>(0, total - tds - paid - debited); }
};

// A debit note and what it took off each bill (bill id → paise).
struct DebitNote {
    qint64 id = 0;
    QString number;
    QMap<qint64, qint64> bills;
    QString date;
};

struct Party {
    qint64 id = 0;
    QString name;
    QString state;
};

struct Model {
    QList<Party> customers, vendors;
    QList<qint64> products;
    QMap<qint64, Invoice> invoices;
    QMap<qint64, Bill> bills;
    QList<DebitNote> debitNotes;
    QList<qint64> creditNotes, cheques, orders, assets;
    QHash<QString, qint64> accounts;  // account code → id
    qint64 bankOpenings = 0;
};

// The status the one rule gives a due: nothing left is settled, something
// settled (paid or credited) is partial.
QString statusOf(qint64 due, qint64 total) {
    if (due <= 0)
        return QStringLiteral("PAID");
    return due < total ? QStringLiteral("PARTIAL") : QStringLiteral("UNPAID");
}
QString statusOf(const Bill& b) {
    if (b.due() <= 0)
        return QStringLiteral("PAID");
    return b.paid + b.debited > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("UNPAID");
}

// The figures read back from the server for one round of checks; the
// readers fill what the invariants ask for, once.
class Books {
public:
    Books(const TestServer& server, const QString& token) : m_server(server), m_token(token) {}

    QJsonObject get(const QString& path) {
        if (!m_cache.contains(path)) {
            const HttpResult r = m_server.get(path, m_token);
            if (r.status != 200)
                m_failures << QStringLiteral("%1 answered %2: %3")
                                  .arg(path)
                                  .arg(r.status)
                                  .arg(QString::fromUtf8(r.body.left(300)));
            m_cache.insert(path, r.json);
        }
        return m_cache.value(path);
    }
    const QStringList& failures() const { return m_failures; }

    // Every row of a paged list.
    QJsonArray all(const QString& path, const QString& key = QStringLiteral("data")) {
        QJsonArray out;
        for (int page = 1;; ++page) {
            const QJsonArray rows = get(QStringLiteral("%1&page=%2&limit=500").arg(path).arg(page))
                                        .value(key)
                                        .toArray();
            for (const QJsonValue& r : rows) out.append(r);
            if (rows.size() < 500)
                return out;
        }
    }

    // An account of the chart by its code, on its own side.
    qint64 account(const QString& code) {
        for (const QJsonValue& a : get(QStringLiteral("/accounting.php?action=chart_of_accounts"))
                                       .value("accounts")
                                       .toArray())
            if (a.toObject().value("account_code").toString() == code)
                return paiseOf(a.toObject().value("balance"));
        return 0;
    }
    // Σ of the parties' balances; `owing`: only those who owe (customers) or
    // are owed (vendors), advances left out.
    qint64 sumOfBalances(const QString& type, bool owing = false) {
        qint64 sum = 0;
        for (const QJsonValue& p :
             get(QStringLiteral("/parties.php?type=") + type).value("data").toArray()) {
            const qint64 balance = paiseOf(p.toObject().value("balance"));
            sum += owing ? std::max<qint64>(balance, 0) : balance;
        }
        return sum;
    }
    qint64 bookClosing(const QString& mode, const QDate& today) {
        return paiseOf(
            get(QStringLiteral("/accounting.php?action=cash_book&mode=%1&from=%2&to=%2")
                    .arg(QString(mode).replace(QLatin1Char(' '), QLatin1Char('+')), iso(today)))
                .value("closing_balance"));
    }
    QJsonObject dashboard() {
        return get(QStringLiteral("/dashboard.php?period=year")).value("data").toObject();
    }
    QJsonObject hub() {
        return get(QStringLiteral("/accounting.php?action=summary")).value("data").toObject();
    }

private:
    const TestServer& m_server;
    QString m_token;
    QHash<QString, QJsonObject> m_cache;
    QStringList m_failures;
};

struct Context {
    Books& books;
    const Model& model;
    QDate today;
    QString dbPath;
    qint64 businessId = 0;
    TestServer* server = nullptr;
    QString token;  // the walk's
};

// One invariant: its name, every how many steps it is checked, and the
// check, which returns what disagrees (empty when all agree).
struct Invariant {
    const char* name;
    int every;
    std::function<QString(Context&)> check;
};

QString differ(const QStringList& labels, const QList<qint64>& values) {
    bool same = true;
    for (qint64 v : values) same = same && v == values.first();
    if (same)
        return {};
    QStringList parts;
    for (qsizetype i = 0; i < labels.size(); ++i)
        parts << labels[i] + QStringLiteral(" ") + rupeesText(values.value(i));
    return parts.join(QStringLiteral(", "));
}

}  // namespace

}  // namespace test_books_agree
