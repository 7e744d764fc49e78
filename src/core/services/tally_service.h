#pragma once

#include "core/models/tally_import_records.h"
#include "core/models/tally_records.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <utility>

// The client of Tally's XML server: the connection settings, the one
// transport every request shares, and the pushes of masters (ledgers, stock
// items) and vouchers as "Import Data" envelopes.
//
// Tally is a peer on the user's machine or network, spoken to over plain
// HTTP without credentials (its own protocol); the default is the local
// machine. Tally's replies to imports are not examined: a push succeeds when
// the HTTP exchange does. Failures are HttpClientError (see error_utils.h):
// no connection, a connect time-out (30 s), a slow answer (60 s) or a
// status outside 200 to 299.
//
// Everything runs on the UI thread's event loop; every request has its own
// network client, so several may be in flight at once.
class TallyService {
public:
    static TallyService& instance();

    // Settings: plain state, read from the preferences by loadSettings and
    // written back by saveSettings. Until loadSettings has run they hold the
    // defaults ("localhost", 9000, "", auto-push off).
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString company() const { return m_company; }  // shown only; no request carries it
    bool autoPush() const { return m_autoPush; }
    void setHost(const QString& host) { m_host = host; }
    void setPort(int port) { m_port = port; }
    void setCompany(const QString& company) { m_company = company; }
    void setAutoPush(bool on) { m_autoPush = on; }

    QCoro::Task<> loadSettings();
    QCoro::Task<> saveSettings();
    // Stores the time as whole milliseconds since the epoch.
    QCoro::Task<> saveLastSyncTime(QDateTime time);

    // "http://<host>:<port>", read at each use; requests go there with no
    // path and no query.
    QString baseUrl() const;

    // One POST of the XML text (UTF-8, "text/xml") to baseUrl; the reply
    // body decoded as UTF-8 (bad bytes become U+FFFD). Raises HttpClientError.
    QCoro::Task<QString> post(QString xml);
    // True only when Tally answers the company list request with status 200;
    // false for anything else: within the 5 s connect time-out when nothing
    // answers the connection, within 10 s when Tally takes the request and
    // never answers. Never raises.
    QCoro::Task<bool> testConnection();

    // Text made safe for element content: & < > and the double quote.
    static QString esc(const QString& text);

    // Masters, each in its own "All Masters" envelope. `party` and `product`
    // are the maps that the saves hand over (see TallyLedger::fromMap,
    // TallyStockItem::fromMap).
    QCoro::Task<> exportLedger(QJsonObject party, bool isCustomer);
    QCoro::Task<> exportStockItem(QJsonObject product);

    // A saved sales invoice (isSales) or purchase bill with what it needs:
    // the party's ledger, then one stock item per line (failures of these
    // are ignored), then the voucher, whose failure is raised. `invoice` as
    // TallyVoucher::fromInvoiceMap reads it, its lines also with
    // "category", "unit" and "gst_rate"; `party` with "name", "gstin",
    // "phone", "email".
    QCoro::Task<> pushInvoiceToTally(QJsonObject invoice, bool isSales, QJsonObject party);
    // The Sales or Purchase voucher alone.
    QCoro::Task<> exportVoucher(QJsonObject invoice, bool isSales);
    // A Credit Note (isCredit) or Debit Note; `isoDate` year-month-day.
    QCoro::Task<> exportReturnNote(QString isoDate, bool isCredit, QString narration, QString party,
                                   Money amount);
    // A Receipt (isReceipt) or Payment through the ledger "Cash" or "Bank".
    QCoro::Task<> exportPaymentVoucher(QString cashOrBankLedger, QString isoDate, bool isReceipt,
                                       QString narration, QString party, Money amount);

    // The request texts, exactly as sent.
    static QString ledgerEnvelope(const TallyLedger& ledger);
    static QString stockItemEnvelope(const TallyStockItem& item);
    static QString voucherEnvelope(const TallyVoucher& voucher);
    static QString companyListRequest();

    // ---- Pulling records out of Tally (export requests) ----
    // Variables of a report request, each an element name and its value,
    // in the order written.
    using ReportVariables = QList<std::pair<QString, QString>>;
    // The "Export Data" envelope of a report, without a declaration. Without
    // variables STATICVARIABLES (with SVEXPORTFORMAT only) is one line; with
    // them, its elements stand at the margin, one a line. The report name
    // and the values are escaped.
    static QString exportRequest(const QString& reportName, const ReportVariables& vars = {});
    // The "Voucher Register" of one voucher type between the calendar days
    // of `start` and `end` (local time), as YYYYMMDD.
    static QString voucherRequest(const QString& typeName, const QDateTime& start,
                                  const QDateTime& end);
    // The collection request for every stock item: one space of indent per
    // level, no final line feed.
    static QString stockItemCollectionRequest();

    // What a fetch that does not fail found, with the failures of those of
    // its requests that got no answer or an error status (HttpClientError),
    // in the order sent. A reply that is not XML only gives no records.
    template <typename Record>
    struct Fetched {
        QList<Record> records;
        QList<std::exception_ptr> failures;
    };

    // "List of Accounts" read as ledgers. Raises HttpClientError or, when
    // the reply is not well-formed XML, AppError.
    QCoro::Task<QList<TallyPartyRecord>> fetchLedgers();
    // The vouchers of one type in a date range. Raises as fetchLedgers.
    QCoro::Task<QList<TallyInvoiceRecord>> fetchVouchers(QDateTime start, QDateTime end,
                                                         QString typeName);
    // "Payment" then "Receipt" vouchers in a date range; a type that fails
    // adds nothing, and the other is still asked for. Never raises.
    QCoro::Task<Fetched<TallyPaymentRecord>> fetchPaymentVouchers(QDateTime start, QDateTime end);
    // The stock items by the collection request; when that gives none or
    // fails, by the "Stock Summary" report. Never raises.
    QCoro::Task<Fetched<TallyProductRecord>> fetchStockItems();
    QCoro::Task<Fetched<TallyProductRecord>> fetchStockSummaryItems();

    // Readers of Tally's XML (see tally_xml.h): each reads the whole text and
    // raises AppError when it is not well-formed XML.
    static QList<TallyPartyRecord> parseLedgersFromXml(const QString& xml);
    static QList<TallyProductRecord> parseStockItemsFromXml(const QString& xml);
    static QList<TallyInvoiceRecord> parseVouchersFromXml(const QString& xml);
    static QList<TallyPaymentRecord> parsePaymentsFromXml(const QString& xml);

    // Tests: shorter time-outs than 30 s connect, 60 s receive and the
    // connection test's 5 s and 10 s; 0 or less restores the real one.
    void setTimeoutsForTesting(int connectMs, int receiveMs, int testConnectMs,
                               int testReceiveMs = 0);
    // Tests: back to the state at creation.
    void resetForTesting();

private:
    TallyService() = default;

    QString m_host = QStringLiteral("localhost");
    int m_port = 9000;
    QString m_company;
    bool m_autoPush = false;
    int m_connectMs = 0;
    int m_receiveMs = 0;
    int m_testConnectMs = 0;
    int m_testReceiveMs = 0;
};
