// /business_tools.php e-invoice and e-way bill actions. The server never
// talks to a government portal: it builds the upload files the user takes
// there by hand, and stores what the portal issued once the user pastes it.
// - einvoice_candidates: the live tax invoices of a period, with what is
//   already stored for them;
// - einvoice_json: one document per invoice in the IRP's INV-01 form, and a
//   problem for each invoice the portal would refuse (left out of `data`);
// - ewaybill_json: the e-way bill portal's bulk file for the invoices, with
//   the transport details typed by the user;
// - save_einvoice / save_ewaybill: the numbers the portals issued, onto the
//   invoice named by `id` (never by anything in a pasted reply).

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "modules/action_context.h"
#include "modules/gst_books.h"
#include "modules/modules.h"
#include "modules/paged_list.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace srv {

namespace {

// The most invoices one file request may name.
constexpr int kMaxIds = 500;
// The most the portals allow a round-off to be, in paise.
constexpr qint64 kMaxRoundOffPaise = 9999;
constexpr int kIrnLength = 64;
constexpr int kMaxAckDigits = 20;

qint64 number(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toLongLong();
}
QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}

bool allDigits(QStringView s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Millionths (quantities, prices, rates) to a number of three decimals,
// half away from zero.
double thousandths(qint64 micro) {
    const qint64 milli = micro >= 0 ? (micro + 500) / 1000 : -((-micro + 500) / 1000);
    return double(milli) / 1000.0;
}

using gst_books::rateNumber;

QString portalDate(const QString& iso) {
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso;
}

// --- the invoices asked for ---------------------------------------------------------

// `ids` of the query: decimal ids joined by ",", nothing else.
QList<qint64> idsFromText(const QString& value) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]+(,[0-9]+)*$"));
    if (!shape.match(value).hasMatch())
        throw ApiError(422, QStringLiteral("ids must be invoice ids separated by commas"));
    QList<qint64> ids;
    for (const QString& part : value.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.toLongLong(&ok);
        if (!ok || id <= 0)
            throw ApiError(422, QStringLiteral("ids must be invoice ids separated by commas"));
        if (!ids.contains(id))
            ids.append(id);
    }
    if (ids.size() > kMaxIds)
        throw ApiError(422, QStringLiteral("Choose at most %1 invoices at a time").arg(kMaxIds));
    return ids;
}

// `ids` of a body: a list of whole numbers.
QList<qint64> idsFromBody(const QJsonValue& value) {
    if (!value.isArray() || value.toArray().isEmpty())
        throw ApiError(422, QStringLiteral("ids must be a list of invoice ids"));
    QList<qint64> ids;
    for (const QJsonValue& v : value.toArray()) {
        const std::optional<qint64> id =
            RequestValues::integer(v, QStringLiteral("ids must be a list of invoice ids"));
        if (!id || *id <= 0)
            throw ApiError(422, QStringLiteral("ids must be a list of invoice ids"));
        if (!ids.contains(*id))
            ids.append(*id);
    }
    if (ids.size() > kMaxIds)
        throw ApiError(422, QStringLiteral("Choose at most %1 invoices at a time").arg(kMaxIds));
    return ids;
}

struct Place {
    QString gstin;
    QString name;
    QString address;
    QString city;
    QString pin;
    QString stateCode;  // two digits, or empty when unknown
};

Place sellerOf(SqliteDb& db, qint64 business) {
    Place p;
    const auto rows = db.query(QStringLiteral("SELECT name, gstin, address, city, state, pincode "
                                              "FROM businesses WHERE id = ?"),
                               {business});
    if (rows.isEmpty())
        return p;
    const QVariantMap& r = rows.first();
    p.gstin = GstUtils::normalizeGstin(text(r, "gstin"));
    p.name = text(r, "name").trimmed();
    p.address = text(r, "address").trimmed();
    p.city = text(r, "city").trimmed();
    p.pin = text(r, "pincode").trimmed();
    p.stateCode = PlaceOfSupply::codeFor(p.gstin, text(r, "state"));
    return p;
}

struct Line {
    QString name;
    QString hsn;
    QString unit;
    qint64 quantityMicro = 0;
    qint64 priceMicro = 0;
    qint64 rateMicro = 0;
    qint64 discount = 0;  // paise, as every amount below
    qint64 taxable = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
    qint64 igst = 0;
    qint64 total = 0;
};

struct Invoice {
    qint64 id = 0;
    QString number;
    QString date;
    bool interState = false;
    Place buyer;
    qint64 subtotal = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
    qint64 igst = 0;
    qint64 flatDiscount = 0;
    qint64 tcs = 0;
    qint64 roundOff = 0;
    qint64 total = 0;
    QList<Line> lines;
};

