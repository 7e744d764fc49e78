#pragma once

#include "core/models/invoice.h"
#include "core/pdf/document_input.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// What the sales invoice detail screen hands the document renderer: the
// business map with its logo and signature, the saved layout, the roll
// printer's settings and the invoice's own maps.
namespace InvoiceDocuments {

// The session's business (none: an empty map) with the images the
// preferences "business_logo_path" and "business_signature_path" point at;
// an image that cannot be read is left out.
QCoro::Task<QVariantMap> businessWithLogo(std::optional<QJsonObject> business);

// The preference "invoice_template" by its exact name; classic otherwise.
InvoiceTemplate loadTemplate();

struct ThermalSettings {
    QString paperSize;  // "80mm" when not set
    int copies = 1;     // 1 when not set or unreadable
};
ThermalSettings thermalSettings();

// The invoice's document map and its lines' item maps, in order.
QVariantMap documentMap(const Invoice& invoice);
QVariantList itemMaps(const Invoice& invoice);

}  // namespace InvoiceDocuments
