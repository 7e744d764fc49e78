// Recurring templates without widgets: reading the server's rows, the
// display rules, the list request's query text, line amounts and the create
// body.

#include "core/models/recurring_template.h"
#include "core/repositories/recurring_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <functional>
#include <vector>

namespace test_recurring_rules {

namespace {

// Text that is not a JSON object comes back as an empty object and raises no error, so a slip in
// one of the literals below would quietly test the defaults instead.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Price and rate are read from text, so a value such as "1.5" reaches Money without passing
// through a double. Only the fields that a draft line takes over, and a name made from the id, are
// set.
Product product(int id, const char* price, const char* gst) {
    Product p;
    p.id = id;
    p.name = QStringLiteral("P%1").arg(id);
    p.salePrice = Money::fromString(QLatin1String(price));
    p.gstRate = Money::fromString(QLatin1String(gst));
    return p;
}

}  // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has added,
// and runs the others once. Every test builds its own values, so none depends on another having
// run before it.
class RecurringRulesTest : public QObject {
    Q_OBJECT
private slots:
    // QFETCH looks the columns up by name and type at run time, so a change here needs the same
    // change in the test. "active" is an int because the row keeps the number it was sent, not
    // just yes or no.
    void rowsAreReadLeniently_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("last");  // "<none>": no Last line
        // With no keys at all a template is active, monthly and without items; its next date is a
        // dash, while its last date has no value at all.
        QTest::newRow("empty row") << QByteArray("{}") << 1 << 0 << 0.0 << "monthly"
                                   << "-"
                                   << "<none>";
        // Numbers sent as text count like numbers: "0" turns the template off and "1500.5" is read
        // with its decimals. The adjacent literals join into one JSON object.
        QTest::newRow("texts for numbers")
            << QByteArray(R"({"is_active":"0","item_count":"3","total_amount":"1500.5",)"
                          R"("frequency":"weekly","next_date":"2025-03-05",)"
                          R"("last_generated":"2025-02-26"})")
            << 0 << 3 << 1500.5 << "weekly"
            << "2025-03-05"
            << "2025-02-26";
        // A value of the wrong kind is not converted: 1.5 gives 0 items rather than 1, and "abc"
        // gives an amount of 0. A null last date counts as a missing one.
        QTest::newRow("not integers count as the defaults")
            << QByteArray(R"({"is_active":true,"item_count":1.5,"total_amount":"abc",)"
                          R"("last_generated":null})")
            << 1 << 0 << 0.0 << "monthly"
            << "-"
            << "<none>";
        // The 2 stays in isActive, yet active() is false, because only 1 means active.
        QTest::newRow("active 2 is not active")
            << QByteArray(R"({"is_active":2})") << 2 << 0 << 0.0 << "monthly"
            << "-"
            << "<none>";
    }
    void rowsAreReadLeniently() {
        QFETCH(QByteArray, json);
        QFETCH(int, active);
        QFETCH(int, items);
        QFETCH(double, amount);
        QFETCH(QString, frequency);
        QFETCH(QString, next);
        QFETCH(QString, last);
        const RecurringTemplate t = RecurringTemplate::fromJson(parse(json.constData()));
        QCOMPARE(t.isActive, active);
        QCOMPARE(t.active(), active == 1);
        QCOMPARE(t.itemCount, items);
        QCOMPARE(t.totalAmount.toDouble(), amount);
        QCOMPARE(t.frequency, frequency);
        QCOMPARE(t.nextDate, next);
        // The marker keeps a missing date apart from an empty one: a template holding an empty
        // text here would fail the comparison.
        QCOMPARE(t.lastGenerated.value_or(QStringLiteral("<none>")), last);
    }

    // The id stays a JSON value, so the text "7" and the number 7 remain different. Turning it
    // into an int on reading would break the first comparison.
    void idIsKeptAsReceived() {
        QCOMPARE(RecurringTemplate::fromJson(parse(R"({"id":"7"})")).id, QJsonValue("7"));
        QCOMPARE(RecurringTemplate::fromJson(parse(R"({"id":7})")).id, QJsonValue(7));
    }

