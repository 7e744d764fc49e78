/*
 * Turns invoices, sales documents and notes into PDF bytes by gathering what PdfService needs.
 * Each PDF function first awaits businessWithLogo, which adds logo and signature bytes to a copy
 * of the business's map, then builds the document's own maps and hands everything to a PdfService
 * call. Images are optional: one that cannot be read, fetched or decoded is left out and the
 * document is still made. A remote logo is fetched only from the configured server, which
 * resolveLogoUrl checks before fetchLogo runs.
 */
#include "core/services/invoice_documents.h"

#include "core/config/app_config.h"
#include "core/config/preference_keys.h"
#include "core/pdf/document_text.h"
#include "core/pdf/pdf_service.h"
#include "core/platform/preferences.h"
#include "core/services/business_settings_service.h"
#include "core/transport/http_transport.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace InvoiceDocuments {
namespace {

// A missing entry and a blank one look the same to callers; for an image path both mean that there
// is no file.
QString preferenceText(QLatin1String key) {
    const QVariant v = Preferences::instance().value(QString(key));
    return v.isValid() ? v.toString() : QString();
}

// The file's bytes when it holds a decodable image no larger than the cap;
// empty otherwise. Runs on a worker thread.
QByteArray readImageFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageBytes)
        return {};
    // Asks for one byte more than the cap, so a file that grew after the size check shows up as
    // too large and is not cut off at the cap.
    const QByteArray bytes = file.read(kMaxImageBytes + 1);
    // The decoding is only a test. The bytes are returned as they were in the file, in its own
    // image format.
    if (bytes.isEmpty() || bytes.size() > kMaxImageBytes || QImage::fromData(bytes).isNull())
        return {};
    return bytes;
}

QCoro::Task<QByteArray> imageFromFile(QString path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        co_return QByteArray();
    // Captures the path by copy, because the lambda runs on another thread.
    const auto reading = [path] {
        return readImageFile(path);
    };
    co_return co_await inBackground(reading);
}

// A port left out counts as the scheme's usual one, so https without a port matches https with
// port 443. The same host under http and https does not match.
bool sameServer(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& u) {
        return u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
    };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(a) == defaultPort(b);
}

// The host is checked too, since a text such as "http:logo.png" has a web scheme but names no
// server.
bool webScheme(const QUrl& u) {
    const QString s = u.scheme().toLower();
    return (s == QLatin1String("http") || s == QLatin1String("https")) && !u.host().isEmpty();
}

// GET `url` with a time-out and a size cap, without following redirects and
// without the API's headers or token. Empty unless a 2xx answer brought an
// image that decodes.
QCoro::Task<QByteArray> fetchLogo(QUrl url) {
    HttpRequest request;
    request.url = url;
    request.connectMs = kLogoTimeoutMs;
    request.receiveMs = kLogoTimeoutMs;
    // A redirect could lead to another server, past the check that resolveLogoUrl made on this
    // address.
    request.followRedirects = false;
    request.maxBytes = kMaxImageBytes;
    QCoro::Task<api_reply::HttpResult> answer = HttpTransport::perform(std::move(request));
    const api_reply::HttpResult r = co_await std::move(answer);
    if (r.outcome != api_reply::Outcome::Ok || r.body.isEmpty() || r.body.size() > kMaxImageBytes)
        co_return QByteArray();
    const QByteArray body = r.body;
    // Decoding a large image takes time, so this test runs in the background too; it works on its
    // own copy of the bytes.
    const auto decodes = [body] {
        return !QImage::fromData(body).isNull();
    };
    const bool ok = co_await inBackground(decodes);
    co_return ok ? body : QByteArray();
}

}  // namespace

// Without a business the map starts empty, so it can only gain the images named in the local
// preferences.
QCoro::Task<QVariantMap> businessWithLogo(std::optional<QJsonObject> business) {
    const QVariantMap map = business ? business->toVariantMap() : QVariantMap();
    const auto logoPath = preferenceText(PreferenceKeys::businessLogoPath);
    const auto signaturePath = preferenceText(PreferenceKeys::businessSignaturePath);
    co_return co_await withLogoAndSignature(map, logoPath, signaturePath);
}

// A full address must match the base in scheme, host and port. Any other text is joined to the
// base's path, less a last folder named api. With a base path of /shop/api, "uploads\logo 1.png"
// becomes /shop/uploads/logo%201.png.
std::optional<QUrl> resolveLogoUrl(const QString& logoPath, const QUrl& base) {
    const QString path = logoPath.trimmed();
    if (path.isEmpty() || !base.isValid() || !webScheme(base))
        return std::nullopt;
    const QUrl given(path, QUrl::StrictMode);
    if (given.isValid() && !given.scheme().isEmpty()) {
        if (webScheme(given) && sameServer(given, base))
            return given;
        return std::nullopt;  // another host, a local file or another scheme
    }
    QStringList segments = base.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty() && segments.last().toLower() == QLatin1String("api"))
        segments.removeLast();
    QString copy = path;
    copy.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& s : copy.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("..") || s == QLatin1String("."))
            return std::nullopt;  // stays under the server's root
        segments << s;
    }
    QStringList encoded;
    // Each segment is encoded by itself, so a # or ? in a file name stays part of the path
    // ("a#b.png" becomes "a%23b.png") while the slashes added below remain separators.
    for (const QString& s : segments) encoded << QString::fromLatin1(QUrl::toPercentEncoding(s));
    QUrl url = base;
    // StrictMode takes the path as already encoded. The default mode would encode the percent
    // signs again and turn %20 into %2520.
    url.setPath(QLatin1Char('/') + encoded.join(QLatin1Char('/')), QUrl::StrictMode);
    return url;
}

