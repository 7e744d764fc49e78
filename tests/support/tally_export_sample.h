#pragma once

#include <QByteArray>
#include <QString>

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