// The caller's live tax invoices among `ids`, in the order asked; a problem
// for each id that names none. Two queries in all: the invoices, then their
// lines.
QList<Invoice> invoicesOf(ActionContext& ctx, const QList<qint64>& ids, QStringList& problems) {
    SqliteDb& db = ctx.db();
    QStringList marks;
    QVariantList params{ctx.caller.businessId};
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    const QString in = marks.join(QLatin1Char(','));
    QHash<qint64, Invoice> found;
    for (const QVariantMap& r : db.query(
             QStringLiteral(
                 "SELECT i.id, i.invoice_number, i.date, i.is_inter_state, i.party_name, "
                 "i.party_gstin, i.party_address, i.party_state, i.subtotal_paise, i.cgst_paise, "
                 "i.sgst_paise, i.igst_paise, i.flat_discount_paise, i.tcs_amount_paise, "
                 "i.round_off_paise, i.total_paise, COALESCE(p.city, '') AS city, "
                 "COALESCE(p.pincode, '') AS pincode, COALESCE(p.address, '') AS address "
                 "FROM sales_invoices i LEFT JOIN parties p ON p.id = i.customer_id "
                 "WHERE i.business_id = ? AND i.id IN (%1) AND i.deleted_at IS NULL "
                 "AND i.invoice_type = 'TAX_INVOICE'")
                 .arg(in),
             params)) {
        Invoice inv;
        inv.id = number(r, "id");
        inv.number = text(r, "invoice_number");
        inv.date = text(r, "date");
        inv.interState = number(r, "is_inter_state") != 0;
        inv.buyer.gstin = GstUtils::normalizeGstin(text(r, "party_gstin"));
        inv.buyer.name = text(r, "party_name").trimmed();
        inv.buyer.address = text(r, "party_address").trimmed();
        if (inv.buyer.address.isEmpty())
            inv.buyer.address = text(r, "address").trimmed();
        inv.buyer.city = text(r, "city").trimmed();
        inv.buyer.pin = text(r, "pincode").trimmed();
        // Placed as the invoice's save placed it (the PIN where neither the
        // GSTIN nor the state tells).
        inv.buyer.stateCode =
            PlaceOfSupply::placeOf(inv.buyer.gstin, text(r, "party_state"), inv.buyer.pin);
        inv.subtotal = number(r, "subtotal_paise");
        inv.cgst = number(r, "cgst_paise");
        inv.sgst = number(r, "sgst_paise");
        inv.igst = number(r, "igst_paise");
        inv.flatDiscount = number(r, "flat_discount_paise");
        inv.tcs = number(r, "tcs_amount_paise");
        inv.roundOff = number(r, "round_off_paise");
        inv.total = number(r, "total_paise");
        found.insert(inv.id, std::move(inv));
    }
    if (!found.isEmpty()) {
        params.removeFirst();
        for (const QVariantMap& l : db.query(
                 QStringLiteral("SELECT invoice_id, product_name, hsn_code, unit, unit_used, "
                                "qty_display_micro, price_micro, gst_rate_micro, "
                                "discount_amount_paise, taxable_paise, cgst_paise, sgst_paise, "
                                "igst_paise, total_paise FROM sales_invoice_items "
                                "WHERE invoice_id IN (%1) ORDER BY invoice_id, position")
                     .arg(in),
                 params)) {
            auto inv = found.find(number(l, "invoice_id"));
            if (inv == found.end())
                continue;
            Line line;
            line.name = text(l, "product_name");
            line.hsn = text(l, "hsn_code").trimmed();
            const QString used = text(l, "unit_used").trimmed();
            line.unit = used.isEmpty() ? text(l, "unit") : used;
            line.quantityMicro = number(l, "qty_display_micro");
            line.priceMicro = number(l, "price_micro");
            line.rateMicro = number(l, "gst_rate_micro");
            line.discount = number(l, "discount_amount_paise");
            line.taxable = number(l, "taxable_paise");
            line.cgst = number(l, "cgst_paise");
            line.sgst = number(l, "sgst_paise");
            line.igst = number(l, "igst_paise");
            line.total = number(l, "total_paise");
            inv->lines.append(line);
        }
    }
    QList<Invoice> out;
    for (qint64 id : ids) {
        auto inv = found.find(id);
        if (inv == found.end())
            problems << QStringLiteral("Invoice id %1: no live tax invoice with this id").arg(id);
        else
            out.append(std::move(*inv));
    }
    return out;
}

