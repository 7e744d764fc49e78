/*
 * Converts a business's invoice settings between the server's JSON and plain fields, and supplies
 * the fixed choices and sample data for a preview. Settings come in through fromReply, which fills
 * gaps with defaults, and go out through saveBody, which tidies what was typed. A value of the
 * wrong type in a settings or file reply raises AppError, so callers of those readers must handle
 * it. The choice lists and the sample invoice and items are built on first use and returned by
 * reference, which stays valid while the program runs.
 */
#include "core/models/invoice_settings.h"

#include "core/utils/app_error.h"

namespace {

QString textOf(const QJsonObject& settings, const char* key, const QString& fallback) {
    const QJsonValue value = settings.value(QLatin1String(key));
    // Only a missing key takes the fallback. A JSON null is not undefined, so it fails the next
    // check and throws, while an empty text is kept as sent.
    if (value.isUndefined())
        return fallback;
    if (!value.isString())
        throw AppError(QStringLiteral("Received an unexpected response from the server."));
    return value.toString();
}

}  // namespace

InvoiceSettings InvoiceSettings::fromReply(const QJsonObject& reply) {
    const QJsonObject s = reply.value(QStringLiteral("settings")).toObject();
    // A default-made object supplies the fallbacks, so the default texts are written in one place,
    // the member initialisers of the struct.
    const InvoiceSettings d;
    InvoiceSettings out;
    out.invoicePrefix = textOf(s, "invoice_prefix", d.invoicePrefix);
    out.quotationPrefix = textOf(s, "quotation_prefix", d.quotationPrefix);
    out.proformaPrefix = textOf(s, "proforma_prefix", d.proformaPrefix);
    out.terms = textOf(s, "invoice_terms", d.terms);
    out.footer = textOf(s, "invoice_footer", d.footer);
    out.bankName = textOf(s, "bank_name", d.bankName);
    out.bankAccount = textOf(s, "bank_account", d.bankAccount);
    out.bankIfsc = textOf(s, "bank_ifsc", d.bankIfsc);
    out.bankBranch = textOf(s, "bank_branch", d.bankBranch);
    out.templateName = textOf(s, "invoice_template", d.templateName);
    return out;
}

QJsonObject InvoiceSettings::saveBody(const QString& logoBase64) const {
    // The template name is the one text sent untouched, since templateFromName compares it
    // exactly. The IFSC is normalised: " abcd0123456" goes out as "ABCD0123456".
    QJsonObject body{
        {QStringLiteral("invoice_prefix"), invoicePrefix.trimmed()},
        {QStringLiteral("quotation_prefix"), quotationPrefix.trimmed()},
        {QStringLiteral("proforma_prefix"), proformaPrefix.trimmed()},
        {QStringLiteral("invoice_terms"), terms.trimmed()},
        {QStringLiteral("invoice_footer"), footer.trimmed()},
        {QStringLiteral("bank_name"), bankName.trimmed()},
        {QStringLiteral("bank_account"), bankAccount.trimmed()},
        {QStringLiteral("bank_ifsc"), bankIfsc.trimmed().toUpper()},
        {QStringLiteral("bank_branch"), bankBranch.trimmed()},
        {QStringLiteral("invoice_template"), templateName},
    };
    if (!logoBase64.isEmpty())
        body.insert(QStringLiteral("logo_base64"), logoBase64);
    return body;
}

SettingsWriteResult SettingsWriteResult::fromJson(const QJsonObject& reply) {
    // Only the JSON boolean true means success. A 1, a "true" text or a missing key all read as
    // failure, and a message that is not a text reads as empty.
    return {reply.value(QStringLiteral("success")) == QJsonValue(true),
            reply.value(QStringLiteral("message")).toString()};
}

SettingsFileReply SettingsFileReply::fromJson(const QJsonObject& reply, const QString& member) {
    SettingsFileReply out;
    out.success = reply.value(QStringLiteral("success")) == QJsonValue(true);
    out.message = reply.value(QStringLiteral("message")).toString();
    const QJsonValue content = reply.value(member);
    // Null is accepted like a missing member and gives an empty object below. The check does not
    // look at success, so a failure reply with, say, a text under the member throws as well and
    // its message is lost to the caller.
    if (!content.isUndefined() && !content.isNull() && !content.isObject())
        throw AppError(QStringLiteral("Received an unexpected response from the server."));
    out.content = content.toObject();
    return out;
}