    // A frequency outside the known ones is shown as monthly, in label and colour alike; "daily"
    // and the empty text stand for such values here. The date tile drops leading zeros, so 5 March
    // reads 5/3/2025, unlike the padded dates in the skipped runs text.
    void displayRules() {
        using namespace RecurringDisplay;
        QCOMPARE(frequencyLabel("weekly"), QStringLiteral("Weekly"));
        QCOMPARE(frequencyLabel("quarterly"), QStringLiteral("Quarterly"));
        QCOMPARE(frequencyLabel("yearly"), QStringLiteral("Yearly"));
        QCOMPARE(frequencyLabel("daily"), QStringLiteral("Monthly"));
        QCOMPARE(frequencyColor("weekly").rgba(), 0xFFFF9800u);
        QCOMPARE(frequencyColor("quarterly").rgba(), 0xFF9C27B0u);
        QCOMPARE(frequencyColor("yearly").rgba(), 0xFF009688u);
        QCOMPARE(frequencyColor("").rgba(), 0xFF1A6EFFu);
        QCOMPARE(itemCountText(1), QStringLiteral("1 item"));
        QCOMPARE(itemCountText(0), QStringLiteral("0 items"));
        QCOMPARE(itemCountText(3), QStringLiteral("3 items"));
        QCOMPARE(dateTileText(QDate(2025, 3, 5)), QStringLiteral("5/3/2025"));
    }