// --- the portal's rules ---------------------------------------------------------------

// What the portals refuse in an invoice, each naming it. `buyerGstinRequired`:
// an e-invoice is only for registered buyers; an e-way bill takes an
// unregistered one as "URP".
QStringList problemsOf(const Invoice& inv, const Place& seller, bool buyerGstinRequired) {
    static const QRegularExpression numberShape(QStringLiteral("^[A-Z1-9][A-Z0-9/-]{0,15}$"));
    static const QRegularExpression hsnShape(QStringLiteral("^[0-9]{4,8}$"));
    static const QRegularExpression pinShape(QStringLiteral("^[1-9][0-9]{5}$"));
    QStringList p;
    const QString who = inv.number.isEmpty() ? QStringLiteral("Invoice id %1").arg(inv.id)
                                             : QStringLiteral("Invoice %1").arg(inv.number);
    auto add = [&](const QString& what) {
        p << who + QStringLiteral(": ") + what;
    };
    if (seller.gstin.isEmpty())
        add(QStringLiteral("the business has no GSTIN; set it in the business profile"));
    else if (const auto e = GstUtils::gstinError(seller.gstin))
        add(QStringLiteral("business GSTIN %1: %2").arg(seller.gstin, *e));
    if (inv.buyer.gstin.isEmpty()) {
        if (buyerGstinRequired)
            add(QStringLiteral("the customer has no GSTIN (B2C invoices are not e-invoiced)"));
    } else if (const auto e = GstUtils::gstinError(inv.buyer.gstin)) {
        add(QStringLiteral("customer GSTIN %1: %2").arg(inv.buyer.gstin, *e));
    }
    if (!numberShape.match(inv.number).hasMatch())
        add(
            QStringLiteral("the invoice number must be 1 to 16 capital letters, digits, / or - "
                           "and not start with 0, /, or -"));
    if (!pinShape.match(seller.pin).hasMatch())
        add(QStringLiteral("the business has no 6-digit PIN code"));
    if (!pinShape.match(inv.buyer.pin).hasMatch())
        add(QStringLiteral("the customer has no 6-digit PIN code"));
    if (inv.lines.isEmpty())
        add(QStringLiteral("the invoice has no items"));
    qint64 assessable = 0;
    for (int i = 0; i < inv.lines.size(); ++i) {
        const Line& line = inv.lines.at(i);
        assessable += line.taxable;
        if (!hsnShape.match(line.hsn).hasMatch())
            add(QStringLiteral("item %1 (%2): the HSN/SAC code must be 4 to 8 digits")
                    .arg(i + 1)
                    .arg(line.name));
    }
    if (assessable != inv.subtotal)
        add(QStringLiteral("the items' taxable values do not add up to the invoice's"));
    else if (inv.subtotal + inv.cgst + inv.sgst + inv.igst - inv.flatDiscount + inv.tcs +
                 inv.roundOff !=
             inv.total)
        add(QStringLiteral("taxable value, taxes and round-off do not add up to the total"));
    if (inv.roundOff > kMaxRoundOffPaise || inv.roundOff < -kMaxRoundOffPaise)
        add(QStringLiteral("the round-off is beyond ±99.99"));
    return p;
}

// An address line the portal takes (3 to 100 characters): the address, else
// the city, else the name.
QString addressLine(const Place& p) {
    for (const QString& t : {p.address, p.city, p.name})
        if (t.size() >= 3)
            return t.left(100);
    return p.name;
}

QString locationOf(const Place& p) {
    return (p.city.isEmpty() ? addressLine(p) : p.city).left(50);
}

QJsonObject partyDetails(const Place& p) {
    return {{QStringLiteral("Gstin"), p.gstin},        {QStringLiteral("LglNm"), p.name},
            {QStringLiteral("Addr1"), addressLine(p)}, {QStringLiteral("Loc"), locationOf(p)},
            {QStringLiteral("Pin"), p.pin.toInt()},    {QStringLiteral("Stcd"), p.stateCode}};
}

