// Reading Tally's XML: one table of fixture snippets → the records the readers
// give, the cleaning rules, decoding of the file's bytes, and documents that
// must fail (malformed, a DOCTYPE, deep nesting, an attribute given twice or
// too many of them) or read after cleaning (forbidden character references).

#include "core/services/tally_service.h"
#include "core/services/tally_xml.h"
#include "core/utils/app_error.h"
#include "support/tally_export_sample.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_tally_xml {

namespace {

// The body is pasted in as it stands, with no escaping, so a test can pass raw references such as
// "&#4;" and join several records into one message. A fixture must therefore escape its own
// ampersands and angle brackets.
QString envelope(const QString& body) {
    return QStringLiteral("<ENVELOPE><BODY><DATA><TALLYMESSAGE>") + body +
           QStringLiteral("</TALLYMESSAGE></DATA></BODY></ENVELOPE>");
}

// The records as the JSON they are posted as.
template <typename Record>
QString compact(const QList<Record>& records) {
    // QJsonObject keeps its keys sorted, so the compact text is the same on each run and
    // oneFileGivesFourLists can compare it whole. An empty list gives "[]".
    QJsonArray a;
    for (const Record& r : records) a.append(r.toJson());
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// attrs goes directly behind the tag name, so a non-empty value must begin with a space, as in "
// NAME=\"A\"". An empty one gives a plain LEDGER tag without a name attribute.
QString ledger(const QString& attrs, const QString& inner) {
    return QStringLiteral("<LEDGER%1>%2</LEDGER>").arg(attrs, inner);
}

// The name is fixed because the item rows check only units, rates and stock. An empty inner text
// still gives an item, which oneFileGivesFourLists counts.
QString stockItem(const QString& inner) {
    return QStringLiteral("<STOCKITEM NAME=\"Item\">%1</STOCKITEM>").arg(inner);
}

// One tax head with its rate as text. The caller puts one or more of these inside GSTDETAILS.LIST,
// which is where the reader is expected to look for them.
QString taxDetail(const QString& type, const QString& value) {
    return QStringLiteral(
               "<GSTTAXDETAILS.LIST><TAXTYPE>%1</TAXTYPE><TAXVALUE>%2</TAXVALUE>"
               "</GSTTAXDETAILS.LIST>")
        .arg(type, value);
}

// With deemed left empty the ISDEEMEDPOSITIVE element is not written at all, so a reader has only
// the sign of the amount to go by. The markers are filled by number, not by place: %3, the flag,
// stands before %2, the amount.
QString entry(const QString& ledgerName, const QString& amount, const QString& deemed = {}) {
    return QStringLiteral(
               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>%1</LEDGERNAME>%3<AMOUNT>%2</AMOUNT>"
               "</ALLLEDGERENTRIES.LIST>")
        .arg(ledgerName, amount,
             deemed.isEmpty()
                 ? QString()
                 : QStringLiteral("<ISDEEMEDPOSITIVE>%1</ISDEEMEDPOSITIVE>").arg(deemed));
}

// Date and number are the same for each voucher made here, which is why expectations repeat
// 2024-04-05 and 7. An empty party still writes the PARTYLEDGERNAME element, only without text.
// Entries and further fields go in through inner, after the fixed ones.
QString voucher(const QString& type, const QString& party, const QString& inner) {
    return QStringLiteral(
               "<VOUCHER><VOUCHERTYPENAME>%1</VOUCHERTYPENAME><DATE>20240405</DATE>"
               "<PARTYLEDGERNAME>%2</PARTYLEDGERNAME><VOUCHERNUMBER>7</VOUCHERNUMBER>%3"
               "</VOUCHER>")
        .arg(type, party, inner);
}

// The records of one kind that `xml` gives, as compact JSON.
QString read(const QString& kind, const QString& xml) {
    // The kind column of snippetsGiveRecords_data picks the reader here, so the names in both
    // places must agree.
    if (kind == QLatin1String("ledgers"))
        return compact(TallyService::parseLedgersFromXml(xml));
    if (kind == QLatin1String("items"))
        return compact(TallyService::parseStockItemsFromXml(xml));
    if (kind == QLatin1String("vouchers"))
        return compact(TallyService::parseVouchersFromXml(xml));
    if (kind == QLatin1String("payments"))
        return compact(TallyService::parsePaymentsFromXml(xml));
    if (kind == QLatin1String("summary"))
        return compact(tally_xml::stockSummary(xml));
    // The "live" rows end here, as does any kind not named above, so a new kind needs its own
    // branch before this line. The type asked for is fixed to Sales, and the Purchase row relies
    // on that to get nothing back.
    return compact(tally_xml::liveVouchers(xml, QStringLiteral("Sales")));
}

// A record's selected keys as "key=value" pairs, for short expectations.
QString pick(const QString& json, const QStringList& keys) {
    // Turns the output of read into one short line: pairs are parted by a space, records by " | ".
    // The pairs follow the order of keys, not the order in the JSON, so an expectation must list
    // them in the same order as its key list.
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json.toUtf8()).array()) {
        QStringList pairs;
        const QJsonObject o = v.toObject();
        for (const QString& k : keys) {
            const QJsonValue x = o.value(k);
            // A number is written with QString::number's default of six significant digits, so
            // 1180.0 becomes "1180", while 1234567 would become "1.23457e+06"; keep fixture
            // amounts short. A key that is absent gives "key=", the same as an empty string, so
            // this form cannot tell the two apart.
            pairs << k + QLatin1Char('=') +
                         (x.isDouble() ? QString::number(x.toDouble()) : x.toString());
        }
        out << pairs.join(QLatin1Char(' '));
    }
    // No records give an empty string, which is how the rows with "" as their expectation say that
    // the snippet must be skipped.
    return out.join(QStringLiteral(" | "));
}

}  // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data, so the two must be renamed together. The class is defined in a .cpp file, hence
// the include of the moc output at the end.
class TallyXmlTest : public QObject {
    Q_OBJECT

private slots:
    void snippetsGiveRecords_data() {
        // The column names and types must match the QFETCH lines in snippetsGiveRecords, since Qt
        // looks them up by name while the test runs.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        const QStringList party{QStringLiteral("name"), QStringLiteral("type"),
                                QStringLiteral("opening_balance")};
        const QStringList product{QStringLiteral("unit"),           QStringLiteral("hsn_code"),
                                  QStringLiteral("gst_rate"),       QStringLiteral("opening_stock"),
                                  QStringLiteral("purchase_price"), QStringLiteral("sale_price")};

