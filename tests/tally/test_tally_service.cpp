// The Tally client against a stand-in Tally on loopback: the settings, the
// transport and its failures, the connection test, and the import envelopes
// of masters and vouchers compared byte for byte with golden files.

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"
#include "core/services/tally_service.h"
#include "core/utils/error_utils.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QtTest>

namespace test_tally_service {

namespace {

// The service is one object for the whole process, so settings made by one test would reach the
// next without the resets in init and cleanup.
TallyService& tally() {
    return TallyService::instance();
}

// Reads the file without text mode, so its line endings take part in the comparison. A missing
// file gives a text with its name, which no envelope equals, so the failed comparison itself tells
// which file to look for.
QString golden(const QString& name) {
    const QString path = QFINDTESTDATA(QStringLiteral("golden/") + name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden file %1>").arg(name);
    return QString::fromUtf8(file.readAll());
}

// Text that is not a JSON object gives an empty object and no error, so a typing mistake in a row
// shows up as missing fields.
QJsonObject fromJson(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The failure a task raised, as the HTTP client's error.
template <typename T>
std::optional<HttpClientError> httpFailureOf(QCoro::Task<T> task) {
    // Runs the task to its end and drops its result, since the failure is all that is asked for.
    // The branch lets the same helper take tasks with and without a value. An exception of another
    // type is not caught here.
    try {
        if constexpr (std::is_void_v<T>)
            test::run(std::move(task));
        else
            (void)test::run(std::move(task));
    } catch (const HttpClientError& e) {
        // Returned by value, because the exception object ends with the handler.
        return e;
    }
    // Empty means the task finished without an error.
    return std::nullopt;
}

// (LEDGERNAME, ISDEEMEDPOSITIVE, AMOUNT) of every ledger entry, then
// (STOCKITEMNAME, ISDEEMEDPOSITIVE, AMOUNT) of every goods line, and the
// number of VOUCHER, LEDGER and STOCKITEM elements; a parse error fails.
struct ReadEnvelope {
    // One string for each ledger entry, its texts joined by spaces in the order they stand in the
    // XML, such as "CGST No 90.00".
    QStringList entries;
    // The same form for the goods lines, such as "Steel Rod No 600.00".
    QStringList goods;
    // Counts start tags under every name met, not just those of the records. Looking up a name
    // that never came gives 0.
    QHash<QString, int> counts;
    QHash<QString, QString> firstText;  // the first text of each element name
    // Empty when the XML was read to its end. Tests check it first, because after an error the
    // other fields hold just what came before it.
    QString error;
};

// Reads the XML in one pass. An opening list tag empties the collector, the texts inside fill it,
// and the closing tag stores it as one line. Since a real XML parser does the reading, markup that
// slipped through unescaped would show up as extra elements or as an error.
ReadEnvelope readEnvelope(const QString& xml) {
    ReadEnvelope out;
    QXmlStreamReader reader(xml);
    QStringList current;
    QString element;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // Text is credited to the element opened last. The line breaks between elements are
            // skipped as whitespace, so they are not taken for a value.
            element = reader.name().toString();
            out.counts[element] += 1;
            // Emptied at each list's start, so a line holds its own values and nothing read before
            // it.
            if (element == QLatin1String("ALLLEDGERENTRIES.LIST") ||
                element == QLatin1String("INVENTORYENTRIES.LIST"))
                current.clear();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            // Later elements of the same name do not replace the first text. An element without
            // text gets no entry, so it reads as an empty string, just like one that is absent;
            // the counts tell the two apart.
            if (!out.firstText.contains(element))
                out.firstText.insert(element, reader.text().toString());
            if (element == QLatin1String("LEDGERNAME") ||
                element == QLatin1String("STOCKITEMNAME") ||
                element == QLatin1String("ISDEEMEDPOSITIVE") || element == QLatin1String("AMOUNT"))
                current << reader.text().toString();
        } else if (reader.isEndElement()) {
            // The name is tested at the closing tag, when the entry is complete.
            if (reader.name() == QLatin1String("ALLLEDGERENTRIES.LIST"))
                out.entries << current.join(QLatin1Char(' '));
            if (reader.name() == QLatin1String("INVENTORYENTRIES.LIST"))
                out.goods << current.join(QLatin1Char(' '));
        }
    }
    if (reader.hasError())
        out.error = reader.errorString();
    return out;
}

// An invoice whose numbers agree: 10 at 60.00 and 2.5 at 160.00 make the subtotal of 1000.00, and
// twice 90.00 of tax brings it to 1180.00. The ampersand, the angle brackets and the quotes,
// written as JSON escapes, put the escaping to work. The second line's empty category covers the
// stock item without a parent.
QJsonObject salesInvoice() {
    return fromJson(R"({
        "party_name": "R & S Traders", "date": "2024-04-05", "notes": "Order <42>",
        "subtotal": 1000.0, "cgst": 90.0, "sgst": 90.0, "igst": 0.0, "total": 1180.0,
        "items": [
            {"product_name": "Steel Rod", "category": "Metals", "unit": "Kg",
             "gst_rate": 18.0, "quantity": 10.0, "rate": 60.0, "total": 600.0},
            {"product_name": "Bolt \u0022M8\u0022", "category": "", "unit": "Nos",
             "gst_rate": 18.0, "quantity": 2.5, "rate": 160.0, "total": 400.0}
        ]})");
}

// Runs the connection test and records its answer when it comes.
QCoro::Task<> testConnectionInto(std::optional<bool>* answer) {
    *answer = co_await tally().testConnection();
}

// Has the same name as the party of salesInvoice, so the pushed ledger and the voucher speak of
// one party.
QJsonObject customerParty() {
    return fromJson(R"({"name": "R & S Traders", "gstin": "27AAPFU0939F1ZV",
                        "phone": "9876543210", "email": "rs@example.com"})");
}

}  // namespace

class TallyServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Records the requests it gets, in order, and answers as the test tells it to.
    std::unique_ptr<test::TallyStandIn> m_tally;

    // Sets the address in the service alone. The stored preferences stay as they are until
    // saveSettings writes them.
    void pointAt(int port) {
        tally().setHost(QStringLiteral("127.0.0.1"));
        tally().setPort(port);
    }

private slots:
    void init() {
        m_env = std::make_unique<test::TestEnv>();
        m_tally = std::make_unique<test::TallyStandIn>();
        tally().resetForTesting();
        pointAt(m_tally->port());
    }
    // The service is reset while the environment still exists, so the environment goes last.
    void cleanup() {
        m_tally.reset();
        tally().resetForTesting();
        m_env.reset();
    }

    // ---- settings -----------------------------------------------------------

    void settingsFallBackToTheLocalMachineAndUseWhatIsStored() {
        // Nothing is stored yet, so loading replaces the address that init set with the defaults.
        test::run(tally().loadSettings());
        QCOMPARE(tally().host(), QStringLiteral("localhost"));
        QCOMPARE(tally().port(), 9000);
        QCOMPARE(tally().company(), QString());
        QCOMPARE(tally().autoPush(), false);
        QCOMPARE(tally().baseUrl(), QStringLiteral("http://localhost:9000"));

        Preferences& prefs = Preferences::instance();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("192.168.1.20"));
        prefs.setInt(PreferenceKeys::tallyPort, 9100);
        prefs.setString(PreferenceKeys::tallyCompany, QStringLiteral("Asha Traders"));
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        // Loaded a second time to bring the newly stored values into the service.
        test::run(tally().loadSettings());
        QCOMPARE(tally().baseUrl(), QStringLiteral("http://192.168.1.20:9100"));
        QCOMPARE(tally().company(), QStringLiteral("Asha Traders"));
        QCOMPARE(tally().autoPush(), true);

        // What the settings screen changes is written back under the same keys.
        tally().setHost(QStringLiteral("tally.local"));
        tally().setPort(9001);
        tally().setAutoPush(false);
        test::run(tally().saveSettings());
        QCOMPARE(prefs.getString(PreferenceKeys::tallyHost), QStringLiteral("tally.local"));
        QCOMPARE(prefs.getInt(PreferenceKeys::tallyPort), 9001);
        QCOMPARE(prefs.getBool(PreferenceKeys::tallyAutoPush), false);
        // The company was not touched between loading and saving, so it must come back as it was
        // and not be emptied.
        QCOMPARE(prefs.getString(PreferenceKeys::tallyCompany), QStringLiteral("Asha Traders"));

        // Given in UTC so that the number does not depend on the machine's time zone. The 123 ms
        // must survive, and the value is too large for 32 bits.
        const QDateTime time(QDate(2025, 1, 1), QTime(0, 0, 0, 123), QTimeZone::utc());
        test::run(tally().saveLastSyncTime(time));
        QCOMPARE(prefs.getInt(PreferenceKeys::tallyLastSyncMs), 1735689600123LL);
    }

    void requestsGoToTheStoredAddress() {
        Preferences::instance().setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        Preferences::instance().setInt(PreferenceKeys::tallyPort, m_tally->port());
        tally().resetForTesting();
        test::run(tally().loadSettings());
        test::run(tally().post(QStringLiteral("<ENVELOPE/>")));
        QCOMPARE(m_tally->requests().size(), 1);
        const test::TallyStandIn::Request r = m_tally->requests().first();
        // The shape of a request: a POST to the root path, the content type without a charset, and
        // the body exactly as given.
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/"));
        QCOMPARE(r.contentType, QByteArray("text/xml"));
        QCOMPARE(r.body, QByteArray("<ENVELOPE/>"));
    }

    // ---- escaping -----------------------------------------------------------

    void escapingMakesTextSafeForElementContent_data() {
        // Covers element content, so the apostrophe stays as it is. Text that already looks
        // escaped is escaped again: "&lt;" becomes "&amp;lt;", and Tally reads back the four
        // characters that were in the record.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("markup") << "A&B <x> 'a'"
                                << "A&amp;B &lt;x&gt; 'a'";
        QTest::newRow("quote") << "say \"hi\""
                               << "say &quot;hi&quot;";
        QTest::newRow("entity already written") << "&lt;"
                                                << "&amp;lt;";
        QTest::newRow("plain") << "Steel Rod"
                               << "Steel Rod";
        // Characters XML 1.0 forbids never reach Tally's parser; tab and
        // line breaks stay.
        QTest::newRow("controls") << QStringLiteral("Steel\x01 Rod\x1b\tA\nB")
                                  << QStringLiteral("Steel Rod\tA\nB");
        // The lone surrogate is appended as a single QChar, as it has no place in a string
        // literal. All three characters are dropped and the text around them closes up to "Rodx".
        QTest::newRow("non-characters and a lone surrogate")
            << QString::fromUtf16(u"Rod\uFFFE\uFFFF") + QChar(0xD800) + QStringLiteral("x")
            << "Rodx";
        // This character takes two surrogates in UTF-16. Dropping surrogates one by one, without
        // looking for a partner, would lose it.
        QTest::newRow("a pair stays")
            << QString::fromUtf16(u"Chai \U0001F375") << QString::fromUtf16(u"Chai \U0001F375");
    }
    void escapingMakesTextSafeForElementContent() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(TallyService::esc(text), escaped);
    }

    // ---- masters --------------------------------------------------------------

    void mastersMatchTheirGoldenEnvelopes_data() {
        // The kind chooses the export call and the file holds the whole request expected from it.
        // Rates and prices are given both as numbers and as text, since both forms have to be
        // read.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("map");
        QTest::addColumn<QString>("file");
        QTest::newRow("customer with GSTIN, escaped name")
            << "customer" << customerParty() << "ledger_customer.xml";
        QTest::newRow("vendor without GSTIN")
            << "vendor" << fromJson(R"({"name": "Mehta Supplies", "phone": "022 2345"})")
            << "ledger_vendor.xml";
        QTest::newRow("stock item at 18 with category")
            << "item" << fromJson(R"({"name": "Steel Rod", "category": "Metals", "unit": "Kg",
                            "hsn_code": "7214", "gst_rate": 18, "sale_price": "60"})")
            << "stock_item_18.xml";
        QTest::newRow("stock item at text 12.5, no category, no unit")
            << "item"
            << fromJson(R"({"name": "Tea & Coffee", "hsn_code": "0902", "gst_rate": "12.5"})")
            << "stock_item_12_5.xml";
    }
    void mastersMatchTheirGoldenEnvelopes() {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, map);
        QFETCH(QString, file);
        // Any kind but "item" is a ledger, and the flag separates a customer from a vendor.
        if (kind == QLatin1String("item"))
            test::run(tally().exportStockItem(map));
        else
            test::run(tally().exportLedger(map, kind == QLatin1String("customer")));
        // Checked before first() is used, and it also shows that one export makes one request.
        QCOMPARE(m_tally->requests().size(), 1);
        // The whole text is compared, so a change to spacing or element order needs a new golden
        // file as well.
        QCOMPARE(m_tally->requests().first().text(), golden(file));
    }

    // Half is the rate divided by two and full is the rate itself, both written with two decimals:
    // 12.5 gives 6.25 and 12.50. The number 18 and the text "12.5" go the same way.
    void stockItemRatesAndOptionalParts_data() {
        QTest::addColumn<QJsonObject>("product");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("parent");  // empty: no PARENT element
        QTest::addColumn<QString>("unit");
        QTest::newRow("18") << fromJson(R"({"gst_rate": 18, "category": "Metals"})") << "9.00"
                            << "18.00"
                            << "Metals"
                            << "Nos";
        QTest::newRow("text 12.5") << fromJson(R"({"gst_rate": "12.5"})") << "6.25"
                                   << "12.50"
                                   << ""
                                   << "Nos";
        QTest::newRow("5 as a real number")
            << fromJson(R"({"gst_rate": 5.0, "unit": "Box"})") << "2.50"
            << "5.00"
            << ""
            << "Box";
        // Half of 0.25 is 0.125, which has to become 0.13 and not 0.12.
        QTest::newRow("half rounds away from zero") << fromJson(R"({"gst_rate": "0.25"})") << "0.13"
                                                    << "0.25"
                                                    << ""
                                                    << "Nos";
        // A unit that is given but empty stays empty. The "Nos" of the other rows stands in when
        // the unit is absent or null.
        QTest::newRow("absent rate, empty unit, empty category")
            << fromJson(R"({"unit": "", "category": ""})") << "0.00"
            << "0.00"
            << ""
            << "";
        // A rate that is no number counts as 0; the 18 inside the text is not picked out.
        QTest::newRow("rate not a number") << fromJson(R"({"gst_rate": "GST18"})") << "0.00"
                                           << "0.00"
                                           << ""
                                           << "Nos";
        QTest::newRow("null rate and unit")
            << fromJson(R"({"gst_rate": null, "unit": null})") << "0.00"
            << "0.00"
            << ""
            << "Nos";
    }
    void stockItemRatesAndOptionalParts() {
        QFETCH(QJsonObject, product);
        QFETCH(QString, half);
        QFETCH(QString, full);
        QFETCH(QString, parent);
        QFETCH(QString, unit);
        // Built and read back without the network, so the row tests the envelope alone.
        const QString xml = TallyService::stockItemEnvelope(TallyStockItem::fromMap(product));
        const ReadEnvelope read = readEnvelope(xml);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // Half the rate is written once for each of the two equal parts of the tax.
        QCOMPARE(xml.count(QStringLiteral("<TAXVALUE>") + half + QStringLiteral("</TAXVALUE>")), 2);
        const int halves =
            xml.count(QStringLiteral("<GSTRATE>") + half + QStringLiteral("</GSTRATE>"));
        const int fulls =
            xml.count(QStringLiteral("<GSTRATE>") + full + QStringLiteral("</GSTRATE>"));
        // Normally two GSTRATE elements hold the half and one holds the full rate, as 9.00, 9.00
        // and 18.00. At a rate of 0 both texts are "0.00", so either search finds all three.
        QCOMPARE(halves, half == full ? 3 : 2);
        QCOMPARE(fulls, half == full ? 3 : 1);
        // Without a category the element must be missing, not empty, so its count is checked as
        // well as its text.
        QCOMPARE(read.counts.value(QStringLiteral("PARENT")), parent.isEmpty() ? 0 : 1);
        QCOMPARE(read.firstText.value(QStringLiteral("PARENT")), parent);
        // Searched for in the raw text, because the parsed form does not tell an empty unit from a
        // missing element. This also fixes the form: an opening and a closing tag even with
        // nothing between.
        QVERIFY(
            xml.contains(QStringLiteral("<BASEUNITS>") + unit + QStringLiteral("</BASEUNITS>")));
        QVERIFY(xml.contains(QStringLiteral("<TAXABILITY>Taxable</TAXABILITY>")));
    }

    // ---- vouchers -----------------------------------------------------------------

    void vouchersMatchTheirGoldenEnvelopes_data() {
        // One row for each kind of voucher the service can send, with the file that holds its
        // expected request.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::newRow("sales") << "sales"
                               << "voucher_sales.xml";
        QTest::newRow("purchase") << "purchase"
                                  << "voucher_purchase.xml";
        QTest::newRow("credit note") << "credit"
                                     << "voucher_credit_note.xml";
        QTest::newRow("debit note") << "debit"
                                    << "voucher_debit_note.xml";
        QTest::newRow("receipt") << "receipt"
                                 << "voucher_receipt.xml";
        QTest::newRow("payment") << "payment"
                                 << "voucher_payment.xml";
    }
    void vouchersMatchTheirGoldenEnvelopes() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        const QString date = QStringLiteral("2024-04-05");
        // Sales and purchase use the same invoice, so their two files differ by what the flag
        // changes.
        if (kind == QLatin1String("sales") || kind == QLatin1String("purchase"))
            test::run(tally().exportVoucher(salesInvoice(), kind == QLatin1String("sales")));
        if (kind == QLatin1String("credit"))
            test::run(tally().exportReturnNote(date, true, QStringLiteral("Damaged"),
                                               QStringLiteral("R & S Traders"), Money(1180)));
        if (kind == QLatin1String("debit"))
            test::run(tally().exportReturnNote(date, false, QStringLiteral("Short supply"),
                                               QStringLiteral("Mehta Supplies"), Money(250)));
        if (kind == QLatin1String("receipt"))
            test::run(tally().exportPaymentVoucher(QStringLiteral("Bank"), date, true,
                                                   QStringLiteral("Payment received (UPI)"),
                                                   QStringLiteral("R & S Traders"), Money(500)));
        if (kind == QLatin1String("payment"))
            test::run(tally().exportPaymentVoucher(
                QStringLiteral("Cash"), date, false, QStringLiteral("Payment made (Cash)"),
                QStringLiteral("Mehta Supplies"), Money::fromString("749.5")));
        // A kind that matches none of the branches would send nothing and fail here.
        QCOMPARE(m_tally->requests().size(), 1);
        QCOMPARE(m_tally->requests().first().text(), golden(file));
    }

    // The entries of a voucher balance to zero. For the sale, 1000.00, 90.00 and 90.00 stand with
    // "No" and the party with "Yes" and -1180.00. A purchase has the same amounts with both the
    // word and the sign turned round, goods lines included.
    void voucherEntriesCarryTheirSigns_data() {
        QTest::addColumn<QJsonObject>("invoice");
        QTest::addColumn<bool>("isSales");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("goods");
        const QJsonObject invoice = salesInvoice();
        QTest::newRow("sales") << invoice << true
                               << QStringList{"Sales Account No 1000.00", "CGST No 90.00",
                                              "SGST No 90.00", "R & S Traders Yes -1180.00"}
                               << QStringList{"Steel Rod No 600.00", "Bolt \"M8\" No 400.00"};
        QTest::newRow("purchase") << invoice << false
                                  << QStringList{"Purchase Account Yes -1000.00", "CGST Yes -90.00",
                                                 "SGST Yes -90.00", "R & S Traders No 1180.00"}
                                  << QStringList{"Steel Rod Yes -600.00",
                                                 "Bolt \"M8\" Yes -400.00"};
        // A tax of 0 or below gets no entry: the 0 and the -1 disappear, and 500.00 with 90.00
        // makes the party's 590.00.
        QTest::newRow("inter-state: IGST only")
            << fromJson(R"({"party_name": "Kerala Co", "subtotal": "500", "igst": "90",
                            "cgst": 0, "sgst": -1, "total": "590"})")
            << true
            << QStringList{"Sales Account No 500.00", "IGST No 90.00", "Kerala Co Yes -590.00"}
            << QStringList{};
        // The missing subtotal is worked out as 1180 less 90 and 90, which gives 1000.00 and keeps
        // the voucher balanced.
        QTest::newRow("no subtotal: total less the taxes")
            << fromJson(R"({"party_name": "P", "total": 1180, "cgst": 90, "sgst": 90})") << true
            << QStringList{"Sales Account No 1000.00", "CGST No 90.00", "SGST No 90.00",
                           "P Yes -1180.00"}
            << QStringList{};
        // Amounts that cannot be read become 0 and do not stop the export. The party's minus sign
        // is written even before a zero, hence "-0.00".
        QTest::newRow("amounts not numbers count as 0")
            << fromJson(R"({"party_name": "P", "total": "abc", "subtotal": "x"})") << true
            << QStringList{"Sales Account No 0.00", "P Yes -0.00"} << QStringList{};
        // As a double, 1.005 lies slightly below its decimal value and would round down to 1.00.
        // The expected 1.01 means the number has to be treated as the decimal it was written as,
        // with the same result as the text form.
        QTest::newRow("exact half-paise amounts round away from zero")
            << fromJson(R"({"party_name": "P", "subtotal": 1.005, "total": "1.005"})") << true
            << QStringList{"Sales Account No 1.01", "P Yes -1.01"} << QStringList{};
    }
    void voucherEntriesCarryTheirSigns() {
        QFETCH(QJsonObject, invoice);
        QFETCH(bool, isSales);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, goods);
        // The invoice passes through both steps, from map to voucher and from voucher to XML,
        // without being sent.
        const QString xml =
            TallyService::voucherEnvelope(TallyVoucher::fromInvoiceMap(invoice, isSales));
        const ReadEnvelope read = readEnvelope(xml);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // Lists are compared, so the order of the entries counts too: the goods account first,
        // then the taxes, then the party.
        QCOMPARE(read.entries, entries);
        QCOMPARE(read.goods, goods);
        QCOMPARE(read.firstText.value(QStringLiteral("VOUCHERTYPENAME")),
                 isSales ? QStringLiteral("Sales") : QStringLiteral("Purchase"));
    }

    // A credit note turns the signs of a sale round and a debit note those of a purchase. In a
    // receipt the money account takes "Yes" and the negative amount; in a payment the party does.
    // hasParty tells whether the voucher has its own PARTYLEDGERNAME element; receipts and
    // payments name the party in their entries alone.
    void noteAndPaymentSignTables_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("hasParty");
        QTest::newRow("credit note")
            << "credit" << QStringList{"Sales Return Yes -250.00", "Ravi No 250.00"} << true;
        QTest::newRow("debit note")
            << "debit" << QStringList{"Purchase Return No 250.00", "Ravi Yes -250.00"} << true;
        QTest::newRow("receipt") << "receipt" << QStringList{"Bank Yes -500.00", "Ravi No 500.00"}
                                 << false;
        QTest::newRow("payment") << "payment" << QStringList{"Cash No 500.00", "Ravi Yes -500.00"}
                                 << false;
    }
    void noteAndPaymentSignTables() {
        QFETCH(QString, kind);
        QFETCH(QStringList, entries);
        QFETCH(bool, hasParty);
        const QString party = QStringLiteral("Ravi");
        TallyVoucher v;
        // Notes are built from their kind, and payments also from a ledger worked out from the way
        // of paying: "UPI" leads to Bank and "Cash" to Cash.
        if (kind == QLatin1String("credit") || kind == QLatin1String("debit"))
            v = TallyVoucher::returnNote(QStringLiteral("2024-04-05"),
                                         kind == QLatin1String("credit"), QStringLiteral("r"),
                                         party, Money(250));
        else
            v = TallyVoucher::paymentVoucher(
                tallyCashOrBankLedger(kind == QLatin1String("receipt") ? QStringLiteral("UPI")
                                                                       : QStringLiteral("Cash")),
                QStringLiteral("2024-04-05"), kind == QLatin1String("receipt"), QStringLiteral("n"),
                party, Money(500));
        const ReadEnvelope read = readEnvelope(TallyService::voucherEnvelope(v));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.entries, entries);
        QCOMPARE(read.counts.value(QStringLiteral("PARTYLEDGERNAME")), hasParty ? 1 : 0);
        // Neither notes nor payments list goods.
        QCOMPARE(read.counts.value(QStringLiteral("INVENTORYENTRIES.LIST")), 0);
        // The dashes of the date are taken out: 2024-04-05 becomes 20240405.
        QCOMPARE(read.firstText.value(QStringLiteral("DATE")), QStringLiteral("20240405"));
    }

    // Quantity and rate are written as they came and not rounded to two decimals, followed by the
    // unit, which is "Nos" where the line has none.
    void invoiceLinesFallBackAndKeepTheirTextForms_data() {
        QTest::addColumn<QJsonObject>("line");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("rate");
        QTest::newRow("real numbers keep a decimal")
            << fromJson(R"({"product_name": "A", "quantity": 10.0, "rate": 100.0})") << "A"
            << "10.0 Nos"
            << "100.0/Nos";
        // JSON has one kind of number, so the integer 2 reads like 2.0 and is written with its
        // decimal.
        QTest::newRow("a whole JSON number is a real number")
            << QJsonObject{{QStringLiteral("name"), QStringLiteral("B")},
                           {QStringLiteral("quantity"), 2},
                           {QStringLiteral("rate"), 2.25}}
            << "B"
            << "2.0 Nos"
            << "2.25/Nos";
        // Text is passed through: "2" gains no decimal and "99.50" keeps its last zero.
        QTest::newRow("text stays as given")
            << fromJson(R"({"name": "B", "quantity": "2", "rate": "99.50"})") << "B"
            << "2 Nos"
            << "99.50/Nos";
        // The price is used when there is no rate, and a missing quantity counts as 1.
        QTest::newRow("no quantity, price in place of rate")
            << fromJson(R"({"product_name": "C", "price": 2.5})") << "C"
            << "1 Nos"
            << "2.5/Nos";
        // An empty line is still written, with an empty name, a quantity of 1 and a rate of 0.
        QTest::newRow("neither rate nor price") << fromJson(R"({})") << ""
                                                << "1 Nos"
                                                << "0/Nos";
    }
    void invoiceLinesFallBackAndKeepTheirTextForms() {
        QFETCH(QJsonObject, line);
        QFETCH(QString, item);
        QFETCH(QString, quantity);
        QFETCH(QString, rate);
        // The invoice has its one line and nothing else, so the first text of each element belongs
        // to that line.
        const QJsonObject invoice{{QStringLiteral("items"), QJsonArray{line}}};
        const TallyVoucher v = TallyVoucher::fromInvoiceMap(invoice, true);
        QCOMPARE(v.inventoryEntries.size(), 1);
        const ReadEnvelope read = readEnvelope(TallyService::voucherEnvelope(v));
        QCOMPARE(read.firstText.value(QStringLiteral("STOCKITEMNAME")), item);
        QCOMPARE(read.firstText.value(QStringLiteral("ACTUALQTY")), quantity);
        // The invoice has a single quantity, so the actual and the billed quantity must agree.
        QCOMPARE(read.firstText.value(QStringLiteral("BILLEDQTY")), quantity);
        QCOMPARE(read.firstText.value(QStringLiteral("RATE")), rate);
        // No date: an empty DATE element, still written.
        QCOMPARE(read.counts.value(QStringLiteral("DATE")), 1);
        QCOMPARE(read.firstText.value(QStringLiteral("DATE")), QString());
    }

    // Text from a record cannot add elements, masters or vouchers.
    void recordTextCannotAddElements() {
        // A name that would close its own ledger and open a second one if it were written as it
        // stands.
        const QString evil = QStringLiteral("X</NAME></LEDGER><LEDGER ACTION=\"Delete\"><NAME>Y");
        const QJsonObject party{{QStringLiteral("name"), evil},
                                {QStringLiteral("gstin"), QStringLiteral("</PARTYGSTIN>")}};
        const ReadEnvelope ledger =
            readEnvelope(TallyService::ledgerEnvelope(TallyLedger::fromMap(party, true)));
        QVERIFY2(ledger.error.isEmpty(), qPrintable(ledger.error));
        // A second LEDGER here would mean that the name was read as markup.
        QCOMPARE(ledger.counts.value(QStringLiteral("LEDGER")), 1);
        // The name comes back whole, so it was escaped and not cut or stripped.
        QCOMPARE(ledger.firstText.value(QStringLiteral("NAME")), evil);

        const QString vchEvil = QStringLiteral(
            "1</ACTUALQTY></INVENTORYENTRIES.LIST></VOUCHER>"
            "<VOUCHER VCHTYPE=\"Payment\">");
        // Party, date, notes, item, quantity and rate all hold markup, because each of them
        // reaches the envelope as text.
        const QJsonObject invoice{
            {QStringLiteral("party_name"), evil},
            {QStringLiteral("date"), QStringLiteral("2024</DATE><VOUCHER>")},
            {QStringLiteral("notes"), vchEvil},
            {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("product_name"), evil},
                                                             {QStringLiteral("quantity"), vchEvil},
                                                             {QStringLiteral("rate"), vchEvil}}}}};
        const ReadEnvelope voucher = readEnvelope(
            TallyService::voucherEnvelope(TallyVoucher::fromInvoiceMap(invoice, true)));
        QVERIFY2(voucher.error.isEmpty(), qPrintable(voucher.error));
        QCOMPARE(voucher.counts.value(QStringLiteral("VOUCHER")), 1);
        QCOMPARE(voucher.counts.value(QStringLiteral("INVENTORYENTRIES.LIST")), 1);
        // A quantity given as text is kept as it is and still gets its unit.
        QCOMPARE(voucher.firstText.value(QStringLiteral("ACTUALQTY")),
                 vchEvil + QStringLiteral(" Nos"));
        QCOMPARE(voucher.firstText.value(QStringLiteral("DATE")),
                 QStringLiteral("2024</DATE><VOUCHER>"));
    }

    // ---- the invoice push ------------------------------------------------------

    void anInvoicePushSendsMastersThenTheVoucherWhateverTheMastersMeet() {
        // Tally refuses the ledger; the stock items and the voucher still go.
        m_tally->setHandler([](const test::TallyStandIn::Request& r) {
            // The space after the tag name matters: without it the LEDGERNAME elements inside a
            // voucher would match too.
            const bool ledger = r.text().contains(QLatin1String("<LEDGER "));
            return test::TallyStandIn::Reply{ledger ? 500 : 200, "<RESPONSE/>", false};
        });
        test::run(tally().pushInvoiceToTally(salesInvoice(), true, customerParty()));
        const QStringList bodies = m_tally->bodies();
        // One ledger, two stock items and one voucher: the refused ledger is sent once and does
        // not stop the rest.
        QCOMPARE(bodies.size(), 4);
        QCOMPARE(bodies[0],
                 TallyService::ledgerEnvelope(TallyLedger::fromMap(customerParty(), true)));
        // The stock items are made from the invoice's own lines, with the name, category and unit
        // given there.
        QVERIFY(bodies[1].contains(QLatin1String("<NAME>Steel Rod</NAME>")));
        QVERIFY(bodies[1].contains(QLatin1String("<PARENT>Metals</PARENT>")));
        QVERIFY(bodies[1].contains(QLatin1String("<BASEUNITS>Kg</BASEUNITS>")));
        QVERIFY(bodies[2].contains(QLatin1String("<NAME>Bolt &quot;M8&quot;</NAME>")));
        // The second line's category is empty, so its stock item has no parent.
        QVERIFY(!bodies[2].contains(QLatin1String("<PARENT>")));
        // The push sends the same voucher text as a direct export of this invoice.
        QCOMPARE(bodies[3], golden(QStringLiteral("voucher_sales.xml")));

        // A purchase files its party under the creditors.
        m_tally->answer(200);
        test::run(tally().pushInvoiceToTally(salesInvoice(), false, customerParty()));
        QVERIFY(m_tally->bodies()[4].contains(QLatin1String("<PARENT>Sundry Creditors</PARENT>")));
        QVERIFY(m_tally->bodies()[7].contains(QLatin1String("VCHTYPE=\"Purchase\"")));
    }

    void aRefusedVoucherFailsThePushWithItsMessage() {
        m_tally->setHandler([](const test::TallyStandIn::Request& r) {
            // The space keeps VOUCHERTYPENAME and similar names from matching, so the masters are
            // answered with 200.
            const bool voucher = r.text().contains(QLatin1String("<VOUCHER "));
            return test::TallyStandIn::Reply{voucher ? 500 : 200, "<ENVELOPE>error</ENVELOPE>",
                                             false};
        });
        // Unlike a refused master, a refused voucher reaches the caller as an exception.
        const std::optional<HttpClientError> failure =
            httpFailureOf(tally().pushInvoiceToTally(salesInvoice(), true, customerParty()));
        QVERIFY(failure.has_value());
        QCOMPARE(failure->kind(), HttpFailureKind::BadResponse);
        QCOMPARE(failure->statusCode(), 500);
        // The message is built from the status, and the text Tally sent in the body does not
        // appear in it.
        QCOMPARE(friendlyError(*failure),
                 QStringLiteral("Server error (500). Please try again shortly."));
        // The masters went first and the voucher was tried once, without a second attempt.
        QCOMPARE(m_tally->requests().size(), 4);
    }

    // ---- transport -------------------------------------------------------------

    void theTransportTellsItsFailuresApart_data() {
        // Each row names a situation that the test sets up. A status of 0 means that no reply
        // came, so there is no code to compare.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("kind");  // HttpFailureKind, or -1 for success
        QTest::addColumn<int>("status");
        QTest::newRow("200") << "200" << -1 << 200;
        QTest::newRow("204 counts as success") << "204" << -1 << 204;
        QTest::newRow("500 with an XML body") << "500" << int(HttpFailureKind::BadResponse) << 500;
        // The redirect reaches the caller as a bad response with its own code, 302.
        QTest::newRow("a redirect is not followed")
            << "302" << int(HttpFailureKind::BadResponse) << 302;
        QTest::newRow("nothing listens") << "closed" << int(HttpFailureKind::ConnectionError) << 0;
        QTest::newRow("Tally takes the request and never answers")
            << "silent" << int(HttpFailureKind::ReceiveTimeout) << 0;
        QTest::newRow("the connection is never accepted")
            << "blackhole" << int(HttpFailureKind::ConnectTimeout) << 0;
    }
    void theTransportTellsItsFailuresApart() {
        QFETCH(QString, situation);
        QFETCH(int, kind);
        QFETCH(int, status);
        // Declared out here so that the listener lives until the request has ended. Inside the
        // branch it would be gone before the post.
        std::unique_ptr<test::BlackholeListener> blackhole;
        // Shorter limits than in normal use, so the rows that wait for a timeout end soon.
        tally().setTimeoutsForTesting(1500, 1500, 0);
        if (situation == QLatin1String("closed")) {
            // Replaces the address from init with a port where nothing listens, so the connection
            // is refused and no timeout is needed.
            pointAt(test::closedPort());
        } else if (situation == QLatin1String("silent")) {
            m_tally->silence();
        } else if (situation == QLatin1String("blackhole")) {
            blackhole = std::make_unique<test::BlackholeListener>();
            // Whether a connection can be left hanging depends on the system, so the row is
            // skipped where it cannot.
            if (!blackhole->ready())
                QSKIP("this machine completes every connection; no hanging connect to observe");
            pointAt(blackhole->port());
        } else {
            // The body is the same for good and bad codes, so the status alone decides the
            // outcome.
            m_tally->answer(status, "<ENVELOPE><STATUS>0</STATUS></ENVELOPE>");
        }
        const std::optional<HttpClientError> failure =
            httpFailureOf(tally().post(QStringLiteral("<ENVELOPE/>")));
        // The rows that succeed end here, as they have no failure to look into.
        if (kind < 0) {
            QVERIFY(!failure.has_value());
            return;
        }
        QVERIFY(failure.has_value());
        QCOMPARE(int(failure->kind()), kind);
        // Without a reply the code has to be absent; a 0 in its place would not pass.
        if (status > 0)
            QCOMPARE(failure->statusCode(), status);
        else
            QVERIFY(!failure->statusCode().has_value());
    }

    void theReplyIsReadAsUtf8WhateverItsType() {
        // The first three bytes are the rupee sign in UTF-8. The byte ff cannot occur in UTF-8 and
        // becomes the replacement character, while the rest of the reply is kept.
        m_tally->answer(200, QByteArray("<R>\xe2\x82\xb9 ok \xff</R>"));
        const QString text = test::run(tally().post(QStringLiteral("<ENVELOPE/>")));
        QCOMPARE(text, QStringLiteral("<R>\u20b9 ok \ufffd</R>"));
        // A reply without a body gives an empty string and no error.
        m_tally->answer(204);
        QCOMPARE(test::run(tally().post(QStringLiteral("<ENVELOPE/>"))), QString());
    }

    // ---- connection test -------------------------------------------------------

    void theConnectionTestPassesOnlyOn200_data() {
        // Stricter than the transport: post accepts a 204 as success, but the connection test
        // wants exactly 200.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("passes");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << false;
        QTest::newRow("500") << 500 << false;
    }
    void theConnectionTestPassesOnlyOn200() {
        QFETCH(int, status);
        QFETCH(bool, passes);
        m_tally->answer(status, "<ENVELOPE/>");
        QCOMPARE(test::run(tally().testConnection()), passes);
        QCOMPARE(m_tally->requests().size(), 1);
        // The test asks Tally for its list of companies, with the same text whatever the answer
        // will be.
        QCOMPARE(m_tally->requests().first().text(), golden(QStringLiteral("company_list.xml")));
    }

    void theConnectionTestGivesUpWhenNothingAnswers() {
        // A refused connection comes back as false; the caller gets no exception to handle.
        pointAt(test::closedPort());
        QCOMPARE(test::run(tally().testConnection()), false);

        // A connection that is never accepted: the real 5 s limit, checked
        // against a bound far above it (well below the minutes the system
        // itself would wait).
        test::BlackholeListener blackhole;
        if (!blackhole.ready())
            QSKIP("this machine completes every connection; no hanging connect to observe");
        pointAt(blackhole.port());
        // Started after the refused attempt, so it measures the hanging connection alone.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(test::run(tally().testConnection()), false);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }

    // Tally takes the request and never answers: the real limit of 10 s,
    // checked against a bound far above it, so the screen shows "Failed"
    // instead of "Testing..." for ever.
    void theConnectionTestGivesUpWhenTallyNeverAnswers() {
        m_tally->silence();
        // Empty until the answer comes, which keeps "no answer yet" apart from "failed".
        std::optional<bool> answer;
        QElapsedTimer timer;
        timer.start();
        // The task is started and not waited for, and waitUntil then runs the event loop. If the
        // test hung, the check would fail after 40 s and the run would go on.
        QCoro::Task<> probe = testConnectionInto(&answer);
        QVERIFY2(test::waitUntil([&] { return answer.has_value(); }, 40000),
                 "the connection test still waits after 40 s");
        QCOMPARE(*answer, false);
        // The timeout does not lead to a second request.
        QCOMPARE(m_tally->requests().size(), 1);
        // The lower bound shows that the time limit ended the wait and not some quicker failure.
        // It lies a second under the limit to leave room for timers that are not exact.
        QVERIFY2(timer.elapsed() >= 9000, qPrintable(QString::number(timer.elapsed())));
    }
};

// Starts a QCoreApplication without a window system: the service needs an event loop but no
// widgets.
QTEST_GUILESS_MAIN(TallyServiceTest)

}  // namespace test_tally_service

#include "test_tally_service.moc"