QJsonObject einvoiceDocument(const Invoice& inv, const Place& seller) {
    QJsonObject buyer = partyDetails(inv.buyer);
    buyer.insert(QStringLiteral("Pos"), inv.interState ? inv.buyer.stateCode : seller.stateCode);
    QJsonArray items;
    for (int i = 0; i < inv.lines.size(); ++i) {
        const Line& l = inv.lines.at(i);
        items.append(QJsonObject{
            {QStringLiteral("SlNo"), QString::number(i + 1)},
            {QStringLiteral("PrdDesc"), l.name},
            {QStringLiteral("IsServc"),
             l.hsn.startsWith(QStringLiteral("99")) ? QStringLiteral("Y") : QStringLiteral("N")},
            {QStringLiteral("HsnCd"), l.hsn},
            {QStringLiteral("Qty"), thousandths(l.quantityMicro)},
            {QStringLiteral("Unit"), gst_books::uqcOf(l.unit)},
            {QStringLiteral("UnitPrice"), thousandths(l.priceMicro)},
            {QStringLiteral("TotAmt"), rupees(l.taxable + l.discount)},
            {QStringLiteral("Discount"), rupees(l.discount)},
            {QStringLiteral("AssAmt"), rupees(l.taxable)},
            {QStringLiteral("GstRt"), rateNumber(l.rateMicro)},
            {QStringLiteral("IgstAmt"), rupees(l.igst)},
            {QStringLiteral("CgstAmt"), rupees(l.cgst)},
            {QStringLiteral("SgstAmt"), rupees(l.sgst)},
            {QStringLiteral("TotItemVal"), rupees(l.total)},
        });
    }
    QJsonObject values{{QStringLiteral("AssVal"), rupees(inv.subtotal)},
                       {QStringLiteral("CgstVal"), rupees(inv.cgst)},
                       {QStringLiteral("SgstVal"), rupees(inv.sgst)},
                       {QStringLiteral("IgstVal"), rupees(inv.igst)},
                       {QStringLiteral("RndOffAmt"), rupees(inv.roundOff)},
                       {QStringLiteral("TotInvVal"), rupees(inv.total)}};
    // A flat discount and TCS are the portal's invoice-level discount and
    // other charges; without them the total would not add up.
    if (inv.flatDiscount != 0)
        values.insert(QStringLiteral("Discount"), rupees(inv.flatDiscount));
    if (inv.tcs != 0)
        values.insert(QStringLiteral("OthChrg"), rupees(inv.tcs));
    return {
        {QStringLiteral("Version"), QStringLiteral("1.1")},
        {QStringLiteral("TranDtls"),
         QJsonObject{{QStringLiteral("TaxSch"), QStringLiteral("GST")},
                     {QStringLiteral("SupTyp"), QStringLiteral("B2B")}}},
        {QStringLiteral("DocDtls"), QJsonObject{{QStringLiteral("Typ"), QStringLiteral("INV")},
                                                {QStringLiteral("No"), inv.number},
                                                {QStringLiteral("Dt"), portalDate(inv.date)}}},
        {QStringLiteral("SellerDtls"), partyDetails(seller)},
        {QStringLiteral("BuyerDtls"), buyer},
        {QStringLiteral("ItemList"), items},
        {QStringLiteral("ValDtls"), values},
    };
}

// --- einvoice_candidates ------------------------------------------------------------------

Reply einvoiceCandidates(ActionContext& ctx) {
    const QString to = ctx.param(QStringLiteral("to"));
    const QString from = ctx.param(QStringLiteral("from"));
    const QDate toDate = QDate::fromString(to, Qt::ISODate);
    const QDate fromDate = QDate::fromString(from, Qt::ISODate);
    if (!toDate.isValid() || !fromDate.isValid())
        throw ApiError(422, QStringLiteral("from and to must be dates (YYYY-MM-DD)"));
    if (fromDate > toDate)
        throw ApiError(422, QStringLiteral("From date cannot be after the to date"));
    return pagedList(
        ctx,
        QStringLiteral("id, invoice_number, party_name, date, total_paise, party_gstin, irn, "
                       "ewb_no"),
        QStringLiteral("FROM sales_invoices INDEXED BY sales_invoices_einvoice "
                       "WHERE business_id = ? AND deleted_at IS NULL "
                       "AND invoice_type = 'TAX_INVOICE' AND date BETWEEN ? AND ?"),
        {ctx.caller.businessId, fromDate.toString(Qt::ISODate), toDate.toString(Qt::ISODate)},
        QStringLiteral("date, id"),
        [](const QVariantMap& r) {
            return QJsonObject{{QStringLiteral("id"), number(r, "id")},
                               {QStringLiteral("invoice_number"), text(r, "invoice_number")},
                               {QStringLiteral("customer"), text(r, "party_name")},
                               {QStringLiteral("date"), text(r, "date")},
                               {QStringLiteral("total"), rupees(number(r, "total_paise"))},
                               {QStringLiteral("gstin"), text(r, "party_gstin")},
                               {QStringLiteral("irn"), text(r, "irn")},
                               {QStringLiteral("ewb_no"), text(r, "ewb_no")}};
        },
        {std::nullopt, QStringLiteral("date DESC, id DESC")});
}

