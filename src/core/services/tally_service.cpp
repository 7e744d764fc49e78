/*
 * Turns ledgers, stock items and vouchers into Tally's XML request texts, sends them by HTTP POST
 * and reads the XML that comes back. The envelope builders write their lines through XmlLines; a
 * request text then goes through post to exchange, which maps the transport's outcome to a failure
 * kind that post raises as an exception. Pushes drop the reply text, while fetches hand it to the
 * readers in tally_xml. Host, port and time-outs live in the one shared instance and are read as a
 * request starts, so loadSettings has to run before the stored address takes effect.
 */
#include "core/services/tally_service.h"

#include "core/services/tally_xml.h"

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"
#include "core/transport/http_transport.h"
#include "core/utils/error_utils.h"
#include "core/utils/xml_text.h"

#include <QDebug>
#include <QJsonArray>
#include <QStringList>
#include <QUrl>

namespace {

// Limits in milliseconds, used through orDefault whenever the matching member is 0 or less, which
// is its state at creation.
constexpr int kConnectMs = 30000;
constexpr int kReceiveMs = 60000;
constexpr int kTestConnectMs = 5000;
// A running Tally lists its companies at once; one that has taken the request
// and says nothing for this long is not going to, and the person waiting at
// "Testing..." is told "Failed" instead of waiting for ever.
constexpr int kTestReceiveMs = 10000;

// ---- the text of a request ------------------------------------------------

// Lines of an envelope, two spaces of indent per level, joined by line feeds
// with none after the last.
class XmlLines {
public:
    // Writes the text as it stands, without escaping, so a caller that builds tags by hand must
    // pass variable parts through TallyService::esc first. Level 5 gives ten spaces, level 0 none.
    void line(int level, const QString& text) {
        m_lines.append(QString(level * 2, QLatin1Char(' ')) + text);
    }
    // <TAG>value</TAG>; the value is escaped.
    void value(int level, const QString& tag, const QString& text) {
        // Only the text is escaped. The tag goes in raw on both sides, so it has to be a legal
        // element name without attributes.
        line(level, QLatin1Char('<') + tag + QLatin1Char('>') + TallyService::esc(text) +
                        QLatin1String("</") + tag + QLatin1Char('>'));
    }
    // Attributes may follow the tag name here, but close takes the bare name. Nothing checks that
    // the two pair up, so each open needs its own close at the same level.
    void open(int level, const QString& tagWithAttributes) {
        line(level, QLatin1Char('<') + tagWithAttributes + QLatin1Char('>'));
    }
    void close(int level, const QString& tag) {
        line(level, QLatin1String("</") + tag + QLatin1Char('>'));
    }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines;
};

// The level inside TALLYMESSAGE where the master or voucher stands.
constexpr int kMessageLevel = 5;

// The import envelope around whatever `body` writes at kMessageLevel.
template <typename Body>
QString importEnvelope(const QString& reportName, Body body) {
    // The body callable runs once, before this function returns, so the envelope builders can hand
    // in lambdas that capture their arguments by reference.
    XmlLines x;
    x.open(0, QStringLiteral("ENVELOPE"));
    x.line(1, QStringLiteral("<HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>"));
    x.open(1, QStringLiteral("BODY"));
    x.open(2, QStringLiteral("IMPORTDATA"));
    // Two elements share this line, so it is put together by hand and the report name has to be
    // escaped here; value would have done that itself.
    x.line(3, QStringLiteral("<REQUESTDESC><REPORTNAME>") + TallyService::esc(reportName) +
                  QStringLiteral("</REPORTNAME></REQUESTDESC>"));
    x.open(3, QStringLiteral("REQUESTDATA"));
    x.open(4, QStringLiteral("TALLYMESSAGE xmlns:UDF=\"TallyUDF\""));
    // The body writes into the same XmlLines, so its lines land between the tags of TALLYMESSAGE.
    // It must close whatever it opens. TALLYMESSAGE stands at level 4, which is why kMessageLevel
    // is 5; a change in nesting here has to change both.
    body(x);
    x.close(4, QStringLiteral("TALLYMESSAGE"));
    x.close(3, QStringLiteral("REQUESTDATA"));
    x.close(2, QStringLiteral("IMPORTDATA"));
    x.close(1, QStringLiteral("BODY"));
    x.close(0, QStringLiteral("ENVELOPE"));
    return x.text();
}

// A debit is written with a minus sign before the amount, a credit without.
QString signedAmount(Money amount, bool debit) {
    // By example: a credit of 500 keeps its plain text, a debit of 500 gets a minus in front, and
    // a debit of -500 is negated and written without one.
    if (!debit)
        return amount.toString(2);
    // A debit of a negative amount is a credit by its sign already; it must
    // not read "--".
    return amount.isNegative() ? (-amount).toString(2) : QLatin1Char('-') + amount.toString(2);
}

QString yesNo(bool yes) {
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

// ---- the transport --------------------------------------------------------

struct Exchange {
    // Empty when the transport reports no status. post relies on this to tell an error reply,
    // whose body is worth passing on, from no reply.
    std::optional<int> status;
    // Raw bytes; post decodes them, and testConnection does not look at them.
    QByteArray body;
    std::optional<HttpFailureKind> failure;  // none: a status in 200 to 299
};

// One POST with its own client, under the client's connect and answer
// time-outs (an answer limit of 0 waits as long as the peer takes).
QCoro::Task<Exchange> exchange(QString url, QByteArray body, int connectMs, int receiveMs) {
    // The parameters are taken by value because a coroutine keeps its own copies in its frame; a
    // reference could dangle once the function has suspended and the caller has gone on.
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = QUrl(url);
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml")}};
    request.body = std::move(body);
    request.connectMs = connectMs;
    request.receiveMs = receiveMs;
    // A redirect is an answer outside 200 to 299, not an address to follow.
    request.followRedirects = false;
    // Held in a local so that the running request belongs to this coroutine's frame until the
    // answer is in.
    QCoro::Task<api_reply::HttpResult> answer = HttpTransport::perform(std::move(request));
    const api_reply::HttpResult r = co_await std::move(answer);

    Exchange result;
    result.status = r.status;
    result.body = r.body;
    using api_reply::Outcome;
    // There is no default case: an outcome without a case would leave the failure empty, and post
    // would take that for success. A new outcome needs a line here.
    switch (r.outcome) {
        case Outcome::Ok:
            break;
        case Outcome::BadResponse:
            result.failure = HttpFailureKind::BadResponse;
            break;
        case Outcome::ConnectionError:
            result.failure = HttpFailureKind::ConnectionError;
            break;
        case Outcome::ConnectTimeout:
            result.failure = HttpFailureKind::ConnectTimeout;
            break;
        // Tally's answer time covers sending the request as well.
        case Outcome::SendTimeout:
        case Outcome::ReceiveTimeout:
            result.failure = HttpFailureKind::ReceiveTimeout;
            break;
        case Outcome::Other:
            result.failure = HttpFailureKind::Unknown;
            break;
    }
    co_return result;
}

// Zero and negative values mean "not set": 0 with a fallback of 30000 gives 30000, while 250 stays
// 250. Since the fallbacks are positive, a receive limit of 0, which would wait without end, does
// not reach exchange from post or testConnection.
int orDefault(int value, int fallback) {
    return value > 0 ? value : fallback;
}

}  // namespace

TallyService& TallyService::instance() {
    // Created on the first call and kept until the program ends. The language makes the creation
    // itself thread-safe, but the members have no lock.
    static TallyService service;
    return service;
}

// ---- settings ---------------------------------------------------------------

QCoro::Task<> TallyService::loadSettings() {
    const Preferences& prefs = Preferences::instance();
    // A fallback applies only when the preference gives no value. These defaults are repeated in
    // the member initialisers and in resetForTesting, so the three places must be changed
    // together.
    m_host = prefs.getString(PreferenceKeys::tallyHost).value_or(QStringLiteral("localhost"));
    m_port = int(prefs.getInt(PreferenceKeys::tallyPort).value_or(9000));
    m_company = prefs.getString(PreferenceKeys::tallyCompany).value_or(QString());
    m_autoPush = prefs.getBool(PreferenceKeys::tallyAutoPush).value_or(false);
    // Nothing is awaited above; this statement is what makes the function a coroutine that hands
    // back a Task. The two save functions do the same.
    co_return;
}

QCoro::Task<> TallyService::saveSettings() {
    Preferences& prefs = Preferences::instance();
    // The setters change memory only, so a changed setting is lost at exit unless this runs. The
    // keys are the four that loadSettings reads; the last sync time is stored separately.
    prefs.setString(PreferenceKeys::tallyHost, m_host);
    prefs.setInt(PreferenceKeys::tallyPort, m_port);
    prefs.setString(PreferenceKeys::tallyCompany, m_company);
    prefs.setBool(PreferenceKeys::tallyAutoPush, m_autoPush);
    co_return;
}

QCoro::Task<> TallyService::saveLastSyncTime(QDateTime time) {
    // The count is taken from the instant in UTC, so the time zone carried by the argument does
    // not alter it: one second after the epoch is 1000 in any zone.
    Preferences::instance().setInt(PreferenceKeys::tallyLastSyncMs, time.toMSecsSinceEpoch());
    co_return;
}

QString TallyService::baseUrl() const {
    return QStringLiteral("http://") + m_host + QLatin1Char(':') + QString::number(m_port);
}

void TallyService::setTimeoutsForTesting(int connectMs, int receiveMs, int testConnectMs,
                                         int testReceiveMs) {
    // These are read when a request starts, so one already in flight keeps the limits it began
    // with.
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
    m_testConnectMs = testConnectMs;
    m_testReceiveMs = testReceiveMs;
}

void TallyService::resetForTesting() {
    // Touches the members only. The stored preferences stay as they are, and a later loadSettings
    // brings them back.
    m_host = QStringLiteral("localhost");
    m_port = 9000;
    m_company.clear();
    m_autoPush = false;
    m_connectMs = m_receiveMs = m_testConnectMs = m_testReceiveMs = 0;
}

// ---- transport ----------------------------------------------------------------

QString TallyService::esc(const QString& text) {
    QString out = xmlAllowedText(text);
    // The ampersand has to go first: replaced later, it would also catch the ampersands that the
    // other replacements have just written. For the same reason text must be escaped only once, so
    // callers of XmlLines::value pass it raw. The double quote is covered because voucherEnvelope
    // uses the result inside an attribute; the apostrophe is left alone, so such attributes need
    // double quotes.
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

QCoro::Task<QString> TallyService::post(QString xml) {
    // Address, bytes and limits are fixed before the first suspension, so changing the settings
    // while Tally is answering does not affect this request.
    const auto url = baseUrl();
    const auto request = xml.toUtf8();
    const auto connectMs = orDefault(m_connectMs, kConnectMs);
    const auto receiveMs = orDefault(m_receiveMs, kReceiveMs);
    const Exchange r = co_await exchange(url, request, connectMs, receiveMs);
    if (r.failure) {
        // Undefined stands for "no reply at all". When there was a status the body is a string,
        // even if an empty one, so the receiver of the error can tell the two apart.
        QJsonValue body(QJsonValue::Undefined);
        if (r.status)
            body = QJsonValue(QString::fromUtf8(r.body));
        // Thrown inside a coroutine, this is kept in the Task and raised again where the caller
        // awaits it. A caller that drops the Task does not see the failure.
        throw HttpClientError(*r.failure, r.status, body);
    }
    co_return QString::fromUtf8(r.body);
}

QString TallyService::companyListRequest() {
    // Passes no variables, so the request takes the one-line form of STATICVARIABLES.
    return exportRequest(QStringLiteral("List of Companies"));
}

QCoro::Task<bool> TallyService::testConnection() {
    try {
        // Goes to exchange directly instead of through post, because the shorter test limits apply
        // here and a failed exchange should end as false, not as an exception.
        const auto url = baseUrl();
        const auto request = companyListRequest().toUtf8();
        const auto connectMs = orDefault(m_testConnectMs, kTestConnectMs);
        const auto receiveMs = orDefault(m_testReceiveMs, kTestReceiveMs);
        const Exchange r = co_await exchange(url, request, connectMs, receiveMs);
        // An empty status compares unequal to 200, so no answer gives false. The test is narrower
        // than post: a 204 counts as success there but not here.
        co_return r.status == 200;
    } catch (const std::exception& e) {
        qWarning() << "Tally connection test failed:" << e.what();
    }
    co_return false;
}

// ---- envelopes ------------------------------------------------------------------

QString TallyService::ledgerEnvelope(const TallyLedger& ledger) {
    const auto body = [&ledger](XmlLines& x) {
        // The master's own tags stand at level 5 and its fields at level 6.
        const int l = kMessageLevel;
        x.open(l, QStringLiteral("LEDGER ACTION=\"Create\" RESERVEDNAME=\"\""));
        x.value(l + 1, QStringLiteral("NAME"), ledger.name);
        // The group decides on which side the party is kept: customers under debtors, suppliers
        // under creditors.
        x.value(l + 1, QStringLiteral("PARENT"),
                ledger.isCustomer ? QStringLiteral("Sundry Debtors")
                                  : QStringLiteral("Sundry Creditors"));
        // Not trimmed: a GSTIN of blanks counts as given.
        x.value(
            l + 1, QStringLiteral("GSTREGISTRATIONTYPE"),
            ledger.gstin.isEmpty() ? QStringLiteral("Unregistered") : QStringLiteral("Regular"));
        // GSTIN, phone and e-mail are written even when empty, as elements without content; they
        // are not left out.
        x.value(l + 1, QStringLiteral("PARTYGSTIN"), ledger.gstin);
        x.value(l + 1, QStringLiteral("LEDGERPHONE"), ledger.phone);
        x.value(l + 1, QStringLiteral("EMAIL"), ledger.email);
        x.value(l + 1, QStringLiteral("MAILINGNAME"), ledger.name);
        x.close(l, QStringLiteral("LEDGER"));
    };
    return importEnvelope(QStringLiteral("All Masters"), body);
}

QString TallyService::stockItemEnvelope(const TallyStockItem& item) {
    const QString full = item.gstRate.toString(2);
    // Central and State Tax each carry half of the rate and Integrated Tax carries the whole: a
    // rate of 18 gives 9, 9 and 18.
    const QString half = (item.gstRate / 2).toString(2);
    const auto body = [&](XmlLines& x) {
        const int l = kMessageLevel;
        x.open(l, QStringLiteral("STOCKITEM ACTION=\"Create\" RESERVEDNAME=\"\""));
        x.value(l + 1, QStringLiteral("NAME"), item.name);
        // Without a category the element is left out altogether, so no empty group name is sent.
        if (!item.category.isEmpty())
            x.value(l + 1, QStringLiteral("PARENT"), item.category);
        x.value(l + 1, QStringLiteral("BASEUNITS"), item.unit);
        x.open(l + 1, QStringLiteral("GSTDETAILS.LIST"));
        x.value(l + 2, QStringLiteral("APPLICABLEFROM"), QStringLiteral("20170701"));
        x.value(l + 2, QStringLiteral("TAXABILITY"), QStringLiteral("Taxable"));
        x.value(l + 2, QStringLiteral("TAXTYPE"), QStringLiteral("GST"));
        x.value(l + 2, QStringLiteral("HSNCODE"), item.hsnCode);
        // This list carries the two halves only; Integrated Tax appears further down, among the
        // rates by state.
        for (const char* head : {"Central Tax", "State Tax"}) {
            x.open(l + 2, QStringLiteral("GSTTAXDETAILS.LIST"));
            x.value(l + 3, QStringLiteral("TAXTYPE"), QString::fromLatin1(head));
            x.value(l + 3, QStringLiteral("TAXVALUE"), half);
            x.close(l + 2, QStringLiteral("GSTTAXDETAILS.LIST"));
        }
        x.open(l + 2, QStringLiteral("STATEWISEDETAILS.LIST"));
        x.value(l + 3, QStringLiteral("STATENAME"), QStringLiteral("Any"));
        // One row per RATEDETAILS.LIST block, written in this order. For a rate of 18 the rows
        // hold 9, 9 and 18, so the first two add up to the third.
        const std::pair<const char*, QString> rates[] = {
            {"Central Tax", half}, {"State Tax", half}, {"Integrated Tax", full}};
        for (const auto& [head, rate] : rates) {
            x.open(l + 3, QStringLiteral("RATEDETAILS.LIST"));
            x.value(l + 4, QStringLiteral("GSTRATEDUTYHEAD"), QString::fromLatin1(head));
            x.value(l + 4, QStringLiteral("GSTRATEVALUATIONTYPE"),
                    QStringLiteral("Based on Value"));
            x.value(l + 4, QStringLiteral("GSTRATE"), rate);
            x.close(l + 3, QStringLiteral("RATEDETAILS.LIST"));
        }
        x.close(l + 2, QStringLiteral("STATEWISEDETAILS.LIST"));
        x.close(l + 1, QStringLiteral("GSTDETAILS.LIST"));
        x.close(l, QStringLiteral("STOCKITEM"));
    };
    return importEnvelope(QStringLiteral("All Masters"), body);
}

QString TallyService::voucherEnvelope(const TallyVoucher& v) {
    const auto body = [&v](XmlLines& x) {
        const int l = kMessageLevel;
        // The type stands in an attribute, and open does not escape, so esc is called here. The
        // VOUCHERTYPENAME element below gets the raw type, because value escapes it; calling esc
        // there too would escape it twice.
        x.open(l, QStringLiteral("VOUCHER VCHTYPE=\"") + esc(v.type) +
                      QStringLiteral("\" ACTION=\"Create\""));
        x.value(l + 1, QStringLiteral("DATE"), v.date);
        x.value(l + 1, QStringLiteral("VOUCHERTYPENAME"), v.type);
        // The element is written whenever the optional holds a value, even an empty string; only
        // an unset party leaves it out.
        if (v.partyLedger)
            x.value(l + 1, QStringLiteral("PARTYLEDGERNAME"), *v.partyLedger);
        x.value(l + 1, QStringLiteral("NARRATION"), v.narration);
        for (const TallyLedgerEntry& e : v.ledgerEntries) {
            x.open(l + 1, QStringLiteral("ALLLEDGERENTRIES.LIST"));
            x.value(l + 2, QStringLiteral("LEDGERNAME"), e.ledger);
            // The flag and the sign of the amount come from the same debit value and must agree: a
            // debit of 118 is written as Yes with a minus before the amount, a credit of 118 as No
            // without one.
            x.value(l + 2, QStringLiteral("ISDEEMEDPOSITIVE"), yesNo(e.debit));
            x.value(l + 2, QStringLiteral("AMOUNT"), signedAmount(e.amount, e.debit));
            x.close(l + 1, QStringLiteral("ALLLEDGERENTRIES.LIST"));
        }
        // Goods lines stand one level deeper than the ledger entries.
        for (const TallyInventoryEntry& e : v.inventoryEntries) {
            x.open(l + 2, QStringLiteral("INVENTORYENTRIES.LIST"));
            x.value(l + 3, QStringLiteral("STOCKITEMNAME"), e.item);
            // Unlike the ledger entries, goods lines have no direction of their own; one flag on
            // the voucher sets both this element and the sign of the amount for all of them.
            x.value(l + 3, QStringLiteral("ISDEEMEDPOSITIVE"), yesNo(v.inventoryDebit));
            // Quantity and rate arrive as text and only get their unit added: "3" becomes "3 Nos"
            // and a rate of "50" becomes "50/Nos". The same text serves as actual and billed
            // quantity.
            const QString quantity = e.quantity + QStringLiteral(" Nos");
            x.value(l + 3, QStringLiteral("ACTUALQTY"), quantity);
            x.value(l + 3, QStringLiteral("BILLEDQTY"), quantity);
            x.value(l + 3, QStringLiteral("RATE"), e.rate + QStringLiteral("/Nos"));
            x.value(l + 3, QStringLiteral("AMOUNT"), signedAmount(e.amount, v.inventoryDebit));
            x.close(l + 2, QStringLiteral("INVENTORYENTRIES.LIST"));
        }
        x.close(l, QStringLiteral("VOUCHER"));
    };
    return importEnvelope(QStringLiteral("Vouchers"), body);
}

// ---- pushes -------------------------------------------------------------------

QCoro::Task<> TallyService::exportLedger(QJsonObject party, bool isCustomer) {
    // The text is complete before anything is sent, so an exception while reading the map leaves
    // Tally untouched. The reply is dropped; an error from post passes on to the caller.
    const QString xml = ledgerEnvelope(TallyLedger::fromMap(party, isCustomer));
    co_await post(xml);
}

QCoro::Task<> TallyService::exportStockItem(QJsonObject product) {
    const QString xml = stockItemEnvelope(TallyStockItem::fromMap(product));
    co_await post(xml);
}

QCoro::Task<> TallyService::exportVoucher(QJsonObject invoice, bool isSales) {
    const QString xml = voucherEnvelope(TallyVoucher::fromInvoiceMap(invoice, isSales));
    co_await post(xml);
}

QCoro::Task<> TallyService::pushInvoiceToTally(QJsonObject invoice, bool isSales,
                                               QJsonObject party) {
    // One after another, so that Tally knows the masters before the voucher
    // names them. A master that fails (or exists already) does not hold the
    // voucher back.
    try {
        // The sales flag doubles as the customer flag: the party of a sale becomes a debtor, that
        // of a purchase a creditor.
        co_await exportLedger(party, isSales);
    } catch (const std::exception& e) {
        qWarning() << "Tally ledger push failed:" << e.what();
    }
    const QJsonValue items = invoice.value(QLatin1String("items"));
    // A missing "items" reads as undefined, not as an array, so no stock item is pushed and the
    // voucher still goes out.
    if (items.isArray()) {
        const QJsonArray lines = items.toArray();
        for (const QJsonValue& line : lines) {
            // Lines are not checked for duplicates: a product that stands on two lines is pushed
            // twice. An invoice of three lines makes five requests, and as they run one after
            // another their waiting times add up.
            const QJsonObject product = tallyProductOfLine(line.toObject());
            // The try stands inside the loop, so a failed item costs only itself and the next line
            // is still pushed.
            try {
                co_await exportStockItem(product);
            } catch (const std::exception& e) {
                qWarning() << "Tally stock item push failed:" << e.what();
            }
        }
    }
    // Stands outside any try, so this failure reaches the caller and decides whether the push as a
    // whole succeeded.
    co_await exportVoucher(invoice, isSales);
}

QCoro::Task<> TallyService::exportReturnNote(QString isoDate, bool isCredit, QString narration,
                                             QString party, Money amount) {
    // Sends the voucher alone. Unlike pushInvoiceToTally, it does not push the party's ledger
    // first.
    const QString xml =
        voucherEnvelope(TallyVoucher::returnNote(isoDate, isCredit, narration, party, amount));
    co_await post(xml);
}

QCoro::Task<> TallyService::exportPaymentVoucher(QString cashOrBankLedger, QString isoDate,
                                                 bool isReceipt, QString narration, QString party,
                                                 Money amount) {
    // Here too only the voucher is sent, with no push of the party or of the cash or bank ledger
    // beforehand.
    const QString xml = voucherEnvelope(TallyVoucher::paymentVoucher(
        cashOrBankLedger, isoDate, isReceipt, narration, party, amount));
    co_await post(xml);
}

QList<TallyPartyRecord> TallyService::parseLedgersFromXml(const QString& xml) {
    return tally_xml::ledgers(xml);
}

QList<TallyProductRecord> TallyService::parseStockItemsFromXml(const QString& xml) {
    return tally_xml::stockItems(xml);
}

QList<TallyInvoiceRecord> TallyService::parseVouchersFromXml(const QString& xml) {
    // Uses a different reader from fetchVouchers, which calls liveVouchers with the type it asked
    // for. A change to one reader does not carry over to the other.
    return tally_xml::fileVouchers(xml);
}

QList<TallyPaymentRecord> TallyService::parsePaymentsFromXml(const QString& xml) {
    return tally_xml::payments(xml);
}

// ---- export requests --------------------------------------------------------------

QString TallyService::exportRequest(const QString& reportName, const ReportVariables& vars) {
    // Holds finished tags, so it has to be written with line; value would escape the angle
    // brackets.
    const QString format = QStringLiteral("<SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>");
    XmlLines x;
    x.open(0, QStringLiteral("ENVELOPE"));
    x.line(1, QStringLiteral("<HEADER><TALLYREQUEST>Export Data</TALLYREQUEST></HEADER>"));
    x.open(1, QStringLiteral("BODY"));
    x.open(2, QStringLiteral("EXPORTDATA"));
    x.open(3, QStringLiteral("REQUESTDESC"));
    x.value(4, QStringLiteral("REPORTNAME"), reportName);
    if (vars.isEmpty()) {
        x.line(4,
               QStringLiteral("<STATICVARIABLES>") + format + QStringLiteral("</STATICVARIABLES>"));
    } else {
        x.open(4, QStringLiteral("STATICVARIABLES"));
        x.line(0, format);
        // The names become tags unescaped and must be legal element names; the values are escaped.
        // Both follow the order of the list.
        for (const auto& [name, value] : vars) x.value(0, name, value);
        x.close(0, QStringLiteral("STATICVARIABLES"));
    }
    x.close(3, QStringLiteral("REQUESTDESC"));
    x.close(2, QStringLiteral("EXPORTDATA"));
    x.close(1, QStringLiteral("BODY"));
    x.close(0, QStringLiteral("ENVELOPE"));
    return x.text();
}

QString TallyService::voucherRequest(const QString& typeName, const QDateTime& start,
                                     const QDateTime& end) {
    const auto day = [](const QDateTime& t) {
        // The conversion comes before the time of day is cut off, because it can move the day:
        // 20:00 UTC on 31 March is already 1 April at five and a half hours ahead. A start and end
        // on the same local day give the same text twice, a range of one day.
        return t.toLocalTime().date().toString(QStringLiteral("yyyyMMdd"));
    };
    return exportRequest(QStringLiteral("Voucher Register"),
                         {{QStringLiteral("SVFROMDATE"), day(start)},
                          {QStringLiteral("SVTODATE"), day(end)},
                          {QStringLiteral("VOUCHERTYPENAME"), typeName}});
}

QString TallyService::stockItemCollectionRequest() {
    // The ID in the header refers to the COLLECTION defined further down by its NAME, so both must
    // be renamed together. The compiler joins the literals into one, so each line brings its own
    // line feed. FETCH lists the fields the reply should carry for each item.
    return QStringLiteral(
        "<ENVELOPE>\n"
        " <HEADER>\n"
        "  <VERSION>1</VERSION>\n"
        "  <TALLYREQUEST>EXPORT</TALLYREQUEST>\n"
        "  <TYPE>COLLECTION</TYPE>\n"
        "  <ID>VTStockItemCollection</ID>\n"
        " </HEADER>\n"
        " <BODY>\n"
        "  <DESC>\n"
        "   <STATICVARIABLES>\n"
        "    <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
        "   </STATICVARIABLES>\n"
        "   <TDL>\n"
        "    <TDLMESSAGE>\n"
        "     <COLLECTION NAME=\"VTStockItemCollection\" ISMODIFY=\"No\">\n"
        "      <TYPE>StockItem</TYPE>\n"
        "      <FETCH>NAME,PARENT,BASEUNITS,OPENINGBALANCE,OPENINGRATE,GSTDETAILS.LIST</FETCH>\n"
        "     </COLLECTION>\n"
        "    </TDLMESSAGE>\n"
        "   </TDL>\n"
        "  </DESC>\n"
        " </BODY>\n"
        "</ENVELOPE>");
}

QCoro::Task<QList<TallyPartyRecord>> TallyService::fetchLedgers() {
    QCoro::Task<QString> sent = post(exportRequest(QStringLiteral("List of Accounts")));
    const QString reply = co_await std::move(sent);
    // Neither the request nor the reader stands in a try here, so both kinds of error reach the
    // caller, unlike in the fetches that return Fetched.
    co_return tally_xml::ledgers(reply);
}

QCoro::Task<QList<TallyInvoiceRecord>> TallyService::fetchVouchers(QDateTime start, QDateTime end,
                                                                   QString typeName) {
    // The type name is used twice, in the request and again by the reader of the reply.
    QCoro::Task<QString> sent = post(voucherRequest(typeName, start, end));
    const QString reply = co_await std::move(sent);
    co_return tally_xml::liveVouchers(reply, typeName);
}

QCoro::Task<TallyService::Fetched<TallyPaymentRecord>> TallyService::fetchPaymentVouchers(
    QDateTime start, QDateTime end) {
    Fetched<TallyPaymentRecord> out;
    for (const QString& type : {QStringLiteral("Payment"), QStringLiteral("Receipt")}) {
        // One try per type, so an error with "Payment" still lets "Receipt" be asked for. Records
        // of both types end up in one list, payments first.
        try {
            QCoro::Task<QString> sent = post(voucherRequest(type, start, end));
            const QString reply = co_await std::move(sent);
            out.records += tally_xml::payments(reply);
        } catch (const HttpClientError&) {
            // Keeps the exception itself, so the caller can rethrow it and see its kind and
            // status. This handler stands before the general one, which would only log the error.
            out.failures.append(std::current_exception());
        } catch (const std::exception& e) {
            qWarning() << "Tally" << type << "vouchers not read:" << e.what();
        }
    }
    co_return out;
}

QCoro::Task<TallyService::Fetched<TallyProductRecord>> TallyService::fetchStockItems() {
    Fetched<TallyProductRecord> out;
    try {
        QCoro::Task<QString> sent = post(stockItemCollectionRequest());
        const QString reply = co_await std::move(sent);
        out.records = tally_xml::stockItems(reply);
    } catch (const HttpClientError&) {
        out.failures.append(std::current_exception());
    } catch (const std::exception& e) {
        qWarning() << "Tally stock item collection not read:" << e.what();
    }
    // Covers both a failed request and a reply without items. The fallback is awaited down here
    // and not in a handler, because the language does not allow co_await inside a catch block.
    if (!out.records.isEmpty())
        co_return out;
    QCoro::Task<Fetched<TallyProductRecord>> summary = fetchStockSummaryItems();
    Fetched<TallyProductRecord> fallback = co_await std::move(summary);
    // The list is empty at this point, so replacing it loses nothing. The failures are appended
    // instead: when the collection request fails and the summary works, the result holds records
    // and one failure.
    out.records = std::move(fallback.records);
    out.failures += fallback.failures;
    co_return out;
}

QCoro::Task<TallyService::Fetched<TallyProductRecord>> TallyService::fetchStockSummaryItems() {
    Fetched<TallyProductRecord> out;
    try {
        QCoro::Task<QString> sent =
            post(exportRequest(QStringLiteral("Stock Summary"),
                               {{QStringLiteral("SVDETAILLEVEL"), QStringLiteral("Item")}}));
        const QString reply = co_await std::move(sent);
        // The summary report has a reader of its own; the one for the collection reply is not used
        // here.
        out.records = tally_xml::stockSummary(reply);
    } catch (const HttpClientError&) {
        out.failures.append(std::current_exception());
    } catch (const std::exception& e) {
        // A reply that cannot be read is logged but not added to the failures, so the caller gets
        // an empty result with nothing to rethrow.
        qWarning() << "Tally stock summary not read:" << e.what();
    }
    co_return out;
}
