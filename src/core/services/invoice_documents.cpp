#include "core/services/invoice_documents.h"

#include "core/config/preference_keys.h"
#include "core/pdf/pdf_service.h"
#include "core/platform/preferences.h"

namespace InvoiceDocuments {
namespace {

QString preferenceText(QLatin1String key) {
    const QVariant v = Preferences::instance().value(QString(key));
    return v.isValid() ? v.toString() : QString();
}

}  // namespace

QCoro::Task<QVariantMap> businessWithLogo(std::optional<QJsonObject> business) {
    const QVariantMap map = business ? business->toVariantMap() : QVariantMap();
    co_return co_await PdfService::withLogoAndSignature(
        map, preferenceText(PreferenceKeys::businessLogoPath),
        preferenceText(PreferenceKeys::businessSignaturePath));
}

InvoiceTemplate loadTemplate() {
    return InvoiceTemplates::fromName(preferenceText(PreferenceKeys::invoiceTemplate));
}

ThermalSettings thermalSettings() {
    ThermalSettings s;
    const QVariant size = Preferences::instance().value(QString(PreferenceKeys::thermalPaperSize));
    s.paperSize = size.isValid() ? size.toString() : QStringLiteral("80mm");
    const QVariant copies = Preferences::instance().value(QString(PreferenceKeys::thermalCopies));
    bool ok = false;
    const int n = copies.isValid() ? copies.toInt(&ok) : 1;
    s.copies = ok || !copies.isValid() ? n : 1;
    return s;
}

QVariantMap documentMap(const Invoice& invoice) {
    return invoice.toJson().toVariantMap();
}

QVariantList itemMaps(const Invoice& invoice) {
    QVariantList out;
    out.reserve(invoice.items.size());
    for (const InvoiceItem& item : invoice.items) out.append(item.toJson().toVariantMap());
    return out;
}

}  // namespace InvoiceDocuments
