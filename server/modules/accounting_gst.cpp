// /accounting.php overview and GST figures: the figures of the reports hub
// (summary) and the GSTR-1 and GSTR-3B figures of a month (gst_reports),
// from the running figures of store/figures.h. The month's GSTR-1 file
// (gstr1_json) is written in accounting_gstr1.cpp.

#include "base/json_text.h"
#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/note_gst.h"
#include "store/party_balances.h"
#include "store/sql_rows.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "modules/gst_month.h"

namespace srv {

namespace gst_month {

QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}

// The financial year (April to March) that `day` falls in starts on this date.
QDate yearStart(const QDate& day) {
    return QDate(day.month() >= 4 ? day.year() : day.year() - 1, 4, 1);
}

// --- the month asked -----------------------------------------------------------------

Month monthOf(const ActionContext& ctx) {
    bool okMonth = false, okYear = false;
    const int month = ctx.param(QStringLiteral("month")).toInt(&okMonth);
    const int year = ctx.param(QStringLiteral("year")).toInt(&okYear);
    if (!okMonth || !okYear || month < 1 || month > 12 || year < 2000 || year > 2999)
        throw ApiError(422, QStringLiteral("Month must be 1 to 12 and year four digits"));
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

Supplier supplierOf(SqliteDb& db, qint64 business) {
    Supplier s;
    const auto rows =
        db.query(QStringLiteral("SELECT gstin, state FROM businesses WHERE id = ?"), {business});
    if (rows.isEmpty())
        return s;
    s.gstin = GstUtils::normalizeGstin(text(rows.first(), "gstin"));
    const QString state = text(rows.first(), "state");
    s.asMap = QJsonObject{{QStringLiteral("gstin"), s.gstin}, {QStringLiteral("state"), state}};
    s.stateCode = PlaceOfSupply::codeFor(s.gstin, state);
    return s;
}

}  // namespace gst_month

namespace {

using namespace gst_month;

// A GST rate in its shortest form: 18, 0.25.
QString rateLabel(qint64 rateMicro) {
    QString t = QString::number(rateMicro / 1'000'000) + QLatin1Char('.') +
                QStringLiteral("%1").arg(rateMicro % 1'000'000, 6, 10, QLatin1Char('0'));
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

// --- summary -----------------------------------------------------------------------

// This financial year up to today as the profit and loss shows it
// (ledger::profit), so the hub's net (sales − purchase − expenses, worked
// out by the screen) is its net profit: sales, the cost of the goods sold
// as the purchase, and the expenses with the depreciation; cash and bank as
// the books stand today; what customers owe and what is owed to vendors.
Reply summary(ActionContext& ctx) {
    const QString today = sales::today(ctx);
    const QString from = yearStart(QDate::fromString(today, Qt::ISODate)).toString(Qt::ISODate);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const ledger::Profit p = ledger::profit(db, business, from, today, today);
    const Figures::Books books = Figures::books(db, business, today);
    return Reply::ok(
        QStringLiteral("OK"),
        {{QStringLiteral("data"),
          QJsonObject{
              {QStringLiteral("from"), from},
              {QStringLiteral("to"), today},
              {QStringLiteral("total_sales"), rupees(p.sales)},
              {QStringLiteral("total_purchase"), rupees(p.purchase)},
              {QStringLiteral("total_expenses"), rupees(p.chargedAfterGross() + p.depreciation)},
              {QStringLiteral("cash_balance"), rupees(books.cash)},
              {QStringLiteral("bank_balance"), rupees(books.bank)},
              {QStringLiteral("receivable"),
               rupees(PartyBalances::owed(db, business, QStringLiteral("customer")))},
              {QStringLiteral("payable"),
               rupees(PartyBalances::owed(db, business, QStringLiteral("vendor")))},
          }}});
}

// --- gst_reports ---------------------------------------------------------------------

// The GSTR-1 and GSTR-3B figures of one month (Figures::gstMonth), from the
// live invoices that ask for payment, the bills and the notes that reverse
// GST (deleted and proforma invoices are left out). GSTR-1: the invoices as
// its B2B and B2C sections list them (B2B: the customer's GSTIN is set; B2C
// every other invoice, of which B2CL are the large inter-state ones), the
// month's credit notes beside them, and by rate (rate_<label>; `nil` at 0 %)
// the taxable value net of those notes. GSTR-3B: outward supplies net of
// credit notes, the taxable ones (3.1(a): outward_taxable) apart from the
// nil-rated (3.1(c): outward_nil_exempt), and ITC net of debit notes, head
// by head, as the output and input tax accounts moved; then the electronic
// credit ledger of the month (Figures::gstLedger): the credit brought
// forward from the month before, what the set-off in the legal order paid
// through credit and in cash, and the credit carried forward; apart from
// the credit, by head, the negative liability: tax that credit notes took
// back beyond the tax of their head (brought forward from earlier months
// and the month's own), what of it paid the month's tax of its head before
// any credit or cash, and what is carried forward. net_tax is the cash.
Reply gstReports(ActionContext& ctx) {
    const Month m = monthOf(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const Figures::GstMonth g = Figures::gstMonth(db, business, m.key());

    QJsonObject gstr1{
        {QStringLiteral("b2b_count"), g.b2b.documents},
        {QStringLiteral("b2b_taxable"), rupees(g.b2b.taxable)},
        {QStringLiteral("b2b_igst"), rupees(g.b2b.igst)},
        {QStringLiteral("b2b_cgst"), rupees(g.b2b.cgst)},
        {QStringLiteral("b2b_sgst"), rupees(g.b2b.sgst)},
        {QStringLiteral("b2c_count"), g.b2c.documents + g.b2cl.documents},
        {QStringLiteral("b2cl_count"), g.b2cl.documents},
        {QStringLiteral("b2c_taxable"), rupees(g.b2c.taxable + g.b2cl.taxable)},
        {QStringLiteral("b2c_gst"), rupees(g.b2c.tax() + g.b2cl.tax())},
        {QStringLiteral("cdn_count"),
         g.creditB2b.documents + g.creditB2c.documents + g.creditB2cl.documents},
        {QStringLiteral("cdn_value"), rupees(g.creditValue)},
    };
    qint64 nil = 0;
    for (const auto& [rate, taxable] : g.rates) {
        if (rate == 0)
            nil += taxable;
        else
            gstr1.insert(QStringLiteral("rate_") + rateLabel(rate), rupees(taxable));
    }
    gstr1.insert(QStringLiteral("nil"), rupees(nil));

    const Figures::GstSums outward = g.outward();
    const Figures::GstSums itc = g.itc();
    const Figures::GstLedgerMonth ledger =
        Figures::gstLedger(db, business, m.key(), m.key()).constFirst();
    const auto heads = [](const Figures::GstSums& s) {
        return QJsonObject{{QStringLiteral("igst"), rupees(s.igst)},
                           {QStringLiteral("cgst"), rupees(s.cgst)},
                           {QStringLiteral("sgst"), rupees(s.sgst)}};
    };
    const QJsonObject gstr3b{
        {QStringLiteral("outward_taxable"), rupees(outward.taxable - g.nil())},
        {QStringLiteral("outward_nil_exempt"), rupees(g.nil())},
        {QStringLiteral("outward_igst"), rupees(outward.igst)},
        {QStringLiteral("outward_cgst"), rupees(outward.cgst)},
        {QStringLiteral("outward_sgst"), rupees(outward.sgst)},
        {QStringLiteral("inward_taxable"), rupees(itc.taxable)},
        {QStringLiteral("itc_igst"), rupees(itc.igst)},
        {QStringLiteral("itc_cgst"), rupees(itc.cgst)},
        {QStringLiteral("itc_sgst"), rupees(itc.sgst)},
        {QStringLiteral("output_gst"), rupees(outward.tax())},
        {QStringLiteral("total_itc"), rupees(itc.tax())},
        {QStringLiteral("itc_brought_forward"), rupees(ledger.broughtForward.tax())},
        {QStringLiteral("itc_carried_forward"), rupees(ledger.paid.creditLeft.tax())},
        {QStringLiteral("negative_brought_forward"), rupees(ledger.notesBroughtForward.tax())},
        {QStringLiteral("negative_carried_forward"), rupees(ledger.paid.notesLeft.tax())},
        {QStringLiteral("credit_ledger"),
         QJsonObject{
             {QStringLiteral("brought_forward"), heads(ledger.broughtForward)},
             {QStringLiteral("negative_brought_forward"), heads(ledger.notesBroughtForward)},
             {QStringLiteral("paid_through_negative"), heads(ledger.paid.throughNotes)},
             {QStringLiteral("paid_through_credit"), heads(ledger.paid.throughCredit)},
             {QStringLiteral("paid_in_cash"), heads(ledger.paid.cash)},
             {QStringLiteral("carried_forward"), heads(ledger.paid.creditLeft)},
             {QStringLiteral("negative_carried_forward"), heads(ledger.paid.notesLeft)}}},
        {QStringLiteral("net_tax"), rupees(ledger.paid.cash.tax())},
    };
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("month"), m.first.month()},
                                            {QStringLiteral("year"), m.first.year()},
                                            {QStringLiteral("gstr1"), gstr1},
                                            {QStringLiteral("gstr3b"), gstr3b}});
}

}  // namespace

void registerAccountingGstActions(ActionRegistry& registry) {
    registry.add("accounting", {
                                   {"summary", Method::Get, summary},
                                   {"gst_reports", Method::Get, gstReports},
                                   {"gstr1_json", Method::Get, gst_month::gstr1Json},
                               });
}

}  // namespace srv
