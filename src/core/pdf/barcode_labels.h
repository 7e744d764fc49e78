#pragma once

#include "core/models/product.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>

// Barcode label stocks, in-store EAN-13 codes and the label sheet PDF.

// A label stock: a sheet of labels in a grid, or a thermal roll (1 × 1) whose
// page is one label.
struct LabelLayout {
    QString name;
    QSizeF pageMm;  // width × height
    int columns = 1;
    int rows = 1;
    double labelWidthMm = 0;
    double labelHeightMm = 0;

    int perPage() const { return columns * rows; }
    bool isRoll() const { return columns == 1 && rows == 1; }
    // Under 24 mm high: no business name and smaller type.
    bool isSmall() const { return labelHeightMm < 24; }
    // Sheets: 7 mm at the sides, 12 mm at the top and bottom, less when the
    // rows need it (the 65-label sheet centres its taller grid). Rolls: none.
    double sideMarginMm() const;
    double topMarginMm() const;

    friend bool operator==(const LabelLayout&, const LabelLayout&) = default;
};

// The five stocks, the first being the default.
const QList<LabelLayout>& labelLayouts();

constexpr double kPointsPerMm = 72.0 / 25.4;

// The EAN-13 check digit of 12 digits, as one character.
QString ean13CheckDigit(const QString& twelveDigits);
// Exactly 13 ASCII digits whose last one is the check digit of the others.
bool isValidEan13(const QString& text);
// "2", the business id modulo 1000 in 3 digits, the product id in 8 digits,
// then the check digit. A product id of more than 8 digits would push the
// in-store prefix out of the code: raises AppError instead.
QString generatedEan13(qint64 productId, qint64 businessId);

using LabelItems = QList<QPair<Product, int>>;  // product, copies, in print order

// The products expanded by their copies and cut into pages of the stock.
QList<QList<Product>> labelPages(const LabelItems& items, const LabelLayout& layout);

// The labels as a PDF: EAN-13 for valid EAN-13 barcodes, Code 128 for any
// other barcode, "No barcode" without one. Raises AppError when a barcode
// cannot be encoded or the barcode module is missing.
QCoro::Task<QByteArray> buildLabelsPdf(QString businessName, LabelItems items, LabelLayout layout,
                                       bool showMrp, bool showSalePrice);
