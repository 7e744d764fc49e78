// The e-invoice workflow's rules without widgets: the ids and distance as
// sent, the pasted IRP response read into the save's body, the files made
// from the server's replies, the file names' stamp and a candidate's lines.

#include "core/models/einvoice.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_einvoice_model {

// Each slot feeds literal input to the einvoice functions and compares the whole result, so a
// changed key, space or separator in the output fails here.
class EInvoiceModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. candidateLines formats an amount through CurrencyUtils,
    // which needs the currency and locale set.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void idsAndDistanceAsSent() {
        QCOMPARE(einvoice::idsText({3, 7, 10}), QStringLiteral("3,7,10"));
        QCOMPARE(einvoice::idsText({12}), QStringLiteral("12"));
        // Distances are whole kilometres. Text that is not a whole number, "12.5" included, gives
        // 0 and is not rounded, while spaces around the digits are ignored.
        const QPair<const char*, int> distances[] = {
            {" 120 ", 120}, {"12.5", 0}, {"abc", 0}, {"", 0}, {"4000", 4000}};
        for (const auto& [typed, km] : distances)
            QCOMPARE(einvoice::distanceKm(QString::fromUtf8(typed)), km);
        const QJsonObject body = einvoice::transportBody(
            {QStringLiteral(" 120 "), QStringLiteral(" MH12AB1234 "), QString(), QString()});
        QCOMPARE(body.value("distance").toInt(), 120);
        // The distance must leave as a JSON number and not as the text "120"; isDouble is true for
        // any JSON number.
        QVERIFY(body.value("distance").isDouble());
        QCOMPARE(body.value("vehicle_no").toString(), QStringLiteral("MH12AB1234"));
        // An absent member also reads as an empty string, so this holds whether the key is left
        // out or sent empty.
        QCOMPARE(body.value("transporter_id").toString(), QString());
    }

    // What a paste puts beside `id`; typed values only when nothing is pasted.
    void readsThePastedResponse() {
        struct Case {
            const char* pasted;
            const char* body;  // the expected body as JSON; "" when refused
        };
        // The rows cover where the response may sit: in the object itself, in the first element of
        // an array, or under Data or data, either as an object or as JSON text that is parsed a
        // second time. A null Data counts as no wrapper, so the outer object is used and keeps
        // that member. The caller's id wins over a pasted one: 99 becomes 5. Valid JSON that holds
        // no object, such as 42 or [], still gives a body with the id alone, but malformed JSON or
        // a Data of plain text or a number is refused.
        const Case cases[] = {
            {"", R"({"id": 5, "irn": "typed-irn", "ack_no": "typed-ack"})"},
            {R"([{"Irn": "first"}, {"Irn": "second"}])", R"({"id": 5, "Irn": "first"})"},
            {"{\"Status\": 1, \"Data\": \"{\\\"Irn\\\": \\\"inner\\\", \\\"AckNo\\\": 11}\"}",
             R"({"id": 5, "Irn": "inner", "AckNo": 11})"},
            {R"({"data": {"Irn": "lower"}})", R"({"id": 5, "Irn": "lower"})"},
            {R"({"Data": null, "Irn": "self"})", R"({"id": 5, "Data": null, "Irn": "self"})"},
            {R"({"id": 99, "Irn": "x"})", R"({"id": 5, "Irn": "x"})"},
            {"42", R"({"id": 5})"},
            {"[]", R"({"id": 5})"},
            {"[42]", R"({"id": 5})"},
            {"{", ""},
            {"not json", ""},
            {R"({"Data": "text"})", ""},
            {R"({"Data": 7})", ""},
        };
        for (const Case& c : cases) {
            // The typed IRN has spaces around it on purpose: the first row expects it trimmed, and
            // the later rows expect no trace of it.
            const std::optional<einvoice::IrnRequest> request =
                einvoice::irnRequest(5, QString::fromUtf8(c.pasted), QStringLiteral(" typed-irn "),
                                     QStringLiteral("typed-ack"));
            if (!*c.body) {
                QVERIFY2(!request, c.pasted);
                continue;
            }
            QVERIFY2(request, c.pasted);
            // Objects are compared by members, so the order of keys in the expected text doesn't
            // matter.
            QCOMPARE(request->body, QJsonDocument::fromJson(c.body).object());
        }
    }

    // Two documents and one problem: both kept, indented two spaces, no BOM.
    void makesTheFilesFromTheReplies() {
        einvoice::JsonFile file = einvoice::readEInvoiceReply(
            R"({"success": true, "data": [{"No": "A/1", "Val": 236.5}, {"No": "A/2"}],
                "errors": ["A/3: no GSTIN"]})");
        QCOMPARE(file.problems, QStringList{QStringLiteral("A/3: no GSTIN")});
        QCOMPARE(file.documents, 2);
        QVERIFY(file.bytes);
        // The exact bytes are fixed, with no newline at the end. QJsonDocument's own indented form
        // uses four spaces and would not match.
        QCOMPARE(*file.bytes, QByteArray("[\n  {\n    \"No\": \"A/1\",\n    \"Val\": 236.5\n  },\n"
                                         "  {\n    \"No\": \"A/2\"\n  }\n]"));

        // An empty list and a missing data member both mean there is nothing to save, which is not
        // an error: bytes stays unset.
        file = einvoice::readEInvoiceReply(R"({"data": [], "errors": []})");
        QVERIFY(!file.bytes);
        QVERIFY(file.problems.isEmpty());
        file = einvoice::readEInvoiceReply(R"({"success": true})");
        QVERIFY(!file.bytes);
        // A member of the wrong type, a reply that is not an object and text that is not JSON all
        // throw, so they can't pass for an empty reply.
        for (const char* bad : {R"({"data": {}})", R"({"errors": "x"})", "[]", "nope"})
            QVERIFY_THROWS_EXCEPTION(ParseError, einvoice::readEInvoiceReply(bad));

        // This reader takes an object already parsed, not bytes. Its data is saved as it stands,
        // so an empty billLists still makes a file, and a problem beside it doesn't prevent that.
        file = einvoice::readEwayBillReply(
            QJsonDocument::fromJson(R"({"errors": ["Distance"], "data": {"billLists": []}})")
                .object());
        QCOMPARE(file.problems.size(), 1);
        QCOMPARE(*file.bytes, QByteArray("{\n  \"billLists\": []\n}"));
        file = einvoice::readEwayBillReply(QJsonDocument::fromJson(R"({"data": null})").object());
        QVERIFY(!file.bytes);
        QVERIFY_THROWS_EXCEPTION(
            ParseError,
            einvoice::readEwayBillReply(QJsonDocument::fromJson(R"({"errors": 3})").object()));
    }

    void stampsTheFileNames() {
        // Month, day, hour, minute and second each have one digit here, so a missing zero would
        // show: 9:05:03 must become 090503.
        const QDateTime at(QDate(2026, 3, 2), QTime(9, 5, 3));
        QCOMPARE(einvoice::stamp(at), QStringLiteral("20260302T090503"));
        QCOMPARE(einvoice::einvoiceFileName(at), QStringLiteral("einvoice_20260302T090503.json"));
        QCOMPARE(einvoice::ewayBillFileName(at), QStringLiteral("ewaybill_20260302T090503.json"));
    }

    void candidateLines() {
        const auto read = [](const char* json) {
            return einvoice::Candidate::fromJson(QJsonDocument::fromJson(json).object());
        };
        // The id and total come as text here and as numbers in the next candidate; both forms must
        // be read.
        const auto both = read(R"({"id": "12", "invoice_number": "INV-1", "customer": "Asha",
            "date": "2026-03-02", "total": "1180", "gstin": "27AAPFU0939F1ZV",
            "irn": "abc", "ewb_no": "341009876512"})");
        QVERIFY(both);
        QCOMPARE(both->id, 12);
        QCOMPARE(both->title(), QStringLiteral("INV-1 • Asha"));
        QCOMPARE(both->subtitle(),
                 QStringLiteral("02-03-2026 • ") + CurrencyUtils::format(1180) +
                     QStringLiteral(" • 27AAPFU0939F1ZV • IRN ✓ • EWB 341009876512"));
        // With no customer, date or GSTIN the candidate is still read. Only the end of the line is
        // checked, so how an absent date shows is left open.
        const auto neither = read(R"({"id": 3, "invoice_number": "INV-2", "total": 10})");
        QVERIFY(neither);
        QVERIFY(!neither->isB2b());
        QVERIFY(neither->subtitle().endsWith(QStringLiteral(" • B2C • No IRN")));
        // An id that is not a number, or a missing invoice number, gives no candidate at all, not
        // one with blanks.
        QVERIFY(!read(R"({"id": "x", "invoice_number": "INV-3"})"));
        QVERIFY(!read(R"({"id": 4})"));
    }
};

QTEST_GUILESS_MAIN(EInvoiceModelTest)

}  // namespace test_einvoice_model

#include "test_einvoice_model.moc"