        QTest::newRow("debtors are customers")
            << "ledgers" << ledger(" NAME=\"A\"", "<PARENT>Sundry Debtors</PARENT>") << party
            << "name=A type=customer opening_balance=0";
        QTest::newRow("creditors are vendors")
            << "ledgers" << ledger(" NAME=\"A\"", "<PARENT>Sundry Creditors</PARENT>") << party
            << "name=A type=vendor opening_balance=0";
        // The parent holds both words and the result is vendor, so the order in which a reader
        // tests them matters: swapping the checks would make this a customer.
        QTest::newRow("payable beats receivable")
            << "ledgers" << ledger(" NAME=\"A\"", "<PARENT>Payable Receivable</PARENT>") << party
            << "name=A type=vendor opening_balance=0";
        QTest::newRow("banks are other")
            << "ledgers" << ledger(" NAME=\"A\"", "<PARENT>Bank Accounts</PARENT>") << party
            << "name=A type=other opening_balance=0";
        QTest::newRow("attribute beats child")
            << "ledgers" << ledger(" NAME=\"ABC\"", "<NAME>XYZ</NAME>") << party
            << "name=ABC type=other opening_balance=0";
        // Text from a child element is trimmed: " XYZ " is read as "XYZ". An attribute is not, as
        // forbiddenReferencesAreRemoved shows with " Primary".
        QTest::newRow("child without attribute")
            << "ledgers" << ledger("", "<NAME> XYZ </NAME>") << party
            << "name=XYZ type=other opening_balance=0";
        // An attribute that is present but empty still beats the child: the name is then empty and
        // the ledger is dropped, rather than falling back to XYZ.
        QTest::newRow("empty attribute skips")
            << "ledgers" << ledger(" NAME=\"\"", "<NAME>XYZ</NAME>") << party << "";
        // Tally signs a debit below zero: the side written gives the sign of
        // the signed form.
        QTest::newRow("opening with Dr")
            << "ledgers" << ledger(" NAME=\"A\"", "<OPENINGBALANCE>1,250.00 Dr</OPENINGBALANCE>")
            << party << "name=A type=other opening_balance=-1250";
        // The side is found in lower case too, and with blanks around the value. The thousands
        // comma goes, so " 1,250.00 cr " becomes 1250.
        QTest::newRow("opening with Cr")
            << "ledgers" << ledger(" NAME=\"A\"", "<OPENINGBALANCE> 1,250.00 cr </OPENINGBALANCE>")
            << party << "name=A type=other opening_balance=1250";
        QTest::newRow("negative opening")
            << "ledgers" << ledger(" NAME=\"A\"", "<OPENINGBALANCE>-1250.00</OPENINGBALANCE>")
            << party << "name=A type=other opening_balance=-1250";
        // A minus in brackets counts as a sign: "(-)250" is -250.
        QTest::newRow("bracketed minus")
            << "ledgers" << ledger(" NAME=\"A\"", "<OPENINGBALANCE>(-)250</OPENINGBALANCE>")
            << party << "name=A type=other opening_balance=-250";