    // The last refused run: shown with its date while there is one; a
    // reason that is not text or is blank shows nothing.
    void failureOfTheLastRun_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QByteArray("{}") << QString();
        QTest::newRow("cleared") << QByteArray(R"({"last_error":"","last_error_date":""})")
                                 << QString();
        // A reason made of blanks hides the line even though a date came with it: the reason
        // decides, the date is only an addition.
        QTest::newRow("blank or not text")
            << QByteArray(R"({"last_error":"  ","last_error_date":"2025-03-05"})") << QString();
        QTest::newRow("a number") << QByteArray(R"({"last_error":7})") << QString();
        // The raw string needs its own delimiter, because the reason ends in a bracket followed by
        // a quote, which would close a plain raw string early.
        QTest::newRow("with its date")
            << QByteArray(R"j({"last_error":"Customer not found (id=4)",)j"
                          R"j("last_error_date":"2025-03-05"})j")
            << "Last run failed on 2025-03-05: Customer not found (id=4)";
        QTest::newRow("without a date")
            << QByteArray(R"({"last_error":"Refused"})") << "Last run failed: Refused";
    }
    // A null and an empty QString compare equal, so the rows without a failure pass for either;
    // what counts is that there is nothing to show.
    void failureOfTheLastRun() {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QCOMPARE(
            RecurringDisplay::failureText(RecurringTemplate::fromJson(parse(json.constData()))),
            text);
    }

    // The runs a long catch-up passed over: their count and the span of
    // their dates, as day/month/year; nothing while none were skipped.
    void skippedRuns_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QByteArray("{}") << QString();
        QTest::newRow("zero") << QByteArray(R"({"skipped_runs":0,"skipped_from":""})") << QString();
        // A count below zero is treated like zero and does not appear as "-3 runs".
        QTest::newRow("negative") << QByteArray(R"({"skipped_runs":-3})") << QString();
        QTest::newRow("a span")
            << QByteArray(
                   R"({"skipped_runs":12,"skipped_from":"2026-01-01","skipped_to":"2026-03-30"})")
            << QStringLiteral("12 runs skipped (01/01/2026 – 30/03/2026)");
        // Equal first and last dates shrink to one date, and a count of 1 takes the singular. The
        // count may come as text.
        QTest::newRow("count as text, one run")
            << QByteArray(
                   R"({"skipped_runs":"1","skipped_from":"2025-03-05","skipped_to":"2025-03-05"})")
            << QStringLiteral("1 run skipped (05/03/2025)");
        // Neither "soon" nor the number 7 is a date, so the brackets go as well, but the count is
        // still told.
        QTest::newRow("dates that do not read")
            << QByteArray(R"({"skipped_runs":4,"skipped_from":"soon","skipped_to":7})")
            << QStringLiteral("4 runs skipped");
        // One readable date is enough for the brackets; it stands alone, without a dash or a gap
        // for the missing one.
        QTest::newRow("only the last date")
            << QByteArray(R"({"skipped_runs":2,"skipped_from":"","skipped_to":"2025-12-01"})")
            << QStringLiteral("2 runs skipped (01/12/2025)");
    }
    void skippedRuns() {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QCOMPARE(
            RecurringDisplay::skippedText(RecurringTemplate::fromJson(parse(json.constData()))),
            text);
    }

    // The query is encoded as in a submitted form: a blank becomes a plus sign, so a typed plus
    // has to become %2B or the two could not be told apart. Page comes from the caller, while the
    // limit of 50 is set by listPath() itself.
    void listPathEncodesTheQueryAsAFormValue_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << ""
                               << "/recurring.php?action=list&page=1&limit=50&query=";
        QTest::newRow("blank") << "a b"
                               << "/recurring.php?action=list&page=1&limit=50&query=a+b";
        // An unencoded "&" or "=" would end the query value and start another parameter. The four
        // characters after the percent sign need no encoding and stay.
        QTest::newRow("reserved and kept")
            << "a&b=c+d%-._~"
            << "/recurring.php?action=list&page=1&limit=50&query=a%26b%3Dc%2Bd%25-._~";
        // Encoding works on UTF-8 bytes, not on characters: the rupee sign gives three escapes and
        // the accented letter two.
        QTest::newRow("UTF-8")
            << "₹ é"
            << "/recurring.php?action=list&page=1&limit=50&query=%E2%82%B9+%C3%A9";
    }
    void listPathEncodesTheQueryAsAFormValue() {
        QFETCH(QString, query);
        QFETCH(QString, path);
        QCOMPARE(RecurringRepository::listPath(1, query), path);
    }

    void lineAmountsAndTheEstimate() {
        RecurringDraft draft;
        // A new draft already holds one line. The reference points into the draft's list, so edits
        // show up in grandTotal(); adding a line while it is in use could move the list's elements
        // and leave it dangling.
        DocumentLine& line = draft.items.first();
        QCOMPARE(draft.grandTotal(), Money());
        line.qtyText = QStringLiteral("2");
        line.priceText = QStringLiteral("100");
        line.discountText = QStringLiteral("10");
        line.gstRate = 18;
        // Discount and GST are percentages, with the discount taken first: 2 x 100 = 200, less 10%
        // = 180, plus 18% of 180 = 32.4, which makes 212.4. Taxing the 200 would give 36 instead.
        QCOMPARE(line.gross(), Money(200));
        QCOMPARE(line.discountAmount(), Money(20));
        QCOMPARE(line.taxable(), Money(180));
        QCOMPARE(line.gstAmount(), Money::fromString(QStringLiteral("32.4")));
        QCOMPARE(draft.grandTotal(), Money::fromString(QStringLiteral("212.4")));

        // Texts that do not read: quantity 1, price and discount 0.
        line.qtyText = QString();
        line.priceText = QStringLiteral("abc");
        line.discountText = QString();
        QCOMPARE(line.qty(), Money(1));
        QCOMPARE(line.price(), Money());
        QCOMPARE(line.discount(), Money());
    }

    // Choosing a product replaces the price already typed, here 99. Choosing none does not bring
    // that price back: the line returns to a price of 0 and a rate of 18. Whole prices are written
    // with one decimal.
    void productChoiceFillsPriceAndRate() {
        DocumentLine line;
        line.priceText = QStringLiteral("99");
        RecurringDraft::choose(line, product(4, "250", "12"));
        QCOMPARE(line.priceText, QStringLiteral("250.0"));
        QCOMPARE(line.gstRate, Money(12));
        RecurringDraft::choose(line, std::nullopt);
        QCOMPARE(line.priceText, QStringLiteral("0.0"));
        QCOMPARE(line.gstRate, Money(18));
    }

    // All the values in the body are texts, flags and ids included. Title and notes lose their
    // outer blanks, an emptied quantity is sent as "1.0", and a missing end date is sent as an
    // empty text rather than left out.
    void createBodyHasEveryKey() {
        RecurringDraft draft;
        draft.title = QStringLiteral("  Cloud plan ");
        draft.customer = Customer::fromJson({{"id", 12}});
        draft.nextDate = QDate(2025, 3, 5);
        draft.notesText = QStringLiteral(" terms ");
        RecurringDraft::choose(draft.items.first(), product(4, "250", "12"));
        draft.items.first().qtyText = QString();
        DocumentLine second;
        RecurringDraft::choose(second, product(9, "1.5", "3"));
        second.qtyText = QStringLiteral("2.5");
        second.discountText = QStringLiteral("5");
        draft.items << second;

        const QJsonObject expected = parse(R"({
            "customer_id": "12", "title": "Cloud plan", "frequency": "monthly",
            "next_date": "2025-03-05", "end_date": "", "payment_mode": "Credit",
            "is_inter_state": "0", "is_inter_state_manual": "0", "notes": "terms",
            "items": [
              {"product_id": "4", "quantity": "1.0", "price": "250.0", "discount": "0.0",
               "gst_rate": "12.0"},
              {"product_id": "9", "quantity": "2.5", "price": "1.5", "discount": "5.0",
               "gst_rate": "3.0"}]})");
        // The whole objects are compared, so an extra key fails as well as a missing one; the
        // order of the keys does not matter.
        QCOMPARE(draft.createBody(), expected);

        draft.endDate = QDate(2026, 1, 31);
        draft.isInterState = true;
        draft.interStateManual = true;
        const QJsonObject body = draft.createBody();
        QCOMPARE(body.value("end_date").toString(), QStringLiteral("2026-01-31"));
        QCOMPARE(body.value("is_inter_state").toString(), QStringLiteral("1"));
        QCOMPARE(body.value("is_inter_state_manual").toString(), QStringLiteral("1"));
    }

    // What stops a save before anything is sent: a customer and a product
    // on every line, nothing else; quantities and prices go as typed.
    void saveChecks_data() {
        // The expected line is a zero-based index, so the second line is 1. It is -1 when nothing
        // is refused or when the refusal concerns the customer and no line.
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QStringList>("lines");  // "product id|qty|price"; no id: no product
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("line");
        // Negative and blank figures pass this check, since it looks at the customer and the
        // products only.
        QTest::newRow("complete") << true << QStringList{"4|-2|-5", "9||"} << QString() << -1;
        QTest::newRow("no customer")
            << false << QStringList{"4|1|1"} << QStringLiteral("Please select a customer") << -1;
        QTest::newRow("second line empty")
            << true << QStringList{"4|1|1", "|1|1"}
            << QStringLiteral("Please select products for all items") << 1;
    }
    void saveChecks() {
        QFETCH(bool, customer);
        QFETCH(QStringList, lines);
        QFETCH(QString, refusal);
        QFETCH(int, line);
        RecurringDraft draft;
        if (customer)
            draft.customer = Customer::fromJson({{"id", 12}});
        // The draft's own first line has no product, so it must go, or each row would be refused
        // because of it.
        draft.items.clear();
        for (const QString& typed : lines) {
            // Empty parts are kept: "9||" gives "9" and two empty texts. Each entry therefore
            // needs both bars for the indexes below to exist.
            const QStringList fields = typed.split(QLatin1Char('|'));
            DocumentLine l;
            if (!fields[0].isEmpty())
                RecurringDraft::choose(l, product(fields[0].toInt(), "10", "5"));
            // Set after choose(), which writes the product's price into the line and would
            // overwrite the typed one.
            l.qtyText = fields[1];
            l.priceText = fields[2];
            draft.items << l;
        }
        const std::optional<SaveCheckFailure> failure = draft.checkPartyAndProducts();
        QCOMPARE(failure ? failure->text : QString(), refusal);
        QCOMPARE(failure ? failure->line : -1, line);
    }

    // Leaving asks once anything of the template differs, its own fields too.
    void unsavedChangesCoverTheSchedule() {
        const RecurringDraft opened;
        // Each edit must set something other than the default, such as "yearly" where a new draft
        // is monthly, or the state could not differ.
        const std::vector<std::function<void(RecurringDraft&)>> edits = {
            [](RecurringDraft& d) { d.title = QStringLiteral("Plan"); },
            [](RecurringDraft& d) { d.frequency = QStringLiteral("yearly"); },
            [](RecurringDraft& d) { d.paymentMode = QStringLiteral("UPI"); },
            [](RecurringDraft& d) { d.nextDate = QDate(2030, 1, 1); },
            [](RecurringDraft& d) { d.endDate = QDate(2030, 1, 1); },
            [](RecurringDraft& d) { d.items.first().discountText = QStringLiteral("5"); },
        };
        for (const auto& edit : edits) {
            // Every edit starts from a fresh copy, so a difference can come from that one field
            // only.
            RecurringDraft changed = opened;
            edit(changed);
            QVERIFY(changed.draftState() != opened.draftState());
        }
        // The reverse case: an untouched copy has the same state. Without it, a state that
        // differed on every call would pass the loop above.
        QCOMPARE(RecurringDraft(opened).draftState(), opened.draftState());
    }
};

// The tests run under a core application without a GUI, so nothing in this class may create a
// widget.
QTEST_GUILESS_MAIN(RecurringRulesTest)

}  // namespace test_recurring_rules

#include "test_recurring_rules.moc"
