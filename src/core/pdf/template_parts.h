#pragma once

#include "core/pdf/pdf_layout.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>

// Small pieces the invoice, document and statement layouts share: lenient
// map reading, text blocks, the logo placeholder icon and boxes the layout
// layer has no shape for (a line on some sides only, some corners rounded).
namespace TemplateParts {

inline QColor argb(quint32 v) {
    return QColor::fromRgba(v);
}

// The key's text form ("" when absent) and its number (0 when absent or
// unreadable).
QString str(const QVariantMap& m, const char* key);
double num(const QVariantMap& m, const char* key);
// `key` when present, else `fallback` (present wins even when empty or 0).
double numEither(const QVariantMap& m, const char* key, const char* fallback);
// `name`, or "Your Business" when the key is missing.
QString businessName(const QVariantMap& business);
// The non-empty ones of city, state (and pincode) joined by ", ".
QString placeLine(const QVariantMap& business, bool withPincode);
// The image in a byte-array value; null when it holds none.
QImage imageOf(const QVariant& value);

pdf::BlockPtr txt(const QString& s, double size, bool bold = false, QColor color = QColor(0, 0, 0),
                  Qt::Alignment align = Qt::AlignLeft);

// A picture glyph (frame, hills and sun) `size` points square, for a missing
// logo.
pdf::BlockPtr pictureIcon(double size, QColor color);
// `img` scaled up or down to fit a `width` × `height` box, aspect kept,
// centred.
pdf::BlockPtr fittedImage(QImage img, double width, double height);

enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
struct EdgeStyle {
    int edges = 0;  // Edge flags that get a line
    QColor line;
    double lineWidth = 0.5;
    QColor fill;  // invalid: none
    QMarginsF padding;
    // Corner radii: top-left, top-right, bottom-right, bottom-left.
    double radii[4] = {0, 0, 0, 0};
    double width = 0;      // > 0: this width
    double minHeight = 0;  // the box is at least this high
};
// `child` in a box with lines on the chosen sides and the chosen corners
// rounded.
pdf::BlockPtr edged(pdf::BlockPtr child, EdgeStyle style);

// Loads the document fonts and builds and writes the document off the UI
// thread. Raises AppError when the fonts or the document fail.
QCoro::Task<QByteArray> renderOffThread(std::function<pdf::Document()> build);

}  // namespace TemplateParts