// --- einvoice_json --------------------------------------------------------------------------

Reply einvoiceJson(ActionContext& ctx) {
    const QList<qint64> ids = idsFromText(ctx.param(QStringLiteral("ids")));
    const Place seller = sellerOf(ctx.db(), ctx.caller.businessId);
    QStringList problems;
    QJsonArray documents;
    for (const Invoice& inv : invoicesOf(ctx, ids, problems)) {
        const QStringList own = problemsOf(inv, seller, true);
        if (own.isEmpty())
            documents.append(einvoiceDocument(inv, seller));
        problems << own;
    }
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"), documents},
                      {QStringLiteral("errors"), QJsonArray::fromStringList(problems)}});
}

// --- ewaybill_json --------------------------------------------------------------------------

struct Transport {
    qint64 distance = 0;
    QString vehicleNo;
    QString transporterName;
    QString transporterId;
};

Transport transportOf(const QJsonValue& value) {
    if (!value.isUndefined() && !value.isNull() && !value.isObject())
        throw ApiError(422, QStringLiteral("transport must be an object"));
    const QJsonObject t = value.toObject();
    Transport out;
    out.distance =
        RequestValues::integer(t.value(QStringLiteral("distance")),
                               QStringLiteral("The distance must be a whole number of km"))
            .value_or(0);
    out.vehicleNo =
        RequestValues::text(t, QStringLiteral("vehicle_no")).remove(QLatin1Char(' ')).toUpper();
    out.transporterName = RequestValues::text(t, QStringLiteral("transporter_name"));
    out.transporterId = RequestValues::text(t, QStringLiteral("transporter_id")).toUpper();
    return out;
}

int stateNumber(const QString& code) {
    return code.toInt();
}

// Where an e-way bill's goods go from and to. The state codes beside a PIN
// code are that PIN's state wherever the PIN tells it, so they always agree;
// the bill-to state is the place of supply (the buyer's for IGST, the
// business's for CGST + SGST).
struct Movement {
    QString fromState;        // the business's (its GSTIN's) state
    QString actualFromState;  // the state of its PIN
    QString toState;          // the place of supply
    QString actualToState;    // the state of the delivery PIN
};

Movement movementOf(const Invoice& inv, const Place& seller) {
    Movement m;
    m.fromState = seller.stateCode;
    const QString fromPin = PlaceOfSupply::codeForPin(seller.pin);
    m.actualFromState = fromPin.isEmpty() ? seller.stateCode : fromPin;
    const QString deliveredIn = PlaceOfSupply::codeForPin(inv.buyer.pin);
    if (!inv.interState)
        m.toState = seller.stateCode;
    else
        m.toState = inv.buyer.stateCode.isEmpty() ? deliveredIn : inv.buyer.stateCode;
    m.actualToState = deliveredIn.isEmpty() ? m.toState : deliveredIn;
    return m;
}

// What an e-way bill refuses beyond the portals' common rules: goods that
// leave the state for a buyer placed in another state are an inter-state
// supply, so goods taxed CGST + SGST and delivered to a PIN there contradict
// their tax (IGST, which the refusal advises, is what the invoice's save
// takes for such a buyer); and the business's own PIN must lie in its state.
// A buyer placed in the business's state (its GSTIN or state) who has the
// goods delivered elsewhere is billed there and shipped elsewhere: CGST +
// SGST stands, as the save demands.
QStringList ewayProblemsOf(const Invoice& inv, const Place& seller) {
    QStringList p;
    const QString who = inv.number.isEmpty() ? QStringLiteral("Invoice id %1").arg(inv.id)
                                             : QStringLiteral("Invoice %1").arg(inv.number);
    if (seller.stateCode.isEmpty())
        return p;
    const QString own = PlaceOfSupply::stateName(seller.stateCode).value_or(seller.stateCode);
    const QString fromPin = PlaceOfSupply::codeForPin(seller.pin);
    if (!fromPin.isEmpty() && fromPin != seller.stateCode)
        p << who + QStringLiteral(
                       ": the business's PIN code %1 is in %2, not in %3, the state "
                       "of its GSTIN; correct the PIN code in the business profile")
                       .arg(seller.pin, PlaceOfSupply::stateName(fromPin).value_or(fromPin), own);
    const QString deliveredIn = PlaceOfSupply::codeForPin(inv.buyer.pin);
    if (inv.interState && inv.buyer.stateCode.isEmpty() && deliveredIn.isEmpty())
        p << who + QStringLiteral(
                       ": the goods are taxed IGST, but neither the customer's state "
                       "nor its PIN code tells where they go; set the customer's "
                       "state or GSTIN");
    if (!inv.interState && !deliveredIn.isEmpty() && deliveredIn != seller.stateCode &&
        inv.buyer.stateCode != seller.stateCode)
        p << who + QStringLiteral(
                       ": the goods are taxed CGST + SGST as a supply within %1, but "
                       "they go to PIN %2 in %3; goods moved to another state are an "
                       "inter-state supply. Charge IGST, or correct the customer's "
                       "PIN code")
                       .arg(own, inv.buyer.pin,
                            PlaceOfSupply::stateName(deliveredIn).value_or(deliveredIn));
    return p;
}

