#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace test {

// A small Tally export as Tally writes one (the "&#4;" before a reserved
// group name included): two parties and a bank ledger, one stock item, a
// sales voucher with a line, a sales order and a receipt.
inline QString tallyExportSample() {
    return QStringLiteral(R"XML(<ENVELOPE>
 <HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>
 <BODY><IMPORTDATA><REQUESTDATA>
  <TALLYMESSAGE xmlns:UDF="TallyUDF">
   <LEDGER NAME="Ravi Traders" RESERVEDNAME="">
    <PARENT>Sundry Debtors</PARENT>
    <PARTYGSTIN>27AAPFR1234K1Z5</PARTYGSTIN>
    <LEDGERPHONE>9820012345</LEDGERPHONE>
    <OPENINGBALANCE>-1250.00</OPENINGBALANCE>
   </LEDGER>
  </TALLYMESSAGE>
  <TALLYMESSAGE xmlns:UDF="TallyUDF">
   <LEDGER NAME="Sharma Supplies"><PARENT>Sundry Creditors</PARENT>
    <OPENINGBALANCE>5000.00</OPENINGBALANCE></LEDGER>
  </TALLYMESSAGE>
  <TALLYMESSAGE xmlns:UDF="TallyUDF">
   <LEDGER NAME="HDFC Bank"><PARENT>&#4; Bank Accounts</PARENT></LEDGER>
  </TALLYMESSAGE>
  <TALLYMESSAGE xmlns:UDF="TallyUDF">
   <STOCKITEM NAME="Basmati Rice 5kg">
    <PARENT>Grains</PARENT><BASEUNITS>Bag</BASEUNITS>
    <GSTDETAILS.LIST><HSNCODE>1006</HSNCODE>
     <GSTTAXDETAILS.LIST><TAXTYPE>Central Tax</TAXTYPE><TAXVALUE>2.5</TAXVALUE></GSTTAXDETAILS.LIST>
     <GSTTAXDETAILS.LIST><TAXTYPE>State Tax</TAXTYPE><TAXVALUE>2.5</TAXVALUE></GSTTAXDETAILS.LIST>
    </GSTDETAILS.LIST>
    <OPENINGBALANCE>40 Bag</OPENINGBALANCE><OPENINGRATE>480.00/Bag</OPENINGRATE>
   </STOCKITEM>
  </TALLYMESSAGE>
  <TALLYMESSAGE xmlns:UDF="TallyUDF">
   <VOUCHER VCHTYPE="Sales">
    <DATE>20240405</DATE><VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>
    <VOUCHERNUMBER>S-101</VOUCHERNUMBER><PARTYLEDGERNAME>Ravi Traders</PARTYLEDGERNAME>
    <NARRATION>Rice for April</NARRATION>
    <INVENTORYENTRIES.LIST><STOCKITEMNAME>Basmati Rice 5kg</STOCKITEMNAME>
     <RATE>525.00/Bag</RATE><ACTUALQTY> 4 Bag</ACTUALQTY><AMOUNT>2100.00</AMOUNT>
    </INVENTORYENTRIES.LIST>
   </VOUCHER>
  </TALLYMESSAGE>
  <TALLYMESSAGE xmlns:UDF="TallyUDF">
   <VOUCHER><DATE>20240406</DATE><VOUCHERTYPENAME>Sales Order</VOUCHERTYPENAME>
    <VOUCHERNUMBER>SO-7</VOUCHERNUMBER><PARTYLEDGERNAME>Ravi Traders</PARTYLEDGERNAME>
    <ALLLEDGERENTRIES.LIST><LEDGERNAME>Ravi Traders</LEDGERNAME><AMOUNT>900.00</AMOUNT></ALLLEDGERENTRIES.LIST>
   </VOUCHER>
  </TALLYMESSAGE>
  <TALLYMESSAGE xmlns:UDF="TallyUDF">
   <VOUCHER><DATE>20240410</DATE><VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME>
    <VOUCHERNUMBER>R-12</VOUCHERNUMBER><PARTYLEDGERNAME>Ravi Traders</PARTYLEDGERNAME>
    <ALLLEDGERENTRIES.LIST><LEDGERNAME>Ravi Traders</LEDGERNAME><AMOUNT>1000.00</AMOUNT></ALLLEDGERENTRIES.LIST>
    <ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><AMOUNT>-1000.00</AMOUNT></ALLLEDGERENTRIES.LIST>
   </VOUCHER>
  </TALLYMESSAGE>
 </REQUESTDATA></IMPORTDATA></BODY>
</ENVELOPE>
)XML");
}