        // The "Nos" inside the quantity does not set the unit here: without BASEUNITS the item
        // keeps the default Pcs. The stock summary further down differs and does take its unit
        // from the quantity.
        QTest::newRow("stock opening loses its sign")
            << "items" << stockItem("<OPENINGBALANCE>-25 Nos</OPENINGBALANCE>") << product
            << "unit=Pcs hsn_code= gst_rate=0 opening_stock=25 purchase_price=0 sale_price=0";
        // The two halves are added: 9 + 9 = 18.
        QTest::newRow("central and state")
            << "items"
            << stockItem("<GSTDETAILS.LIST><HSNCODE>1006</HSNCODE>" +
                         taxDetail("Central Tax", "9") + taxDetail("State Tax", "9") +
                         "</GSTDETAILS.LIST>")
            << product
            << "unit=Pcs hsn_code=1006 gst_rate=18 opening_stock=0 purchase_price=0 sale_price=0";
        // When an integrated rate is given it stands alone. Adding each head found would give 18 +
        // 9 = 27.
        QTest::newRow("integrated wins")
            << "items"
            << stockItem("<GSTDETAILS.LIST>" + taxDetail("Integrated Tax", "18") +
                         taxDetail("Central Tax", "9") + "</GSTDETAILS.LIST>")
            << product
            << "unit=Pcs hsn_code= gst_rate=18 opening_stock=0 purchase_price=0 sale_price=0";
        // The rate may also sit two lists deeper and under other element names, with blanks around
        // the number.
        QTest::newRow("state-wise rate details")
            << "items"
            << stockItem(
                   "<GSTDETAILS.LIST><STATEWISEDETAILS.LIST><RATEDETAILS.LIST>"
                   "<GSTRATEDUTYHEAD>Integrated Tax</GSTRATEDUTYHEAD><GSTRATE> 12 </GSTRATE>"
                   "</RATEDETAILS.LIST></STATEWISEDETAILS.LIST></GSTDETAILS.LIST>")
            << product
            << "unit=Pcs hsn_code= gst_rate=12 opening_stock=0 purchase_price=0 sale_price=0";
        // The part from the slash on is dropped, so "100.00/Nos" is 100. With no other price in
        // the item, the opening rate fills both the purchase and the sale price.
        QTest::newRow("rate per unit, base units")
            << "items"
            << stockItem("<BASEUNITS>Nos</BASEUNITS><OPENINGRATE>100.00/Nos</OPENINGRATE>")
            << product
            << "unit=Nos hsn_code= gst_rate=0 opening_stock=0 purchase_price=100 sale_price=100";

        // Name and figures are siblings here, not parent and child, so a reader must pair each
        // DSPSTKINFO with the DSPACCNAME before it. Rice has both figures, with a nested DSPSTKCL
        // ahead of them that must not upset the reading; Dal has a bare quantity; Lone is followed
        // by another element instead of its figures.
        const QString summary = QStringLiteral(
            "<ENVELOPE><DSPACCNAME><DSPDISPNAME>Rice</DSPDISPNAME></DSPACCNAME>"
            "<DSPSTKINFO><DSPSTKCL><X/></DSPSTKCL><DSPCLQTY>12 Nos</DSPCLQTY>"
            "<DSPCLRATE>40.00/Nos</DSPCLRATE></DSPSTKINFO>"
            "<DSPACCNAME><DSPDISPNAME>Dal</DSPDISPNAME></DSPACCNAME>"
            "<DSPSTKINFO><DSPCLQTY>12</DSPCLQTY></DSPSTKINFO>"
            "<DSPACCNAME><DSPDISPNAME>Lone</DSPDISPNAME></DSPACCNAME><OTHER/></ENVELOPE>");
        // Dal falls back to Pcs and a price of 0, because its quantity names no unit and it has no
        // rate. Lone gives no record, since a name without figures is not a stock line.
        QTest::newRow("stock summary")
            << "summary" << summary
            << QStringList{QStringLiteral("name"), QStringLiteral("unit"),
                           QStringLiteral("opening_stock"), QStringLiteral("sale_price")}
            << "name=Rice unit=Nos opening_stock=12 sale_price=40 | "
               "name=Dal unit=Pcs opening_stock=12 sale_price=0";