QJsonObject ewayBill(const Invoice& inv, const Place& seller, const Transport& t) {
    const Movement m = movementOf(inv, seller);
    QJsonArray items;
    for (int i = 0; i < inv.lines.size(); ++i) {
        const Line& l = inv.lines.at(i);
        const bool igst = l.igst != 0 || (inv.interState && l.cgst == 0);
        const double rate = rateNumber(l.rateMicro);
        items.append(QJsonObject{
            {QStringLiteral("itemNo"), i + 1},
            {QStringLiteral("productName"), l.name},
            {QStringLiteral("hsnCode"), l.hsn.toLongLong()},
            {QStringLiteral("quantity"), thousandths(l.quantityMicro)},
            {QStringLiteral("qtyUnit"), gst_books::uqcOf(l.unit)},
            {QStringLiteral("taxableAmount"), rupees(l.taxable)},
            {QStringLiteral("cgstRate"), igst ? 0.0 : rate / 2},
            {QStringLiteral("sgstRate"), igst ? 0.0 : rate / 2},
            {QStringLiteral("igstRate"), igst ? rate : 0.0},
            {QStringLiteral("cessRate"), 0},
        });
    }
    return {
        {QStringLiteral("userGstin"), seller.gstin},
        {QStringLiteral("supplyType"), QStringLiteral("O")},
        {QStringLiteral("subSupplyType"), 1},
        {QStringLiteral("docType"), QStringLiteral("INV")},
        {QStringLiteral("docNo"), inv.number},
        {QStringLiteral("docDate"), portalDate(inv.date)},
        // Billed to one state and delivered in another: "Bill To - Ship To".
        {QStringLiteral("transType"), m.toState == m.actualToState ? 1 : 2},
        {QStringLiteral("fromGstin"), seller.gstin},
        {QStringLiteral("fromTrdName"), seller.name},
        {QStringLiteral("fromAddr1"), addressLine(seller)},
        {QStringLiteral("fromPlace"), locationOf(seller)},
        {QStringLiteral("fromPincode"), seller.pin.toInt()},
        {QStringLiteral("fromStateCode"), stateNumber(m.fromState)},
        {QStringLiteral("actualFromStateCode"), stateNumber(m.actualFromState)},
        {QStringLiteral("toGstin"),
         inv.buyer.gstin.isEmpty() ? QStringLiteral("URP") : inv.buyer.gstin},
        {QStringLiteral("toTrdName"), inv.buyer.name},
        {QStringLiteral("toAddr1"), addressLine(inv.buyer)},
        {QStringLiteral("toPlace"), locationOf(inv.buyer)},
        {QStringLiteral("toPincode"), inv.buyer.pin.toInt()},
        {QStringLiteral("toStateCode"), stateNumber(m.toState)},
        {QStringLiteral("actualToStateCode"), stateNumber(m.actualToState)},
        {QStringLiteral("totalValue"), rupees(inv.subtotal)},
        {QStringLiteral("cgstValue"), rupees(inv.cgst)},
        {QStringLiteral("sgstValue"), rupees(inv.sgst)},
        {QStringLiteral("igstValue"), rupees(inv.igst)},
        {QStringLiteral("cessValue"), 0},
        {QStringLiteral("otherValue"), rupees(inv.tcs + inv.roundOff - inv.flatDiscount)},
        {QStringLiteral("totInvValue"), rupees(inv.total)},
        {QStringLiteral("transMode"), 1},  // road
        {QStringLiteral("transDistance"), t.distance},
        {QStringLiteral("transporterId"), t.transporterId},
        {QStringLiteral("transporterName"), t.transporterName},
        {QStringLiteral("vehicleNo"), t.vehicleNo},
        {QStringLiteral("vehicleType"), QStringLiteral("R")},
        {QStringLiteral("itemList"), items},
    };
}

