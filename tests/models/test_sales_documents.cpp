// Display rules of the quotation and order details and of the challan and
// credit note screens: statuses and their locks, line and totals texts, the
// template chooser's keys, the PDF rows, the create dialogs' checks and
// request bodies, and lenient reading of the server's replies.

#include "core/models/sales_doc_detail.h"
#include "core/models/simple_note.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>
#include <QtTest>

using QuoteRow = QPair<QString, QString>;

namespace test_sales_documents {

// The functions under test take a record and return display texts, so no window is needed. For
// quotations and orders a bool picks the kind, true for an order; for challans and credit notes it
// is a NoteKind.
class SalesDocumentsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the other slots. The currency settings are shared by the whole
    // process, and the expected texts below depend on the rupee sign and the Indian number format
    // set here.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Each kind has its own words. A quotation converts while PENDING and is locked once ACCEPTED;
    // an order converts while CONFIRMED and is locked once DELIVERED. REJECTED and CANCELLED allow
    // no conversion but set no lock.
    void statusesDecideBadgeConversionAndLocks_data() {
        QTest::addColumn<bool>("order");
        QTest::addColumn<QJsonValue>("status");  // undefined: missing
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<bool>("locked");
        // The tones are held as int so that the table column needs no metatype for the enum.
        const int amber = int(StatusTone::Warning), green = int(StatusTone::Success),
                  red = int(StatusTone::Danger), blue = int(StatusTone::Brand);
        QTest::newRow("quotation without status")
            << false << QJsonValue() << "PENDING" << amber << true << false;
        QTest::newRow("accepted quotation")
            << false << QJsonValue("ACCEPTED") << "ACCEPTED" << green << false << true;
        QTest::newRow("rejected quotation")
            << false << QJsonValue("REJECTED") << "REJECTED" << red << false << false;
        // The status is shown as received and compared exactly, so the lower-case word takes the
        // amber tone of an unknown status and does not convert.
        QTest::newRow("unknown quotation status")
            << false << QJsonValue("pending") << "pending" << amber << false << false;
        QTest::newRow("confirmed order")
            << true << QJsonValue("CONFIRMED") << "CONFIRMED" << blue << true << false;
        QTest::newRow("delivered order")
            << true << QJsonValue("DELIVERED") << "DELIVERED" << green << false << true;
        QTest::newRow("cancelled order")
            << true << QJsonValue("CANCELLED") << "CANCELLED" << red << false << false;
        // ACCEPTED means something only for a quotation. For an order it is an unknown word:
        // amber, with no conversion and no lock.
        QTest::newRow("order marked accepted is no quotation")
            << true << QJsonValue("ACCEPTED") << "ACCEPTED" << amber << false << false;
    }
    void statusesDecideBadgeConversionAndLocks() {
        QFETCH(bool, order);
        QFETCH(QJsonValue, status);
        QFETCH(QString, shown);
        QFETCH(int, tone);
        QFETCH(bool, converts);
        QFETCH(bool, locked);
        QJsonObject record{{"id", 1}};
        // A default-made QJsonValue is null, so this test picks the row without a status and
        // leaves the key out of the record.
        if (!status.isNull())
            record.insert("status", status);
        // The status is taken from the record that was read and not from the table, so the default
        // for a missing one also passes through the three rules below.
        const QString s = SalesDoc::fromJson(record, order).status;
        QCOMPARE(s, shown);
        QCOMPARE(int(sales_doc_detail::statusTone(order, s)), tone);
        QCOMPARE(sales_doc_detail::canConvert(order, s), converts);
        QCOMPARE(sales_doc_detail::isLocked(order, s), locked);
    }

    // Quantity and price are shown without decimals when whole and with two decimals otherwise, so
    // 1.5 becomes 1.50 and 99.9 becomes 99.90. The tax rate does not follow this rule and keeps
    // the digits it has.
    void lineTextsByTheQuantityRule_data() {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("whole numbers")
            << QJsonObject{{"quantity", 2}, {"unit", "Pcs"}, {"price", "150"}, {"gst_rate", 18}}
            << "2 Pcs × ₹150  GST: 18%";
        QTest::newRow("fractions take two decimals")
            << QJsonObject{{"quantity", "1.5"}, {"unit", "Kg"}, {"price", 99.9}, {"gst_rate", "5"}}
            << "1.50 Kg × ₹99.90  GST: 5%";
        // The place of the missing unit stays empty between its two spaces, hence the double space
        // after the 3. The unreadable price and the missing rate both show as 0.
        QTest::newRow("missing unit and rate, unreadable price")
            << QJsonObject{{"quantity", 3}, {"price", "abc"}} << "3  × ₹0  GST: 0%";
        QTest::newRow("rate as received")
            << QJsonObject{{"quantity", 1}, {"price", 10}, {"gst_rate", 0.25}}
            << "1  × ₹10  GST: 0.25%";
    }
    void lineTextsByTheQuantityRule() {
        QFETCH(QJsonObject, item);
        QFETCH(QString, subtitle);
        QCOMPARE(sales_doc_detail::itemSubtitle(SalesDocLine::fromJson(item)), subtitle);
    }