// A Sales voucher as Tally exports it: 10 × ₹60 of a stock item to Ravi
// Traders (party ledger −708, or `partyAmount`), its line in
// `inventoryList` (ALLINVENTORYENTRIES.LIST, the usual form, or
// INVENTORYENTRIES.LIST), with the CGST and SGST ledgers of ₹54 each when
// `taxLedgers`, else with the line's rate details alone (CGST 9, SGST/UTGST
// 9, IGST 18, as Tally lists every head). `extra` goes in as it is.
inline QString tallySalesVoucher(const QString& number, const QString& inventoryList,
                                 bool taxLedgers, const QString& partyAmount = "-708.00",
                                 const QString& extra = QString()) {
    const auto ledger = [](const QString& name, const QString& deemed, const QString& amount) {
        return QStringLiteral(
                   "<LEDGERENTRIES.LIST><LEDGERNAME>%1</LEDGERNAME><ISDEEMEDPOSITIVE>%2"
                   "</ISDEEMEDPOSITIVE><AMOUNT>%3</AMOUNT></LEDGERENTRIES.LIST>")
            .arg(name, deemed, amount);
    };
    const auto rate = [](const QString& head, const QString& value) {
        return QStringLiteral(
                   "<RATEDETAILS.LIST><GSTRATEDUTYHEAD>%1</GSTRATEDUTYHEAD><GSTRATE> %2</GSTRATE>"
                   "</RATEDETAILS.LIST>")
            .arg(head, value);
    };
    QString xml = QStringLiteral(
                      "<VOUCHER VCHTYPE=\"Sales\" ACTION=\"Create\"><DATE>20240405</DATE>"
                      "<VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>%1</VOUCHERNUMBER>"
                      "<PARTYLEDGERNAME>Ravi Traders</PARTYLEDGERNAME>")
                      .arg(number) +
                  ledger(QStringLiteral("Ravi Traders"), QStringLiteral("Yes"), partyAmount);
    if (taxLedgers)
        xml += ledger(QStringLiteral("CGST"), QStringLiteral("No"), QStringLiteral("54.00")) +
               ledger(QStringLiteral("SGST"), QStringLiteral("No"), QStringLiteral("54.00"));
    xml += QStringLiteral(
               "<%1><STOCKITEMNAME>Steel Tumbler</STOCKITEMNAME>"
               "<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><RATE>60.00/Nos</RATE>"
               "<AMOUNT>600.00</AMOUNT><ACTUALQTY> 10 Nos</ACTUALQTY>"
               "<BILLEDQTY> 10 Nos</BILLEDQTY><ACCOUNTINGALLOCATIONS.LIST>"
               "<LEDGERNAME>Sales</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>"
               "<AMOUNT>600.00</AMOUNT></ACCOUNTINGALLOCATIONS.LIST>")
               .arg(inventoryList);
    if (!taxLedgers)
        xml += rate(QStringLiteral("CGST"), QStringLiteral("9")) +
               rate(QStringLiteral("SGST/UTGST"), QStringLiteral("9")) +
               rate(QStringLiteral("IGST"), QStringLiteral("18")) +
               rate(QStringLiteral("Cess"), QStringLiteral("0"));
    return xml + QStringLiteral("</%1>").arg(inventoryList) + extra + QStringLiteral("</VOUCHER>");
}

// A voucher as Tally exports one: its type, number, date (eight digits)
// and party, then `entries` (tallyEntry, tallyItem) and anything else as it is.
inline QString tallyVoucher(const QString& type, const QString& number, const QString& date,
                            const QString& party, const QString& entries) {
    return QStringLiteral(
               "<VOUCHER VCHTYPE=\"%1\" ACTION=\"Create\"><DATE>%3</DATE>"
               "<VOUCHERTYPENAME>%1</VOUCHERTYPENAME><VOUCHERNUMBER>%2</VOUCHERNUMBER>"
               "<PARTYLEDGERNAME>%4</PARTYLEDGERNAME>%5</VOUCHER>")
        .arg(type, number, date, party, entries);
}

// A ledger entry: Tally flags a debit "Yes" and writes it below zero.
// `inner` goes inside it as it is (its bill allocations).
inline QString tallyEntry(const QString& ledger, const QString& deemed, const QString& amount,
                          const QString& inner = QString()) {
    return QStringLiteral(
               "<LEDGERENTRIES.LIST><LEDGERNAME>%1</LEDGERNAME><ISDEEMEDPOSITIVE>%2"
               "</ISDEEMEDPOSITIVE><AMOUNT>%3</AMOUNT>%4</LEDGERENTRIES.LIST>")
        .arg(ledger, deemed, amount, inner);
}

// A goods line: `qty` units of the stock item at `rate`, `amount` signed as
// its flag says.
inline QString tallyItem(const QString& name, const QString& qty, const QString& rate,
                         const QString& deemed, const QString& amount) {
    return QStringLiteral(
               "<ALLINVENTORYENTRIES.LIST><STOCKITEMNAME>%1</STOCKITEMNAME><ISDEEMEDPOSITIVE>%4"
               "</ISDEEMEDPOSITIVE><RATE>%3/Nos</RATE><AMOUNT>%5</AMOUNT><ACTUALQTY> %2 Nos"
               "</ACTUALQTY></ALLINVENTORYENTRIES.LIST>")
        .arg(name, qty, rate, deemed, amount);
}

// An export file of `body` (ledgers, vouchers), each in its message.
inline QString tallyExport(const QStringList& body) {
    QString xml = QStringLiteral("<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA>");
    for (const QString& b : body)
        xml += QStringLiteral("<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">") + b +
               QStringLiteral("</TALLYMESSAGE>");
    return xml + QStringLiteral("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>");
}

// An export whose one party carries `count` attributes besides its name
// (A0="0", A1="1", …); with `repeatFirst` the last one is A0 again.
inline QByteArray tallyLedgerWithAttributes(qsizetype count, bool repeatFirst = false) {
    QByteArray out = "<ENVELOPE><TALLYMESSAGE><LEDGER NAME=\"Wide\"";
    out.reserve(count * 18 + 128);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(repeatFirst && i == count - 1 ? 0 : i);
        out += " A" + n + "=\"" + n + "\"";
    }
    return out + "><PARENT>Sundry Debtors</PARENT></LEDGER></TALLYMESSAGE></ENVELOPE>";
}

}  // namespace test