Reply ewaybillJson(ActionContext& ctx) {
    const QList<qint64> ids = idsFromBody(ctx.body.value(QStringLiteral("ids")));
    const Transport t = transportOf(ctx.body.value(QStringLiteral("transport")));
    QStringList problems;
    if (t.distance < 1 || t.distance > 4000)
        problems << QStringLiteral("The approximate distance must be 1 to 4,000 km");
    if (t.vehicleNo.isEmpty() && t.transporterId.isEmpty())
        problems << QStringLiteral("Enter the vehicle number or the transporter ID");
    const Place seller = sellerOf(ctx.db(), ctx.caller.businessId);
    QJsonArray bills;
    for (const Invoice& inv : invoicesOf(ctx, ids, problems)) {
        const QStringList own = problemsOf(inv, seller, false) + ewayProblemsOf(inv, seller);
        if (own.isEmpty())
            bills.append(ewayBill(inv, seller, t));
        problems << own;
    }
    QJsonValue data;
    if (!bills.isEmpty())
        data = QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0.0621")},
                           {QStringLiteral("billLists"), bills}};
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"), data},
                      {QStringLiteral("errors"), QJsonArray::fromStringList(problems)}});
}

// --- save_einvoice / save_ewaybill ---------------------------------------------------------

// The invoice a save names by `id`, within the caller's business, with its date.
struct InvoiceToSave {
    qint64 id = 0;
    QDate date;
};

InvoiceToSave invoiceToSave(ActionContext& ctx) {
    const std::optional<qint64> id = RequestValues::integer(
        ctx.body.value(QStringLiteral("id")), QStringLiteral("id must be an invoice id"));
    if (!id || *id <= 0)
        throw ApiError(422, QStringLiteral("id must be an invoice id"));
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT id, date FROM sales_invoices WHERE id = ? AND business_id = ? "
                       "AND deleted_at IS NULL"),
        {*id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Invoice not found"));
    return {*id, QDate::fromString(text(rows.first(), "date"), Qt::ISODate)};
}

// A member of a pasted reply under its portal name, else its own name, as
// text: the portal sends the acknowledgement number as a JSON number.
QString member(const QJsonObject& body, const QString& portalKey, const QString& ownKey,
               int maxLength) {
    QJsonValue v = body.value(portalKey);
    if (v.isUndefined() || v.isNull())
        v = body.value(ownKey);
    QString t;
    if (v.isString())
        t = v.toString().trimmed();
    else if (v.isDouble())
        t = v.toDouble() == double(v.toInteger()) ? QString::number(v.toInteger())
                                                  : QString::number(v.toDouble(), 'f');
    else if (!v.isUndefined() && !v.isNull())
        throw ApiError(422, QStringLiteral("%1 must be text").arg(portalKey));
    if (t.size() > maxLength)
        throw ApiError(
            422,
            QStringLiteral("%1 is too long (max %2 characters)").arg(portalKey).arg(maxLength));
    return t;
}

// What the portals issue is printed on the invoice and written into files,
// so each value is checked for the form the portal gives it, not just stored.

// The acknowledgement number: digits only. The portal sends it as a JSON
// number; one past 2^53 could not have kept its digits and is refused.
QString ackNumber(const QJsonObject& body) {
    QJsonValue v = body.value(QStringLiteral("AckNo"));
    if (v.isUndefined() || v.isNull())
        v = body.value(QStringLiteral("ack_no"));
    const QString invalid =
        QStringLiteral("The Ack No. must be digits only, at most %1 of them").arg(kMaxAckDigits);
    QString t;
    if (v.isDouble()) {
        constexpr double kExact = 9007199254740992.0;  // 2^53
        const double d = v.toDouble();
        if (!(d >= 0 && d <= kExact) || d != std::floor(d))
            throw ApiError(422, invalid);
        t = QString::number(qint64(d));
    } else if (v.isString()) {
        t = v.toString().trimmed();
    } else if (!v.isUndefined() && !v.isNull()) {
        throw ApiError(422, invalid);
    }
    if (t.size() > kMaxAckDigits || (!t.isEmpty() && !allDigits(t)))
        throw ApiError(422, invalid);
    return t;
}

// A date and time in one of `forms` (QDateTime formats), as given when it is
// a real one, not before `earliest` (what the portal issues for an invoice is
// never dated before it); empty stays empty. The text is kept as the portal
// wrote it.
QString portalDateTime(const QJsonObject& body, const QString& portalKey, const QString& ownKey,
                       const QStringList& forms, const QString& invalid, const QDate& earliest,
                       const QString& tooEarly) {
    QJsonValue v = body.value(portalKey);
    if (v.isUndefined() || v.isNull())
        v = body.value(ownKey);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw ApiError(422, invalid);
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return t;
    for (const QString& form : forms) {
        const QDateTime when = QDateTime::fromString(t, form);
        if (when.isValid() && when.date().year() >= 2000 && when.date().year() <= 2999) {
            if (earliest.isValid() && when.date() < earliest)
                throw ApiError(422, tooEarly.arg(earliest.toString(QStringLiteral("dd/MM/yyyy"))));
            return t;
        }
    }
    throw ApiError(422, invalid);
}

