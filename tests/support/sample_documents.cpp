/*
 * Derives an invoice from a fixed catalogue and the line index alone, so the same `lines` gives
 * the same figures on every call. That lets sampleInvoice() and sampleInvoiceJson() call
 * sampleItems() separately and still agree. Line amounts are rounded first and then summed, so the
 * totals match the printed lines.
 */
#include "support/sample_documents.h"

#include <QJsonArray>
#include <cmath>

namespace test {
namespace {

double round2(double v) {
    return std::round(v * 100) / 100;
}

// `price` is for one unit before tax, and `gst` is a percentage added on top.
struct Line {
    const char* name;
    const char* hsn;
    double price;
    double gst;
    const char* unit;
};

// The order matters for short samples: 12 % first appears with four lines and 18 % with six.
const Line kCatalogue[] = {
    {"Basmati Rice 25 kg", "1006", 1850, 5, "Bag"},
    {"Toor Dal 1 kg", "0713", 165, 5, "Pcs"},
    {"Sunflower Oil 15 L", "1512", 2150, 5, "Tin"},
    {"Steel Tiffin Box", "7323", 480, 12, "Pcs"},
    {"LED Bulb 9 W", "8539", 95, 12, "Pcs"},
    {"Detergent Powder 4 kg", "3402", 560, 18, "Pack"},
    {"Ceiling Fan 1200 mm", "8414", 2450, 18, "Pcs"},
};

}  // namespace

QVariantMap sampleBusiness() {
    return {{"name", "Shree Ganesh Traders"},   {"gstin", "27AAPFS1234K1Z5"},
            {"address", "Shop 12, Laxmi Road"}, {"city", "Pune"},
            {"state", "Maharashtra"},           {"pincode", "411030"},
            {"phone", "+91 98220 12345"},       {"email", "accounts@shreeganesh.in"}};
}

QVariantList sampleItems(int lines) {
    QVariantList items;
    for (int i = 0; i < lines; ++i) {
        // Past the seventh line the catalogue starts again, but quantity and discount run on
        // cycles of 4 and 5, so the repeated product can differ: index 7 is the first product with
        // quantity 4 instead of 1.
        const Line& l = kCatalogue[i % std::size(kCatalogue)];
        const double qty = 1 + (i % 4);
        const double discount = (i % 5 == 3) ? 5 : 0;
        // At index 3, 480 x 4 less 5 % gives 1824.00 taxable, 12 % of it is 218.88, and the total
        // is 2042.88.
        const double taxable = round2(l.price * qty * (1 - discount / 100));
        const double gst = round2(taxable * l.gst / 100);
        items.append(QVariantMap{{"product_name", QString::fromUtf8(l.name)},
                                 {"hsn_code", QString::fromUtf8(l.hsn)},
                                 {"quantity", qty},
                                 {"unit", QString::fromUtf8(l.unit)},
                                 {"price", l.price},
                                 {"discount", discount},
                                 {"gst_rate", l.gst},
                                 {"taxable_amount", taxable},
                                 {"gst_amount", gst},
                                 {"total", round2(taxable + gst)}});
    }
    return items;
}

QVariantMap sampleInvoice(int lines) {
    double subtotal = 0, tax = 0;
    for (const QVariant& v : sampleItems(lines)) {
        subtotal += v.toMap().value("taxable_amount").toDouble();
        tax += v.toMap().value("gst_amount").toDouble();
    }
    const double exact = round2(subtotal + tax);
    // The total is a whole number and round_off carries the difference: one line gives 1942.50, so
    // the total is 1943 and round_off 0.50.
    const double total = std::round(exact);
    // Pays 1000 for each full 2000 of the total. Two lines total 2289, so 1000 is paid and 1289
    // due; one line stays below 2000 and is UNPAID, as is an invoice without lines.
    const double paid = std::floor(total / 2000) * 1000;
    // sgst is what remains of the tax after the rounded cgst, not a second rounded half, so the
    // two still add up to the tax when it cannot be halved evenly.
    return {{"invoice_number", "INV/24-25/0042"},
            {"date", "2024-11-18"},
            {"due_date", "2024-12-03"},
            {"payment_mode", "UPI"},
            {"party_name", "Patil Kirana Stores"},
            {"party_phone", "+91 90110 55555"},
            {"party_gstin", "27ABCPP6789L1Z2"},
            {"party_address", "Near Bus Stand, Hadapsar, Pune"},
            {"is_inter_state", 0},
            {"subtotal", round2(subtotal)},
            {"discount", 0},
            {"cgst", round2(tax / 2)},
            {"sgst", round2(tax - round2(tax / 2))},
            {"igst", 0},
            {"round_off", round2(total - exact)},
            {"total", total},
            {"paid_amount", paid},
            {"due_amount", total - paid},
            {"payment_status", paid > 0 ? "PARTIAL" : "UNPAID"},
            {"notes", "Goods once sold will not be taken back. Subject to Pune jurisdiction."}};
}

QJsonObject sampleInvoiceJson(int lines) {
    return {{"business", QJsonObject::fromVariantMap(sampleBusiness())},
            {"document", QJsonObject::fromVariantMap(sampleInvoice(lines))},
            {"items", QJsonArray::fromVariantList(sampleItems(lines))}};
}

}  // namespace test