        const QStringList invoice{QStringLiteral("type"), QStringLiteral("date"),
                                  QStringLiteral("voucher_no"), QStringLiteral("total")};
        // The voucher has no ledger entries, so the total can come only from its item line. Its
        // amount is -100.00 and the total is 100: the sign is dropped.
        QTest::newRow("file voucher from items")
            << "vouchers"
            << voucher(
                   "Sales", "Ravi",
                   "<INVENTORYENTRIES.LIST><STOCKITEMNAME>Rice</STOCKITEMNAME>"
                   "<ACTUALQTY> -2 Nos</ACTUALQTY><RATE>50.00/Nos</RATE><AMOUNT>-100.00</AMOUNT>"
                   "</INVENTORYENTRIES.LIST>")
            << invoice << "type=Sales date=2024-04-05 voucher_no=7 total=100";
        // Without the party's ledger, the largest entry on the party's side
        // is the party's amount.
        QTest::newRow("file voucher of ledgers alone")
            << "vouchers"
            << voucher("Sales", "", entry("Ravi", "-1180", "Yes") + entry("Sales", "1000", "No"))
            << invoice << "type=Sales date=2024-04-05 voucher_no=7 total=1180";

        const QStringList live{QStringLiteral("type"), QStringLiteral("subtotal"),
                               QStringLiteral("cgst"), QStringLiteral("sgst"),
                               QStringLiteral("total")};
        // The party's entry gives the total and the other ledgers its parts: 1000 + 90 + 90 =
        // 1180.
        QTest::newRow("live sales voucher")
            << "live"
            << voucher("Sales", "Ravi",
                       entry("Ravi", "-1180.00", "Yes") + entry("Sales", "1000.00", "No") +
                           entry("CGST", "90.00", "No") + entry("SGST", "90.00", "No"))
            << live << "type=Sales subtotal=1000 cgst=90 sgst=90 total=1180";
        // The party's amount is positive although its flag says Yes, and the voucher must still
        // balance: 500 for the line plus 90 IGST is 590. IGST is not among the keys shown, so cgst
        // and sgst stay 0. The row also shows that the type "Sales GST" answers a request for
        // Sales and is recorded as "Sales".
        QTest::newRow("live sign disagreeing with its flag")
            << "live"
            << voucher("Sales GST", "Ravi",
                       "<ALLINVENTORYENTRIES.LIST><STOCKITEMNAME>Rice</STOCKITEMNAME>"
                       "<AMOUNT>500</AMOUNT></ALLINVENTORYENTRIES.LIST>" +
                           entry("Ravi", "590", "Yes") + entry("IGST", "90", "No"))
            << live << "type=Sales subtotal=500 cgst=0 sgst=0 total=590";
        QTest::newRow("live skips other types")
            << "live" << voucher("Purchase", "V", entry("V", "100", "No")) << live << "";