    void totalsRowsFollowGstTypeAndRoundOff_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("rows");
        // The base record holds CGST, SGST and IGST at once, so the rows that appear depend on the
        // inter-state flag alone and not on which amounts are present.
        const QJsonObject base{
            {"subtotal", 100}, {"cgst", "9"}, {"sgst", 9}, {"igst", 18}, {"total", 118}};
        QJsonObject inter = base;
        inter.insert("is_inter_state", "1");
        QJsonObject rounded = base;
        rounded.insert("round_off", -0.4);
        rounded.insert("is_inter_state", 1);  // the number 1 reads as "1" too
        QJsonObject zero = base;
        // Zero sent as text must still count as no round-off, so its row is left out.
        zero.insert("round_off", "0.00");
        // For these documents "yes" does not mean between states: the result is the CGST and SGST
        // pair. Invoice reads the same word as true.
        zero.insert("is_inter_state", "yes");
        QTest::newRow("within the state, no round-off")
            << zero
            << QStringList{"Subtotal|₹100.00", "CGST|₹9.00", "SGST|₹9.00", "Grand Total|₹118.00"};
        QTest::newRow("between states")
            << inter << QStringList{"Subtotal|₹100.00", "IGST|₹18.00", "Grand Total|₹118.00"};
        // The minus sign goes in front of the currency sign and the amount follows without its own
        // sign: -0.4 gives "- ₹0.40". The grand total stays at the 118 that was sent, because the
        // rows show the received figures and do not add them up.
        QTest::newRow("negative round-off")
            << rounded
            << QStringList{"Subtotal|₹100.00", "IGST|₹18.00", "Round Off|- ₹0.40",
                           "Grand Total|₹118.00"};
        // An empty record still gives its full set of rows, with zeros, so the totals block does
        // not vanish.
        QTest::newRow("nothing sent")
            << QJsonObject{}
            << QStringList{"Subtotal|₹0.00", "CGST|₹0.00", "SGST|₹0.00", "Grand Total|₹0.00"};
    }
    void totalsRowsFollowGstTypeAndRoundOff() {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, rows);
        const SalesDoc doc = SalesDoc::fromJson(record, false);
        QStringList got;
        // Joining label and value lets a single list comparison check the texts, the number of
        // rows and their order.
        for (const auto& r : sales_doc_detail::totals(doc)) got << r.label + "|" + r.value;
        QCOMPARE(got, rows);
        // The grand total must be the last row and carry the flag that marks it.
        QVERIFY(sales_doc_detail::totals(doc).last().grand);
    }

    // A key is matched exactly, and one that is unknown, empty or not offered in the chooser gives
    // the classic layout. A stored setting with such a value therefore still yields a usable
    // template.
    void templateKeysFallBackToClassic_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("layout");
        QTest::newRow("violet") << "violet" << int(InvoiceTemplate::violet);
        QTest::newRow("compact") << "compact" << int(InvoiceTemplate::compact);
        QTest::newRow("tally is not offered") << "tally" << int(InvoiceTemplate::classic);
        QTest::newRow("gstPro is not offered") << "gstPro" << int(InvoiceTemplate::classic);
        QTest::newRow("other capitals") << "Modern" << int(InvoiceTemplate::classic);
        QTest::newRow("unset") << "" << int(InvoiceTemplate::classic);
    }
    void templateKeysFallBackToClassic() {
        QFETCH(QString, key);
        QFETCH(int, layout);
        QCOMPARE(int(sales_doc_detail::templateFromKey(key)), layout);
        // The number of choices is fixed here, so adding a template to the chooser means changing
        // this count and giving its key a row in the table above.
        QCOMPARE(sales_doc_detail::templateChoices().size(), 6);
    }

    void titlesNamesAndQuestionsByKind() {
        // The same record is read as both kinds below. As an order its proforma flag and quotation
        // number must have no effect.
        const QJsonObject proforma{{"is_proforma", "1"}, {"quotation_number", "PRO-0001"}};
        // The two helpers differ only in the kind they pass to fromJson, which keeps the bare bool
        // out of the checks.
        const auto quote = [](const QJsonObject& record) {
            return SalesDoc::fromJson(record, false);
        };
        const auto order = [](const QJsonObject& record) {
            return SalesDoc::fromJson(record, true);
        };
        QCOMPARE(sales_doc_detail::title(false, quote(proforma)),
                 QStringLiteral("Proforma Detail"));
        QCOMPARE(sales_doc_detail::title(false, quote({{"is_proforma", 0}})),
                 QStringLiteral("Quotation Detail"));
        // A title is also needed when there is no document yet, and it is then the plain one for
        // the kind.
        QCOMPARE(sales_doc_detail::title(false, std::nullopt), QStringLiteral("Quotation Detail"));
        QCOMPARE(sales_doc_detail::title(true, order(proforma)), QStringLiteral("Order Detail"));
        QCOMPARE(sales_doc_detail::documentName(quote(proforma)), QStringLiteral("PRO-0001"));
        // The record has a quotation number but no order number, so the order falls back to the
        // general name.
        QCOMPARE(sales_doc_detail::documentName(order(proforma)), QStringLiteral("Sales Order"));
        QCOMPARE(sales_doc_detail::documentName(quote({})), QStringLiteral("Quotation"));
        QCOMPARE(sales_doc_detail::deleteQuestion(order({{"order_number", "SO-0004"}})),
                 QStringLiteral("Delete order SO-0004? This cannot be undone."));
        // party_name stands in when customer_name is missing; the next check shows that
        // customer_name wins when both are there.
        QCOMPARE(quote({{"party_name", "Asha"}}).customerName, QStringLiteral("Asha"));
        QCOMPARE(quote({{"customer_name", "Ravi"}, {"party_name", "Asha"}}).customerName,
                 QStringLiteral("Ravi"));
    }

    void repliesAreReadLeniently() {
        // The document part is unusable, yet the reply is still read: the document gets defaults
        // and no id. The items sit beside the document in the reply, so they are read on their
        // own. The bare 1 is dropped and the object kept, though it has no known key.
        const SalesDoc d = SalesDoc::fromReply(
            {{"quotation", "not an object"}, {"items", QJsonArray{1, QJsonObject{{"a", 1}}}}},
            false);
        QVERIFY(!d.id);
        QVERIFY(d.number.isEmpty());
        QCOMPARE(d.status, QStringLiteral("PENDING"));
        QCOMPARE(d.items.size(), 1);

        const ConversionReply text =
            ConversionReply::fromJson({{"success", true}, {"invoice", QJsonObject{{"id", "17"}}}});
        QVERIFY(text.success);
        // The id came as the text "17" and is read as an integer.
        QCOMPARE(text.invoiceId.value_or(-1), qint64(17));
        // An id that is no integer leaves the invoice object as the argument.
        const ConversionReply odd = ConversionReply::fromJson(
            {{"success", true}, {"invoice", QJsonObject{{"id", "INV-7"}}}});
        // "INV-7" gives no id, but the invoice object stays available, so code that opens the new
        // invoice needs a way for each of the two cases.
        QVERIFY(!odd.invoiceId);
        QVERIFY(odd.invoice);
        const ConversionReply refused =
            ConversionReply::fromJson({{"success", "true"}, {"message", "No"}});
        // Only the JSON boolean counts as success. The text "true" is read as a refusal, and the
        // message is kept for display.
        QVERIFY(!refused.success);
        QCOMPARE(refused.message, QStringLiteral("No"));

        // The name of the number key is passed in because the kinds use different keys. A write
        // that was queued succeeds without a number, so an empty one is no sign of failure.
        const NoteWriteReply queued = NoteWriteReply::fromJson(
            {{"success", true}, {"queued", true}, {"message", "Saved offline."}}, "challan_number");
        QVERIFY(queued.success);
        QVERIFY(queued.number.isEmpty());
        const QList<NoteCustomer> customers = noteCustomers(
            {{"data", QJsonArray{QJsonObject{{"id", 4}, {"name", "Asha"}}, "x", QJsonObject{}}}});
        // The text "x" is dropped because it is no object, while the empty object stays as a
        // customer with an empty name. That leaves two out of three.
        QCOMPARE(customers.size(), 2);
        QCOMPARE(customers[0].name, QStringLiteral("Asha"));
        QVERIFY(customers[1].name.isEmpty());
    }

    void noteListTexts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("trailing");  // status or whole-unit amount
        QTest::addColumn<bool>("canMark");
        // Enum values are kept as int in the table and turned back into NoteKind in the test slot.
        const int challan = int(NoteKind::Challan), note = int(NoteKind::CreditNote);
        // An empty reference adds nothing to the subtitle. The missing status reads as PENDING,
        // which is also what allows the challan to be marked.
        QTest::newRow("challan without status or ref")
            << challan
            << QJsonObject{{"challan_number", "DC-1"}, {"date", "2025-03-05"}, {"invoice_ref", ""}}
            << "DC-1 • 2025-03-05"
            << "PENDING" << true;
        // The status is shown as received, and marking needs PENDING in capitals, so this row
        // cannot be marked.
        QTest::newRow("challan with ref, lower-case status")
            << challan
            << QJsonObject{{"challan_number", "DC-2"},
                           {"date", "2025-03-06"},
                           {"invoice_ref", "INV-9"},
                           {"status", "pending"}}
            << "DC-2 • 2025-03-06 • Ref: INV-9"
            << "pending" << false;
        // Number and date are both missing, but the separator between them stays.
        QTest::newRow("delivered challan")
            << challan << QJsonObject{{"status", "DELIVERED"}} << " • "
            << "DELIVERED" << false;
        // The list shows whole units: 1500.75 is rounded to 1,501. A credit note cannot be marked.
        QTest::newRow("note without reason")
            << note
            << QJsonObject{{"credit_number", "CN-1"}, {"date", "2025-01-02"}, {"amount", "1500.75"}}
            << "CN-1 • 2025-01-02"
            << "₹1,501" << false;
        // The reason goes on a second line, and an amount that is no number shows as zero.
        QTest::newRow("note with reason, amount not a number")
            << note
            << QJsonObject{{"credit_number", "CN-2"},
                           {"date", "2025-01-03"},
                           {"reason", "Damaged"},
                           {"amount", "n/a"}}
            << "CN-2 • 2025-01-03\nDamaged"
            << "₹0" << false;
    }
    void noteListTexts() {
        QFETCH(int, kind);
        QFETCH(QJsonObject, row);
        QFETCH(QString, subtitle);
        QFETCH(QString, trailing);
        QFETCH(bool, canMark);
        // The texts are read through the list model with its roles, the way a view gets them. The
        // model is built for one kind, and the record is read with the same kind, because the two
        // kinds use different keys.
        NoteListModel model{NoteKind(kind)};
        model.setFirstPage(
            PaginatedResult<SimpleNote>{{SimpleNote::fromJson(NoteKind(kind), row)}, 1, 1, 50});
        const QModelIndex i = model.index(0);
        QCOMPARE(i.data(NoteListModel::SubtitleRole).toString(), subtitle);
        // A challan shows its status at the end of the row and a credit note its amount, so the
        // role to ask for depends on the kind.
        QCOMPARE(i.data(kind == int(NoteKind::Challan) ? NoteListModel::StatusRole
                                                       : NoteListModel::AmountRole)
                     .toString(),
                 trailing);
        QCOMPARE(i.data(NoteListModel::CanMarkRole).toBool(), canMark);
    }

    // The PDF and the detail view differ in what they leave out. The PDF has a status row for a
    // challan, and amount and reason rows for a credit note, even when the values are missing. The
    // detail view lists only the fields that are filled in, and it shortens the reference label.
    void notePdfRowsAndDetailLines_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("pdf");
        QTest::addColumn<QStringList>("lines");
        const int challan = int(NoteKind::Challan), note = int(NoteKind::CreditNote);
        QTest::newRow("bare challan") << challan << QJsonObject{{"notes", ""}}
                                      << QStringList{"Status|PENDING"} << QStringList{};
        QTest::newRow("full challan")
            << challan
            << QJsonObject{{"status", "DELIVERED"}, {"invoice_ref", "SO-1"}, {"notes", "2 boxes"}}
            << QStringList{"Status|DELIVERED", "Invoice Reference|SO-1", "Notes|2 boxes"}
            << QStringList{"Invoice Ref|SO-1", "Notes|2 boxes"};
        // A reference of null is treated like a missing one, while the empty reason still gets its
        // PDF row.
        QTest::newRow("note without reason or amount")
            << note << QJsonObject{{"invoice_ref", QJsonValue()}}
            << QStringList{"Amount|₹0.00", "Reason|"} << QStringList{};
        // The PDF shows the exact amount with two decimals, unlike the rounded one in the list.
        QTest::newRow("full note")
            << note << QJsonObject{{"amount", 250.5}, {"invoice_ref", "INV-3"}, {"reason", "Late"}}
            << QStringList{"Amount|₹250.50", "Invoice Reference|INV-3", "Reason|Late"}
            << QStringList{"Invoice Ref|INV-3", "Reason|Late"};
    }
    void notePdfRowsAndDetailLines() {
        QFETCH(int, kind);
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, pdf);
        QFETCH(QStringList, lines);
        const SimpleNote note = SimpleNote::fromJson(NoteKind(kind), row);
        QStringList got;
        for (const auto& [l, v] : simple_note::pdfRows(NoteKind(kind), note)) got << l + "|" + v;
        QCOMPARE(got, pdf);
        got.clear();
        for (const auto& [l, v] : simple_note::detailLines(NoteKind(kind), note))
            got << l + "|" + v;
        QCOMPARE(got, lines);
        // These rows carry no document number, and the name is then the one for the kind.
        QCOMPARE(simple_note::documentName(NoteKind(kind), note),
                 NoteKind(kind) == NoteKind::Challan ? QStringLiteral("Delivery Challan")
                                                     : QStringLiteral("Credit Note"));
    }

    void createDialogsCheckAndBuildTheirRequests() {
        NoteDraft d;
        d.date = QDate(2025, 3, 5);
        // The spaces and the line break around these texts show further down which request trims
        // its input and which does not.
        d.reference = "  INV-9 ";
        d.notes = " two boxes\n";
        d.amount = " 1500.75 ";
        d.reason = "";
        // The draft has a date but no customer, which is enough to stop a challan. The result is
        // the message to show, or nothing when the draft may be sent.
        QCOMPARE(simple_note::missingFields(NoteKind::Challan, d).value_or(QString()),
                 QStringLiteral("Select a customer"));
        d.customer = NoteCustomer{"7", "Asha"};
        QVERIFY(!simple_note::missingFields(NoteKind::Challan, d));
        // The customer, date and amount are filled in here, so the empty reason alone blocks the
        // credit note. The challan check just above passes with the same draft because it does not
        // ask for a reason.
        QCOMPARE(simple_note::missingFields(NoteKind::CreditNote, d).value_or(QString()),
                 QStringLiteral("Fill all required fields"));
        d.reason = "  ";  // spaces count as a reason
        QVERIFY(!simple_note::missingFields(NoteKind::CreditNote, d));

        // The challan request trims the reference and the notes. It holds no amount or reason,
        // although the draft has both, since whole objects are compared.
        QVERIFY(simple_note::createBody(NoteKind::Challan, d) ==
                (QJsonObject{{"customer_id", "7"},
                             {"date", "2025-03-05"},
                             {"invoice_ref", "INV-9"},
                             {"notes", "two boxes"}}));
        // The credit note request sends the texts just as typed, spaces included, and the amount
        // stays a text. The notes of the draft are left out.
        QVERIFY(simple_note::createBody(NoteKind::CreditNote, d) ==
                (QJsonObject{{"customer_id", "7"},
                             {"date", "2025-03-05"},
                             {"amount", " 1500.75 "},
                             {"reason", "  "},
                             {"invoice_ref", "  INV-9 "}}));
        // The date box shows day, month and year without leading zeros, while the requests above
        // carry the same date as 2025-03-05.
        QCOMPARE(simple_note::dateBoxText(QDate(2025, 3, 5)), QStringLiteral("5/3/2025"));
        QCOMPARE(simple_note::createdMessage(NoteKind::Challan, "C-1"),
                 QStringLiteral("Challan C-1 created"));
        QCOMPARE(simple_note::createdMessage(NoteKind::CreditNote, "CN-0002"),
                 QStringLiteral("Credit Note CN-0002 created"));
    }
};

QTEST_GUILESS_MAIN(SalesDocumentsTest)

}  // namespace test_sales_documents

#include "test_sales_documents.moc"
