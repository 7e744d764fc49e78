#include "modules/gstr2b_reader.h"

#include "base/reply.h"
#include "base/request_values.h"
#include "core/utils/gst_utils.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>
#include <utility>

namespace srv::gstr2b {

namespace {

// An amount of the file in paise; anything unreadable or out of range is 0,
// since the file is the portal's and one odd figure must not lose the rest.
qint64 paiseOf(const QJsonValue& value) {
    try {
        return RequestValues::paise(value, QString()).value_or(0);
    } catch (...) {
        return 0;
    }
}

QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

// Sums of a section with a few hundred thousand invoices stay far below the
// 64-bit range; each addition still saturates so a hostile file cannot wrap.
qint64 add(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

// The invoices (`inv`, numbered `inum`) or notes (`nt`, numbered `ntnum`,
// of type `typ`) of one supplier: credit notes to `credits`, invoices and
// debit notes to `out`.
void readSupplier(const QJsonObject& supplier, const char* list, const char* numberKey,
                  QList<PortalInvoice>& out, QList<PortalInvoice>* credits) {
    const QString gstin = GstUtils::normalizeGstin(textOf(supplier.value(QLatin1String("ctin"))));
    const QString name = textOf(supplier.value(QLatin1String("trdnm")));
    for (const QJsonValue& iv : supplier.value(QLatin1String(list)).toArray()) {
        const QJsonObject inv = iv.toObject();
        PortalInvoice p;
        p.supplierGstin = gstin;
        p.supplierName = name;
        p.number = textOf(inv.value(QLatin1String(numberKey)));
        p.key = invoiceKey(p.number);
        p.serial = serialKey(p.number, p.key);
        p.date = textOf(inv.value(QLatin1String("dt")));
        p.valuePaise = paiseOf(inv.value(QLatin1String("val")));
        for (const QJsonValue& itv : inv.value(QLatin1String("items")).toArray()) {
            const QJsonObject item = itv.toObject();
            p.taxablePaise = add(p.taxablePaise, paiseOf(item.value(QLatin1String("txval"))));
            const std::pair<const char*, qint64*> heads[] = {{"igst", &p.igstPaise},
                                                             {"cgst", &p.cgstPaise},
                                                             {"sgst", &p.sgstPaise},
                                                             {"cess", nullptr}};
            for (const auto& [head, sum] : heads) {
                const qint64 paise = paiseOf(item.value(QLatin1String(head)));
                p.taxPaise = add(p.taxPaise, paise);
                if (sum)
                    *sum = add(*sum, paise);
            }
        }
        const bool credit =
            credits && textOf(inv.value(QLatin1String("typ"))).toUpper() == QLatin1String("C");
        (credit ? *credits : out).append(std::move(p));
    }
}

void readOne(const QJsonObject& outer, PortalFile& file) {
    // The portal wraps the return in {"chksum": …, "data": {…}}.
    const QJsonValue inner = outer.value(QLatin1String("data"));
    const QJsonObject data = inner.isObject() ? inner.toObject() : outer;
    if (file.gstin.isEmpty())
        file.gstin = GstUtils::normalizeGstin(textOf(data.value(QLatin1String("gstin"))));
    if (file.month == 0) {
        const QString period = textOf(data.value(QLatin1String("rtnprd")));
        bool okMonth = false, okYear = false;
        const int month = period.left(2).toInt(&okMonth);
        const int year = period.mid(2).toInt(&okYear);
        if (period.size() == 6 && okMonth && okYear && month >= 1 && month <= 12 && year >= 2000 &&
            year <= 2999) {
            file.month = month;
            file.year = year;
        }
    }
    const QJsonObject docs = data.value(QLatin1String("docdata")).toObject();
    const QJsonArray suppliers = docs.value(QLatin1String("b2b")).toArray();
    // Room for every invoice at once: a file holds tens of thousands, and
    // growing the list step by step moves them all each time.
    qsizetype count = file.invoices.size();
    for (const QJsonValue& supplier : suppliers)
        count += supplier.toObject().value(QLatin1String("inv")).toArray().size();
    file.invoices.reserve(count);
    for (const QJsonValue& supplier : suppliers)
        readSupplier(supplier.toObject(), "inv", "inum", file.invoices, nullptr);
    for (const QJsonValue& supplier : docs.value(QLatin1String("cdnr")).toArray())
        readSupplier(supplier.toObject(), "nt", "ntnum", file.invoices, &file.creditNotes);
}

}  // namespace

QString PortalFile::period() const {
    if (month == 0)
        return {};
    return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

QString invoiceKey(const QString& number) {
    QString key;
    key.reserve(number.size());
    for (const QChar c : number) {
        if (!c.isLetterOrNumber())
            continue;
        key.append(c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c);
    }
    return key;
}

QString serialKey(const QString& number) {
    return serialKey(number, invoiceKey(number));
}

QString serialKey(const QString& number, const QString& key) {
    if (key.isEmpty() || !(key.back() >= u'0' && key.back() <= u'9'))
        return {};
    // The serial is the number's last run of digits, not the key's: in
    // INV/2025/007 it is 007, after the prefix INV2025. What stands after it
    // in the number are separators, so it ends the key too.
    qsizetype end = number.size();
    while (end > 0 && !(number[end - 1] >= u'0' && number[end - 1] <= u'9')) --end;
    qsizetype start = end;
    while (start > 0 && number[start - 1] >= u'0' && number[start - 1] <= u'9') --start;
    qsizetype zeros = start;
    while (zeros + 1 < end && number[zeros] == u'0') ++zeros;
    QString out = key.left(key.size() - (end - start));
    out += u'#';
    out += QStringView(number).mid(zeros, end - zeros);
    return out;
}

PortalFile read(const QJsonValue& data) {
    PortalFile file;
    if (data.isObject()) {
        readOne(data.toObject(), file);
    } else if (data.isArray()) {
        for (const QJsonValue& part : data.toArray()) readOne(part.toObject(), file);
    } else {
        throw ApiError(422, QStringLiteral("The GSTR-2B file must be a JSON object or list"));
    }
    return file;
}

}  // namespace srv::gstr2b