// The signed QR code: a signed token of printable ASCII (no blanks or
// control characters), which the invoice prints as a QR code.
QString signedQrCode(const QJsonObject& body) {
    const QString t = member(body, QStringLiteral("SignedQRCode"), QStringLiteral("signed_qr"),
                             kMaxSignedQrLength);
    const bool printable = std::all_of(
        t.begin(), t.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
    if (!printable)
        throw ApiError(422, QStringLiteral("The signed QR code must be the portal's text, without "
                                           "blanks or control characters"));
    return t;
}

// The IRN is the portal's SHA-256 of the document: 64 hexadecimal digits.
bool irnShaped(const QString& irn) {
    return irn.size() == kIrnLength && std::all_of(irn.begin(), irn.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                      (c >= u'A' && c <= u'F');
           });
}

Reply saveEinvoice(ActionContext& ctx) {
    const InvoiceToSave invoice = invoiceToSave(ctx);
    const QString irn = member(ctx.body, QStringLiteral("Irn"), QStringLiteral("irn"), 1000);
    if (irn.isEmpty())
        throw ApiError(422, QStringLiteral("No IRN to save: paste the IRP response or type the "
                                           "IRN"));
    if (irn.size() != kIrnLength)
        throw ApiError(
            422, QStringLiteral("The IRN must be 64 characters (this one has %1)").arg(irn.size()));
    if (!irnShaped(irn))
        throw ApiError(422, QStringLiteral("The IRN must be 64 hexadecimal digits (0-9, a-f), as "
                                           "the IRP issued it"));
    const QString ackNo = ackNumber(ctx.body);
    const QString ackDate = portalDateTime(
        ctx.body, QStringLiteral("AckDt"), QStringLiteral("ack_date"),
        {QStringLiteral("yyyy-MM-dd HH:mm:ss")},
        QStringLiteral("The Ack date must be a date and time such as 2026-03-07 10:15:00"),
        invoice.date, QStringLiteral("The Ack date cannot be before the invoice's date (%1)"));
    const QString signedQr = signedQrCode(ctx.body);
    ctx.db().execute(
        QStringLiteral("UPDATE sales_invoices SET irn = ?, ack_no = ?, ack_date = ?, "
                       "signed_qr = ?, updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                       "WHERE id = ?"),
        {irn, ackNo, ackDate, signedQr, invoice.id});
    return Reply::ok(QStringLiteral("IRN saved"));
}

Reply saveEwaybill(ActionContext& ctx) {
    const InvoiceToSave invoice = invoiceToSave(ctx);
    const QString ewbNo = RequestValues::text(ctx.body, QStringLiteral("ewb_no")).trimmed();
    if (ewbNo.size() != 12 || !allDigits(ewbNo))
        throw ApiError(422, QStringLiteral("The e-way bill number must be 12 digits"));
    // The day typed from the printed bill, or the portal's date and time.
    const QString validUpto = portalDateTime(
        ctx.body, QStringLiteral("valid_upto"), QStringLiteral("valid_upto"),
        {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yyyy hh:mm:ss AP"),
         QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss")},
        QStringLiteral("Valid up to must be a date (DD/MM/YYYY), or the portal's date and time"),
        invoice.date, QStringLiteral("Valid up to cannot be before the invoice's date (%1)"));
    ctx.db().execute(QStringLiteral("UPDATE sales_invoices SET ewb_no = ?, valid_upto = ?, "
                                    "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                    "WHERE id = ?"),
                     {ewbNo, validUpto, invoice.id});
    return Reply::ok(QStringLiteral("E-way bill saved"));
}

}  // namespace

void registerEInvoiceActions(ActionRegistry& registry) {
    registry.add("business_tools", {
                                       {"einvoice_candidates", Method::Get, einvoiceCandidates},
                                       {"einvoice_json", Method::Get, einvoiceJson},
                                       {"ewaybill_json", Method::Post, ewaybillJson},
                                       {"save_einvoice", Method::Post, saveEinvoice},
                                       {"save_ewaybill", Method::Post, saveEwaybill},
                                   });
}

}  // namespace srv
