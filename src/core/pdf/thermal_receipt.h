#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// A sales invoice as a roll-printer receipt: one page as wide as the paper and
// as long as its content, holding the receipt once per copy. Plain black text,
// no logo, no tax split by line and no amount in words.
namespace ThermalReceipt {

// A roll: its width and the margin kept on every side, in points; the length
// is whatever the content needs.
struct RollPaper {
    QString name;  // "58mm", "80mm", "112mm"
    double widthMm = 80;
    double marginMm = 4;
    double widthPt() const;
    double marginPt() const;
};

// "58mm" and "112mm" exactly; any other text (empty, "80 mm") is the 80 mm roll.
RollPaper paperFor(const QString& paperSize);

// The receipt's PDF; `copies` below 1 gives a page without a receipt. The maps
// are read leniently and left as they are. Raises AppError when the document
// cannot be written.
QByteArray render(const QVariantMap& business, int copies, const QVariantMap& document,
                  const QVariantList& items, const QString& paperSize, const QStringList& families);

}  // namespace ThermalReceipt