QCoro::Task<std::optional<QUrl>> resolveRemoteLogoUrl(QString logoPath) {
    const QString base = co_await AppConfig::getBaseUrl();
    co_return resolveLogoUrl(logoPath, QUrl(base));
}

// Tries three sources in order: bytes already in the map, the local file, then the server's
// logo_path. A local file that exists but holds no usable image ends the search, and the server is
// not asked.
QCoro::Task<QVariantMap> withLogo(QVariantMap business, QString localPath) {
    const QVariant have = business.value(QStringLiteral("logo_bytes"));
    if (have.isValid() && !have.isNull())
        co_return business;
    try {
        if (!localPath.isEmpty() && QFileInfo(localPath).isFile()) {
            const QByteArray bytes = co_await imageFromFile(localPath);
            if (bytes.isEmpty())
                co_return business;
            QVariantMap copy = business;
            copy.insert(QStringLiteral("logo_bytes"), bytes);
            co_return copy;
        }
        const QString logoPath = DocumentText::textOf(business.value(QStringLiteral("logo_path")));
        const std::optional<QUrl> url = co_await resolveRemoteLogoUrl(logoPath);
        if (!url)
            co_return business;
        const QByteArray bytes = co_await fetchLogo(*url);
        if (bytes.isEmpty())
            co_return business;
        QVariantMap copy = business;
        copy.insert(QStringLiteral("logo_bytes"), bytes);
        co_return copy;
    } catch (...) {
        // A failure costs the logo and not the document. The map goes back as it was given, since
        // the steps above insert into a copy.
        co_return business;
    }
}

QCoro::Task<QVariantMap> withLogoAndSignature(QVariantMap business, QString logoPath,
                                              QString signaturePath) {
    QVariantMap withLogoMap = co_await withLogo(std::move(business), std::move(logoPath));
    try {
        // A signature comes from a local file only. If reading it fails, the map keeps the logo it
        // may already have.
        const QByteArray sign = co_await imageFromFile(signaturePath);
        if (!sign.isEmpty())
            withLogoMap.insert(QStringLiteral("signature_bytes"), sign);
    } catch (...) {
    }
    co_return withLogoMap;
}

// With no template saved, fromName receives an empty text and decides which layout that means.
InvoiceTemplate loadTemplate() {
    return InvoiceTemplates::fromName(preferenceText(PreferenceKeys::invoiceTemplate));
}

QString upiId() {
    return BusinessSettingsService::instance().upiId().trimmed();
}

PreviewBusiness previewBusiness() {
    return PreviewBusiness::fromSettings(BusinessSettingsService::instance().snapshot());
}

ThermalSettings thermalSettings() {
    ThermalSettings s;
    const QVariant size = Preferences::instance().value(QString(PreferenceKeys::thermalPaperSize));
    s.paperSize = size.isValid() ? size.toString() : QStringLiteral("80mm");
    const QVariant copies = Preferences::instance().value(QString(PreferenceKeys::thermalCopies));
    bool ok = false;
    const int n = copies.isValid() ? copies.toInt(&ok) : 1;
    // ok also stays false when nothing is stored, so that case is tested by itself. A stored "2"
    // gives 2, and a text that is no number, such as "two", gives 1.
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

// The invoice is taken by value because it is read after the images are awaited, which can last as
// long as a logo download; a reference might no longer be valid then.
QCoro::Task<QByteArray> salesInvoicePdf(Invoice invoice, std::optional<QJsonObject> business) {
    const QVariantMap withImages = co_await businessWithLogo(std::move(business));
    const InvoiceTemplate layout = loadTemplate();
    const auto document = documentMap(invoice);
    const auto items = itemMaps(invoice);
    const auto upi = upiId();
    co_return co_await PdfService::generateSalesInvoice(withImages, document, items, layout, upi);
}

// Paper size and copies come from the argument. The saved ones apply only if the caller passes the
// result of thermalSettings.
QCoro::Task<QByteArray> thermalReceiptPdf(Invoice invoice, std::optional<QJsonObject> business,
                                          ThermalSettings settings) {
    const QVariantMap withImages = co_await businessWithLogo(std::move(business));
    const auto document = documentMap(invoice);
    const auto items = itemMaps(invoice);
    co_return co_await PdfService::generateThermalInvoice(withImages, settings.copies, document,
                                                          items, settings.paperSize);
}

QCoro::Task<QByteArray> salesDocPdf(SalesDoc doc, InvoiceTemplate layout,
                                    std::optional<QJsonObject> business) {
    const QVariantMap withImages = co_await businessWithLogo(std::move(business));
    const QVariantList items = doc.itemMaps();
    const QVariantMap document = doc.documentMap();
    // Both calls take the same arguments; whatever is not marked as an order is laid out as a
    // quotation.
    if (doc.order)
        co_return co_await PdfService::generateSalesOrder(withImages, items, document, layout);
    co_return co_await PdfService::generateQuotation(withImages, items, document, layout);
}

QCoro::Task<QByteArray> notePdf(SimpleNote note, std::optional<QJsonObject> business) {
    const QVariantMap withImages = co_await businessWithLogo(std::move(business));
    // A note brings only the customer's name, so the party map holds that one key. The note's kind
    // then selects both the rows and the title.
    const QVariantMap party{{QStringLiteral("party_name"), note.customerName}};
    const QList<QPair<QString, QString>> rows = simple_note::pdfRows(note.kind, note);
    const auto title = NoteTexts::of(note.kind).pdfTitle;
    co_return co_await PdfService::generateSimpleDocument(withImages, note.date, note.number, rows,
                                                          party, title);
}

}  // namespace InvoiceDocuments
