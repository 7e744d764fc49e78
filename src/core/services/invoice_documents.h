#pragma once

#include "core/models/invoice.h"
#include "core/models/invoice_entry_display.h"
#include "core/models/sales_doc_detail.h"
#include "core/models/simple_note.h"
#include "core/pdf/document_input.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// What the document screens hand the PDF renderer, gathered here so that the
// renderer only prints what it is given: the business map with its logo
// (from the file the preferences name, else from the business server) and
// signature, the saved layout and UPI id, the roll printer's settings, the
// documents' own maps, and each document's PDF as its detail screen prints it.
namespace InvoiceDocuments {

// The largest logo or signature file taken, and the logo request's limit.
inline constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
inline constexpr int kLogoTimeoutMs = 15000;

// The session's business (none: an empty map) with the images the
// preferences "business_logo_path" and "business_signature_path" point at;
// an image that cannot be read is left out.
QCoro::Task<QVariantMap> businessWithLogo(std::optional<QJsonObject> business);

// The business map with `logo_bytes`: kept when already there, else read
// from `localPath`, else fetched from the business server's `logo_path`.
// Never fails: a missing, unreadable, oversized or undecodable image, or a
// logo elsewhere than on the server, leaves the map as it was.
QCoro::Task<QVariantMap> withLogo(QVariantMap business, QString localPath);
// withLogo, then `signature_bytes` from `signaturePath` when it holds an image.
QCoro::Task<QVariantMap> withLogoAndSignature(QVariantMap business, QString logoPath,
                                              QString signaturePath);
// The logo's address on the server at `base`: a path is put under the
// base's root (its last segment dropped when it is "api"); an absolute
// address is kept only when it is on the same server (http or https, same
// host and port). None for anything else.
std::optional<QUrl> resolveLogoUrl(const QString& logoPath, const QUrl& base);
// resolveLogoUrl against the saved server address.
QCoro::Task<std::optional<QUrl>> resolveRemoteLogoUrl(QString logoPath);

// The preference "invoice_template" by its exact name; classic otherwise.
InvoiceTemplate loadTemplate();
// The business's UPI id for the payment code (empty when not set).
QString upiId();
// The business block of the invoice preview, from the general settings.
PreviewBusiness previewBusiness();

struct ThermalSettings {
    QString paperSize;  // "80mm" when not set
    int copies = 1;     // 1 when not set or unreadable
};
ThermalSettings thermalSettings();

// The invoice's document map and its lines' item maps, in order.
QVariantMap documentMap(const Invoice& invoice);
QVariantList itemMaps(const Invoice& invoice);

// The PDFs of the detail screens: a sales invoice in the saved layout, its
// roll-printer receipt, a quotation, proforma or order in `layout`, and a
// challan or credit note in the simple document layout.
QCoro::Task<QByteArray> salesInvoicePdf(Invoice invoice, std::optional<QJsonObject> business);
QCoro::Task<QByteArray> thermalReceiptPdf(Invoice invoice, std::optional<QJsonObject> business,
                                          ThermalSettings settings);
QCoro::Task<QByteArray> salesDocPdf(SalesDoc doc, InvoiceTemplate layout,
                                    std::optional<QJsonObject> business);
QCoro::Task<QByteArray> notePdf(SimpleNote note, std::optional<QJsonObject> business);

}  // namespace InvoiceDocuments