namespace invoice_settings {

const QList<TemplateChoice>& templateChoices() {
    // The order matters beyond display: choiceOf falls back to the first entry, so that entry
    // should stay the classic layout that templateFromName also falls back to.
    static const QList<TemplateChoice> choices{
        {InvoiceTemplate::classic, QStringLiteral("Classic"),
         QStringLiteral("Dark header, professional look")},
        {InvoiceTemplate::modern, QStringLiteral("Modern"),
         QStringLiteral("Blue accent, vibrant style")},
        {InvoiceTemplate::minimal, QStringLiteral("Minimal"),
         QStringLiteral("Clean & light, simple layout")},
        {InvoiceTemplate::executive, QStringLiteral("Executive"),
         QStringLiteral("Teal accent, premium feel")},
        {InvoiceTemplate::compact, QStringLiteral("Compact"),
         QStringLiteral("Warm amber, condensed layout")},
        {InvoiceTemplate::tally, QStringLiteral("Tally"),
         QStringLiteral("Tally ERP style with GST summary table")},
        {InvoiceTemplate::gstPro, QStringLiteral("GST Pro"),
         QStringLiteral("Deep indigo, logo placeholder, bank details")},
        {InvoiceTemplate::violet, QStringLiteral("Violet"),
         QStringLiteral("Purple accent, side-by-side From/For, per-line CGST/SGST")},
    };
    return choices;
}

InvoiceTemplate templateFromName(const QString& stored) {
    // Only layouts in the offered list can be found, so a template left out of templateChoices()
    // reads back as classic even if its name is valid.
    for (const TemplateChoice& c : templateChoices()) {
        if (InvoiceTemplates::name(c.value) == stored)
            return c.value;
    }
    return InvoiceTemplate::classic;
}

const TemplateChoice& choiceOf(InvoiceTemplate value) {
    for (const TemplateChoice& c : templateChoices()) {
        if (c.value == value)
            return c;
    }
    // The result is a reference, so there has to be an entry to return even for a value that is
    // not offered.
    return templateChoices().first();
}

const QList<PaperSize>& paperSizes() {
    // These values are the strings rollFormat compares. A size added here without its own branch
    // there would be laid out as 80 mm.
    static const QList<PaperSize> sizes{
        {QStringLiteral("58mm"), QStringLiteral("2-inch (58mm)")},
        {QStringLiteral("80mm"), QStringLiteral("3-inch (80mm)")},
        {QStringLiteral("112mm"), QStringLiteral("4-inch (112mm)")},
    };
    return sizes;
}

RollFormat rollFormat(const QString& paperSize) {
    if (paperSize == QLatin1String("58mm"))
        return {58, 3};
    if (paperSize == QLatin1String("112mm"))
        return {112, 5};
    return {80, 4};
}

namespace {
// Shared by the sample business and the sample customer.
const QString kSamplePhone = QStringLiteral("9876543210");
}

QVariantMap sampleBusiness(const BankTexts& bank, const std::optional<QByteArray>& logo) {
    // Only an empty text takes the sample; one made of spaces counts as typed and is shown as it
    // is.
    const auto typedOr = [](const QString& typed, const QString& sample) {
        return typed.isEmpty() ? sample : typed;
    };
    QVariantMap business{
        {QStringLiteral("name"), QStringLiteral("Your Business Name")},
        {QStringLiteral("gstin"), QStringLiteral("27AABCU9603R1ZM")},
        {QStringLiteral("address"), QStringLiteral("101, Business Park, Andheri East")},
        {QStringLiteral("city"), QStringLiteral("Mumbai")},
        {QStringLiteral("state"), QStringLiteral("Maharashtra")},
        {QStringLiteral("pincode"), QStringLiteral("400069")},
        {QStringLiteral("phone"), kSamplePhone},
        {QStringLiteral("email"), QStringLiteral("accounts@yourbusiness.in")},
        {QStringLiteral("bank_name"), typedOr(bank.name, QStringLiteral("State Bank of India"))},
        {QStringLiteral("bank_account"), typedOr(bank.account, QStringLiteral("30123456789012"))},
        {QStringLiteral("bank_ifsc"), typedOr(bank.ifsc, QStringLiteral("SBIN0001234"))},
        {QStringLiteral("bank_branch"), typedOr(bank.branch, QStringLiteral("Andheri Branch"))},
    };
    // The test is whether a logo was given, not whether it has content: an empty byte array still
    // adds the key.
    if (logo)
        business.insert(QStringLiteral("logo_bytes"), *logo);
    return business;
}

const QVariantMap& sampleInvoice() {
    // Amounts are texts and must agree with each other, as nothing here calculates them: 50000
    // less 2000 leaves 48000, and 4320 CGST plus 4320 SGST makes 56640. Nothing is paid, so the
    // due amount equals the total. When changing one figure, change those that follow from it.
    static const QVariantMap invoice{
        {QStringLiteral("invoice_number"), QStringLiteral("INV-2024-0001")},
        {QStringLiteral("date"), QStringLiteral("2024-12-01")},
        {QStringLiteral("due_date"), QStringLiteral("2024-12-31")},
        {QStringLiteral("payment_mode"), QStringLiteral("Bank Transfer")},
        {QStringLiteral("payment_status"), QStringLiteral("UNPAID")},
        {QStringLiteral("party_name"), QStringLiteral("Sample Customer Pvt. Ltd.")},
        {QStringLiteral("party_phone"), kSamplePhone},
        {QStringLiteral("party_gstin"), QStringLiteral("27AAACR5055K1Z5")},
        {QStringLiteral("party_address"),
         QStringLiteral("42, MG Road, Mumbai, Maharashtra - 400001")},
        {QStringLiteral("subtotal"), QStringLiteral("50000")},
        {QStringLiteral("discount"), QStringLiteral("2000")},
        {QStringLiteral("cgst"), QStringLiteral("4320")},
        {QStringLiteral("sgst"), QStringLiteral("4320")},
        {QStringLiteral("igst"), QStringLiteral("0")},
        {QStringLiteral("total"), QStringLiteral("56640")},
        {QStringLiteral("paid_amount"), QStringLiteral("0")},
        {QStringLiteral("due_amount"), QStringLiteral("56640")},
        {QStringLiteral("is_inter_state"), QStringLiteral("0")},
        {QStringLiteral("notes"), QStringLiteral("Goods delivered in good condition. Thank you!")},
    };
    return invoice;
}

const QVariantList& sampleItems() {
    // The lambda runs once, on the first call. In the first row, 10 at 2500 is 25000, and 8.64
    // percent off (2160) leaves the taxable 22840.
    static const QVariantList items = [] {
        // The layouts read a line's discount as a percentage and print its
        // taxable value and GST as given: each line's figures agree with its
        // total (total = taxable + CGST + SGST).
        const char* rows[][13] = {
            {"Premium Widget A", "84733099", "10", "Pcs", "2500", "8.64", "18", "2160", "2160", "0",
             "27160", "22840", "4320"},
            {"Standard Component B", "84733010", "5", "Box", "4500", "16.4", "18", "1890", "1890",
             "0", "22590", "18810", "3780"},
            {"Consulting Service", "998319", "1", "Nos", "1000", "0", "18", "90", "90", "0", "1180",
             "1000", "180"},
        };
        // Keys and row values are paired by position, so a new column needs the same place in
        // every row and here, and the count of 13 raised in both arrays and the loop.
        const char* keys[13] = {"product_name", "hsn_code",    "quantity", "unit",
                                "price",        "discount",    "gst_rate", "cgst_amount",
                                "sgst_amount",  "igst_amount", "total",    "taxable_amount",
                                "gst_amount"};
        QVariantList out;
        for (const auto& row : rows) {
            QVariantMap item;
            for (int k = 0; k < 13; ++k)
                item.insert(QLatin1String(keys[k]), QString::fromLatin1(row[k]));
            // Each item is a map of texts, numbers included, in the same form as the sample
            // invoice.
            out.append(item);
        }
        return out;
    }();
    return items;
}

}  // namespace invoice_settings