        const QStringList pay{QStringLiteral("type"), QStringLiteral("amount"),
                              QStringLiteral("payment_mode"), QStringLiteral("reference")};
        // The ledger's name decides the mode: one with "Bank" in it gives Bank. The amount is
        // stored without its sign, and the voucher number serves as the reference.
        QTest::newRow("receipt through a bank")
            << "payments"
            << voucher("Receipt", "Ravi", entry("Bank Current A/c", "-500") + entry("Ravi", "500"))
            << pay << "type=receipt amount=500 payment_mode=Bank reference=7";
        // A ledger that does not look like a bank gives the default, Cash. The party has no entry
        // of its own here, so the 700 is taken from the other ledger.
        QTest::newRow("receipt through another ledger")
            << "payments" << voucher("Receipt", "Ravi", entry("Suspense", "700")) << pay
            << "type=receipt amount=700 payment_mode=Cash reference=7";
        // A payment must name its party: the 100 in cash alone is not enough for a record.
        QTest::newRow("payment without party")
            << "payments" << voucher("Payment", "", entry("Cash", "100")) << pay << "";
        // When no entry has an amount other than zero, there is nothing to record and the voucher
        // is skipped.
        QTest::newRow("payment all zero")
            << "payments" << voucher("Payment", "V", entry("Cash", "0") + entry("V", "0")) << pay
            << "";
        QTest::newRow("sales are no payment")
            << "payments" << voucher("Sales", "V", entry("Cash", "10")) << pay << "";
    }

    void snippetsGiveRecords() {
        QFETCH(QString, kind);
        QFETCH(QString, xml);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        // A stock summary reply is its own envelope.
        const QString document = kind == QLatin1String("summary") ? xml : envelope(xml);
        // The whole line is compared, so a record too many, one missing or two in the wrong order
        // fails as well as a wrong value.
        QCOMPARE(pick(read(kind, document), keys), expected);
    }

    // The voucher of the issue (10 × ₹60, CGST 54 + SGST 54, party −708) in
    // each form Tally writes it: the lines in either inventory list, the tax
    // in its ledgers or only in the line's rate details; a round-off ledger
    // and a purchase, whose party stands on the other side. A file and
    // Tally's XML server give one record.
    void voucherFormsReadAlike_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QJsonObject>("expected");
        const QString all = QStringLiteral("ALLINVENTORYENTRIES.LIST");
        const QString plain = QStringLiteral("INVENTORYENTRIES.LIST");
        // Builds the complete expected record for 10 × 60 = 600. sgst takes the same value as
        // cgst, as the two are equal in each sales row. The test compares whole objects, so
        // gst_rate and round_off are added only when not zero: a key with 0 would differ from a
        // record that leaves it out.
        const auto record = [](double gstRate, double cgst, double roundOff, double total) {
            QJsonObject line{{"name", "Steel Tumbler"}, {"qty", 10}, {"rate", 60}, {"amount", 600}};
            if (gstRate > 0)
                line.insert("gst_rate", gstRate);
            QJsonObject r{{"type", "Sales"},      {"party", "Ravi Traders"},
                          {"date", "2024-04-05"}, {"voucher_no", "S-1"},
                          {"narration", ""},      {"items", QJsonArray{line}},
                          {"subtotal", 600},      {"cgst", cgst},
                          {"sgst", cgst},         {"igst", 0},
                          {"total", total}};
            if (roundOff != 0)
                r.insert("round_off", roundOff);
            return r;
        };
        // With tax ledgers the tax is in the amounts: 600 + 54 + 54 = 708, and the line carries no
        // rate.
        const QJsonObject taxed = record(0, 54, 0, 708);
        // With rates alone the record keeps cgst and sgst at 0 and puts 18 on the line instead.
        // The total is the same, as 18% of 600 is 108.
        const QJsonObject rated = record(18, 0, 0, 708);
        QTest::newRow("all inventory entries, tax ledgers")
            << test::tallySalesVoucher("S-1", all, true) << taxed;
        QTest::newRow("inventory entries, tax ledgers")
            << test::tallySalesVoucher("S-1", plain, true) << taxed;
        QTest::newRow("all inventory entries, rates alone")
            << test::tallySalesVoucher("S-1", all, false) << rated;
        QTest::newRow("inventory entries, rates alone")
            << test::tallySalesVoucher("S-1", plain, false) << rated;
        // The party pays 708 + 0.40 = 708.40, and the 0.40 is kept under its own key instead of
        // being added to the subtotal.
        QTest::newRow("a round-off ledger")
            << test::tallySalesVoucher(
                   "S-1", all, true, "-708.40",
                   "<LEDGERENTRIES.LIST><LEDGERNAME>Round Off</LEDGERNAME><ISDEEMEDPOSITIVE>No"
                   "</ISDEEMEDPOSITIVE><AMOUNT>0.40</AMOUNT></LEDGERENTRIES.LIST>")
            << record(0, 54, 0.4, 708.4);
        // No cess is kept: its ledger is read apart, never as taxable
        // value, so the server refuses the voucher in words naming it.
        QJsonObject cess = record(0, 54, 0, 720);
        // The total includes the cess, 600 + 54 + 54 + 12 = 720, while the subtotal stays 600.
        cess.insert("cess", 12);
        QTest::newRow("a cess ledger")
            << test::tallySalesVoucher(
                   "S-1", all, true, "-720.00",
                   "<LEDGERENTRIES.LIST><LEDGERNAME>Compensation Cess</LEDGERNAME>"
                   "<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>12.00</AMOUNT>"
                   "</LEDGERENTRIES.LIST>")
            << cess;
        // A discount ledger on the party's side lowers the taxable value.
        QJsonObject discounted = record(0, 49.5, 0, 649);
        // The 50 comes off before tax: 600 - 50 = 550, 9% of that is 49.5 for each half, and 550 +
        // 49.5 + 49.5 = 649.
        discounted.insert("subtotal", 550);
        discounted.insert("discount", 50);
        // The replace acts on the finished snippet and turns each "54.00" in it into "49.50", so
        // that the tax ledgers fit the lower taxable value.
        QTest::newRow("a discount ledger")
            << test::tallySalesVoucher(
                   "S-1", all, true, "-649.00",
                   "<LEDGERENTRIES.LIST><LEDGERNAME>Discount Allowed</LEDGERNAME>"
                   "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-50.00</AMOUNT>"
                   "</LEDGERENTRIES.LIST>")
                   .replace("54.00", "49.50")
            << discounted;
        // A note names its document by its reference, else by the bill its
        // party's entry is allocated against.
        QTest::newRow("a note's bill allocation")
            << voucher("Credit Note", "Ravi",
                       test::tallyEntry("Ravi", "No", "118.00",
                                        "<BILLALLOCATIONS.LIST><NAME>New 1</NAME><BILLTYPE>New "
                                        "Ref</BILLTYPE></BILLALLOCATIONS.LIST><BILLALLOCATIONS."
                                        "LIST><NAME>S-1</NAME><BILLTYPE>Agst Ref</BILLTYPE>"
                                        "</BILLALLOCATIONS.LIST>") +
                           test::tallyEntry("Sales", "Yes", "-100.00") +
                           test::tallyEntry("IGST", "Yes", "-18.00"))
            << QJsonObject{{"type", "Credit Note"},
                           {"party", "Ravi"},
                           {"date", "2024-04-05"},
                           {"voucher_no", "7"},
                           {"narration", ""},
                           {"items", QJsonArray()},
                           {"subtotal", 100},
                           {"cgst", 0},
                           {"sgst", 0},
                           {"igst", 18},
                           {"total", 118},
                           {"reference", "S-1"}};
        // A purchase credits its party and debits the purchase and the tax.
        QTest::newRow("a purchase, ledgers alone")
            << voucher("Purchase", "Mehta",
                       entry("Mehta", "1180", "No") + entry("Purchase", "-1000", "Yes") +
                           entry("Input IGST 18%", "-180", "Yes") +
                           "<PARTYGSTIN>29AABCT1332L1ZA</PARTYGSTIN>")
            << QJsonObject{
                   {"type", "Purchase"}, {"party", "Mehta"}, {"date", "2024-04-05"},
                   {"voucher_no", "7"},  {"narration", ""},  {"items", QJsonArray()},
                   {"subtotal", 1000},   {"cgst", 0},        {"sgst", 0},
                   {"igst", 180},        {"total", 1180},    {"party_gstin", "29AABCT1332L1ZA"}};
    }
    void voucherFormsReadAlike() {
        QFETCH(QString, xml);
        QFETCH(QJsonObject, expected);
        const QString document = envelope(xml);
        // The same document goes through both readers and is held against the same object, so a
        // change made to only one of them shows up here.
        const QList<TallyInvoiceRecord> file = TallyService::parseVouchersFromXml(document);
        // The count is checked first because first() must not be called on an empty list; a
        // failing QCOMPARE leaves the test function at once.
        QCOMPARE(file.size(), 1);
        QCOMPARE(file.first().toJson(), expected);
        // The live reader returns only the type it is asked for, so the type is taken from the
        // expected record. This lets the credit note and the purchase run through the same test as
        // the sales.
        const QList<TallyInvoiceRecord> live =
            tally_xml::liveVouchers(document, expected.value("type").toString());
        QCOMPARE(live.size(), 1);
        QCOMPARE(live.first().toJson(), expected);
    }

    void cleaningRules() {
        // This function takes off the comma and the "Dr" but gives the side no meaning: the result
        // is +1180. The negative sign for a debit in the opening balance rows is thus not
        // something amount() alone provides.
        QCOMPARE(tally_xml::amount(QStringLiteral("1,180.00 Dr")), 1180.0);
        QCOMPARE(tally_xml::amount(QStringLiteral("(-)250")), -250.0);
        // The second argument is the value to give when the text holds no number.
        QCOMPARE(tally_xml::amount(QStringLiteral("abc"), 7), 7.0);
        // A number with two points counts as unreadable as a whole; it is not cut down to 1.2.
        QCOMPARE(tally_xml::amount(QStringLiteral("1.2.3"), 5), 5.0);
        // Unlike amount(), quantity() drops the sign along with the unit.
        QCOMPARE(tally_xml::quantity(QStringLiteral("-25 Nos")), 25.0);
        QCOMPARE(tally_xml::dateForm(QStringLiteral("20240405")), QStringLiteral("2024-04-05"));
        // Only the eight-digit form is rewritten. Other text comes back unchanged, not as an empty
        // date.
        QCOMPARE(tally_xml::dateForm(QStringLiteral("5-Apr-2024")), QStringLiteral("5-Apr-2024"));
    }

    // One pass gives all four lists, each in document order, and the ledger
    // record keeps every key.
    void oneFileGivesFourLists() {
        // The kinds are mixed on purpose, with the second ledger behind the vouchers: a reader
        // that stopped at the end of the first run of ledgers would miss Zed.
        const QString xml = envelope(
            ledger(" NAME=\"Ravi\"",
                   "<PARENT>Sundry Debtors</PARENT><PARTYGSTIN>27AAAAA0000A1Z5</PARTYGSTIN>"
                   "<LEDGERPHONE>98</LEDGERPHONE><EMAIL>r@x.in</EMAIL>"
                   "<ADDRESS.LIST><ADDRESS>Pune</ADDRESS></ADDRESS.LIST>") +
            stockItem("") + voucher("Sales", "Ravi", entry("Ravi", "-10")) +
            voucher("Receipt", "Ravi", entry("Cash", "-10")) + ledger(" NAME=\"Zed\"", ""));
        const tally_xml::Records r = tally_xml::readAll(xml);
        QCOMPARE(r.ledgers.size(), 2);
        QCOMPARE(r.ledgers[0].name, QStringLiteral("Ravi"));
        QCOMPARE(r.ledgers[1].name, QStringLiteral("Zed"));
        // ADDRESS is no direct child: the address list is not read as one.
        QCOMPARE(compact(r.ledgers.first(1)),
                 QStringLiteral("[{\"address\":\"\",\"email\":\"r@x.in\",\"gstin\":"
                                "\"27AAAAA0000A1Z5\",\"name\":\"Ravi\",\"opening_balance\":0,"
                                "\"parent\":\"Sundry Debtors\",\"phone\":\"98\",\"type\":"
                                "\"customer\"}]"));
        QCOMPARE(r.stockItems.size(), 1);
        QCOMPARE(r.vouchers.size(), 2);  // every voucher, the receipt too
        // Only the receipt counts as a payment, while the sales voucher appears among the vouchers
        // alone.
        QCOMPARE(r.payments.size(), 1);
        QVERIFY(!r.empty());
    }

    void decodingFollowsTheBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The length is given because the text holds zero bytes, at which the constructor would
        // otherwise stop. It is 11: two for the byte order mark, eight for four characters, and
        // one stray byte that is half a character and must be dropped.
        QTest::newRow("UTF-16 LE")
            << QByteArray("\xFF\xFE<\0a\0/\0>\0\x01", 11) << QStringLiteral("<a/>");
        QTest::newRow("UTF-16 BE")
            << QByteArray("\xFE\xFF\0<\0a\0/\0>", 10) << QStringLiteral("<a/>");
        // One byte is too short to hold a byte order mark, so a check for one must look at the
        // length first.
        QTest::newRow("one byte") << QByteArray("x") << QStringLiteral("x");
        QTest::newRow("UTF-8") << QByteArray("\xE2\x82\xB9") << QString(QChar(0x20B9));
        // The byte E9 at the end starts a UTF-8 sequence that never finishes. As the bytes are not
        // valid UTF-8, they are read one character to a byte.
        QTest::newRow("Latin-1") << QByteArray("caf\xE9") << QString::fromLatin1("caf\xE9");
    }

    void decodingFollowsTheBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(tally_xml::decode(bytes), text);
    }

    // A whole file's bytes in each encoding, its declaration saying
    // whatever it says, read to the same party.
    void filesReadInEveryEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString doc = QString::fromUtf8(
            "<ENVELOPE><LEDGER NAME=\"Caf\u00e9 &#4;Ltd\"><PARENT>Sundry Debtors</PARENT>"
            "</LEDGER></ENVELOPE>");
        // The declaration says UTF-16 even in the row whose bytes are UTF-8. A reader that
        // believed it would garble that row.
        const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        // Splits each 16-bit unit into two bytes: low byte first for LE, high byte first for BE.
        // The marks FF FE and FE FF set above tell the decoder which order follows.
        for (QChar c : declared + doc) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16 LE") << le;
        QTest::newRow("UTF-16 BE") << be;
        QTest::newRow("UTF-8 declared otherwise") << (declared + doc).toUtf8();
        // In Latin-1 the é is the single byte E9, which is not valid UTF-8 before a space, so this
        // row reaches the fallback with a whole document.
        QTest::newRow("Latin-1") << (QByteArray("<?xml version='1.0' encoding='windows-1252'?>") +
                                     doc.toLatin1());
    }

    void filesReadInEveryEncoding() {
        QFETCH(QByteArray, bytes);
        const tally_xml::Records r = tally_xml::readFile(bytes);
        QCOMPARE(r.ledgers.size(), 1);
        // The name also shows that cleaning runs after decoding in each encoding: the "&#4;"
        // between the blank and "Ltd" is gone.
        QCOMPARE(r.ledgers[0].name, QString::fromUtf8("Caf\u00e9 Ltd"));
    }

    void badDocumentsFail_data() {
        // An empty why asks only for the common opening of the message, since every string
        // contains the empty one. Rows with a word in it also check that the failure has the right
        // cause.
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("why");
        QTest::newRow("unclosed") << "<a>"
                                  << "";
        QTest::newRow("doctype")
            << "<!DOCTYPE a [<!ENTITY x \"boom\">]><ENVELOPE><LEDGER NAME=\"&x;\"/></ENVELOPE>"
            << "DOCTYPE";
        QTest::newRow("undeclared entity") << "<a>&x;</a>"
                                           << "";
        // Only a reference to a forbidden character is removed. The character itself, written raw,
        // makes the document fail.
        QTest::newRow("raw control character") << QStringLiteral("<a>\x04</a>") << "";
        // The tags are never closed, so this document would fail in any case. The word "deeply"
        // proves that the depth bound stopped it, not the missing end tags.
        QTest::newRow("deep nesting")
            << QString(QStringLiteral("<a>")).repeated(tally_xml::kMaxDepth + 1) << "deeply";
        QTest::newRow("an attribute twice among few")
            << QStringLiteral("<a x=\"1\" y=\"2\" x=\"3\"/>") << "twice";
        // The count is the one manyAttributesRead reads without trouble, so the refusal comes from
        // the repeated name and not from the bound.
        QTest::newRow("an attribute twice among many")
            << QString::fromLatin1(
                   test::tallyLedgerWithAttributes(tally_xml::kMaxAttributes - 1, true))
            << "twice";
        // Two million attributes (35 MB): refused once the bound is passed, not
        // compared pair by pair.
        QTest::newRow("two million attributes")
            << QString::fromLatin1(test::tallyLedgerWithAttributes(2'000'000))
            << "too many attributes";
    }

    // An element at the bound on attributes still reads.
    void manyAttributesRead() {
        const QList<TallyPartyRecord> r = tally_xml::ledgers(
            QString::fromLatin1(test::tallyLedgerWithAttributes(tally_xml::kMaxAttributes - 1)));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].name, QStringLiteral("Wide"));
        QCOMPARE(r[0].parent, QStringLiteral("Sundry Debtors"));
    }

    void badDocumentsFail() {
        QFETCH(QString, xml);
        QFETCH(QString, why);
        try {
            tally_xml::readAll(xml);
            // Reached only when readAll accepts the document, which fails the row.
            QFAIL("no failure");
        } catch (const AppError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("The file is not valid XML")),
                     qPrintable(e.text()));
            QVERIFY2(e.text().contains(why), qPrintable(e.text()));
        }
    }

    // Tally writes "&#4;" before reserved names: such references go, and the
    // record reads; allowed references stay as they are.
    void forbiddenReferencesAreRemoved() {
        // Both spellings of the reference go, decimal and hexadecimal. "&#38;" and "&#65;" are
        // allowed, so they reach the parser and come out as "&" and "A". The blank that followed
        // "&#4;" stays in the name.
        const QString xml =
            envelope(QStringLiteral("<LEDGER NAME=\"&#4; Primary\"><PARENT>&#x4;Sundry &#38; "
                                    "Debtors&#65;</PARENT></LEDGER>"));
        const QList<TallyPartyRecord> r = tally_xml::ledgers(xml);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].name, QStringLiteral(" Primary"));
        QCOMPARE(r[0].parent, QStringLiteral("Sundry & DebtorsA"));
        // The number lies far above the last Unicode code point and does not fit in 32 bits, so it
        // must count as forbidden rather than wrap round to some allowed value. "&#;" has no
        // digits and "&#x" has no end, so neither is a reference and both are left in the text.
        QCOMPARE(tally_xml::withoutForbiddenReferences(QStringLiteral("&#99999999999;&#;&#x")),
                 QStringLiteral("&#;&#x"));
    }
};

QTEST_GUILESS_MAIN(TallyXmlTest)

}  // namespace test_tally_xml

#include "test_tally_xml.moc"
