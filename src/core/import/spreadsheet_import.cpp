/*
 * Turns the first sheet of a spreadsheet into records ready to import, and builds the sample
 * workbook for it. readSheet feeds rows to Sheet::addRow in the background; autoMapping then
 * proposes a header for each field, mappedRows reorders cells by that mapping, usableRows keeps
 * records with a name, and toJson labels the values. The lists in fields() tie this together: a
 * record holds its values by position only, so mapping, preview and JSON must use the same field
 * list.
 */
#include "core/import/spreadsheet_import.h"

#include "core/export/export_format.h"
#include "core/export/xlsx_writer.h"
#include "core/import/spreadsheet_reader.h"
#include "core/models/table_model.h"
#include "core/platform/app_modules.h"
#include "core/utils/app_error.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>

namespace spreadsheet_import {

namespace {

// Labels go through UTF-8 because some hold signs like ₹, which Latin-1 lacks.
Field field(const char* key, const char* label, bool required = false) {
    return {QLatin1String(key), QString::fromUtf8(label), required};
}

// Case, spaces, signs and letters outside a-z fall away: "Sale Price (₹)" becomes "saleprice", and
// a header wholly in another script becomes empty, which no rule matches.
QString normalised(const QString& header) {
    QString out;
    for (const QChar c : header.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out += c;
    }
    return out;
}

bool equalsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text == QLatin1String(w))
            return true;
    return false;
}

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.contains(QLatin1String(w)))
            return true;
    return false;
}

// Whether the rule of field `key` holds for a normalised header.
bool matches(const QString& key, const QString& h) {
    if (key == QLatin1String("name"))
        return equalsAny(h, {"name", "itemname", "productname", "partyname"});
    // The first test is wide, so "wholesaleprice" counts as a sale price, while "price" has to be
    // the whole header so that "purchaseprice" is not caught here.
    if (key == QLatin1String("sale_price"))
        return h.contains(QLatin1String("sale")) || equalsAny(h, {"price", "mrp", "sellingprice"});
    if (key == QLatin1String("purchase_price"))
        return containsAny(h, {"purchase", "cost"});
    if (key == QLatin1String("stock"))
        return equalsAny(h, {"stock", "qty", "quantity", "openingstock"});
    if (key == QLatin1String("unit"))
        return h == QLatin1String("unit");
    if (key == QLatin1String("hsn_code"))
        return h.contains(QLatin1String("hsn"));
    if (key == QLatin1String("gst_rate"))
        return containsAny(h, {"gst", "tax"});
    if (key == QLatin1String("category"))
        return h.contains(QLatin1String("categ"));
    if (key == QLatin1String("phone"))
        return equalsAny(h, {"phone", "mobile", "contact"});
    if (key == QLatin1String("email"))
        return h == QLatin1String("email");
    if (key == QLatin1String("gstin"))
        return h == QLatin1String("gstin") || containsAny(h, {"gstno", "gstnumber"});
    if (key == QLatin1String("address"))
        return h == QLatin1String("address");
    if (key == QLatin1String("city"))
        return h == QLatin1String("city");
    if (key == QLatin1String("state"))
        return h == QLatin1String("state");
    if (key == QLatin1String("opening_balance"))
        return containsAny(h, {"opening", "balance"});
    // A key with no rule is never detected, so a new field needs one above to be mapped
    // automatically.
    return false;
}

}  // namespace

// Built on first use and kept, so references stay valid. The order matters: it ranks the fields in
// detect() and gives each value its place in a record and in the template's sample row.
const QList<Field>& fields(ImportType type) {
    static const QList<Field> products{
        field("name", "Name *", true),
        field("sale_price", "Sale Price (₹)"),
        field("purchase_price", "Purchase Price (₹)"),
        field("stock", "Opening Stock"),
        field("unit", "Unit (Pcs/Kg/L…)"),
        field("hsn_code", "HSN Code"),
        field("gst_rate", "GST %"),
        field("category", "Category"),
    };
    static const QList<Field> parties{
        field("name", "Name *", true), field("phone", "Phone"),
        field("email", "Email"),       field("gstin", "GSTIN"),
        field("address", "Address"),   field("city", "City"),
        field("state", "State"),       field("opening_balance", "Opening Balance"),
    };
    // Types other than Products share the party list.
    return type == ImportType::Products ? products : parties;
}

// The first field whose rule holds wins: "Purchase GST" fits both purchase_price and gst_rate and
// goes to purchase_price, which comes earlier. An unknown header gives an empty string.
QString detect(const QString& header, ImportType type) {
    const QString h = normalised(header);
    for (const Field& f : fields(type))
        if (matches(f.key, h))
            return f.key;
    return {};
}

// Returns false, with overLimit set, once a limit is hit; a data row that hits it is not kept.
// Headers and kept cells share one character budget.
bool Sheet::addRow(const QStringList& cells) {
    const auto tooMuchText = [this] {
        overLimit = QStringLiteral(
            "The sheet holds more text than one import can take. Split it into smaller files.");
        return false;
    };
    // The first row given supplies the headers, even when it is blank.
    if (empty) {
        empty = false;
        for (int column = 0; column < cells.size(); ++column) {
            const QString text = cells[column].trimmed();
            if (!text.isEmpty()) {
                heldChars += text.size();
                if (heldChars > kMaxChars)
                    return tooMuchText();
                // The original column is kept because blank headers are left out: "Name", "",
                // "Phone" yields columns 0 and 2.
                headers.append({text, column});
            }
        }
        return true;
    }
    QStringList row;
    row.reserve(headers.size());
    bool any = false;
    qint64 chars = 0;
    for (const Header& h : std::as_const(headers)) {
        // Rows may be shorter than the header row; the lacking cells count as empty. Cells under
        // no header are ignored.
        const QString text = h.column < cells.size() ? cells[h.column].trimmed() : QString();
        any = any || !text.isEmpty();
        chars += text.size();
        // Counted before it is kept: a trimmed copy of a huge shared text is
        // refused before the next one is made.
        if (heldChars + chars > kMaxChars)
            return tooMuchText();
        row.append(text);
    }
    // Blank rows are passed over before the row limit is checked, so they cannot use it up.
    if (!any)
        return true;
    if (rows.size() >= kMaxRows) {
        overLimit = QStringLiteral(
                        "The sheet has more than %L1 rows. Import at most %L1 rows at a "
                        "time: split it into smaller files.")
                        .arg(kMaxRows);
        return false;
    }
    heldChars += chars;
    rows.append({row});
    return true;
}

// Two headers for one field, such as "Price" and "MRP", leave the left one mapped and the other
// unused.
Mapping autoMapping(const Sheet& sheet, ImportType type) {
    Mapping mapping;
    QList<bool> taken(sheet.headers.size(), false);
    for (const Field& f : fields(type)) {
        for (qsizetype i = 0; i < sheet.headers.size(); ++i) {
            if (!taken[i] && detect(sheet.headers[i].text, type) == f.key) {
                mapping.insert(f.key, sheet.headers[i].text);
                taken[i] = true;
                break;
            }
        }
    }
    return mapping;
}

QList<ImportRecord> mappedRows(const Sheet& sheet, const Mapping& mapping, ImportType type) {
    // The position of each field's header among the headers, or -1.
    QList<qsizetype> at;
    for (const Field& f : fields(type)) {
        qsizetype index = -1;
        const auto it = mapping.constFind(f.key);
        if (it != mapping.cend() && !it->isEmpty()) {
            for (qsizetype i = 0; i < sheet.headers.size(); ++i) {
                // The mapping holds header texts, so of two equal headers the leftmost is read.
                if (sheet.headers[i].text == *it) {
                    index = i;
                    break;
                }
            }
        }
        // One entry per field, found or not, keeps positions in step with fields().
        at.append(index);
    }
    QList<ImportRecord> out;
    out.reserve(sheet.rows.size());
    for (const SheetRow& row : sheet.rows) {
        ImportRecord mapped;
        mapped.values.reserve(at.size());
        for (const qsizetype i : std::as_const(at))
            mapped.values.append(i >= 0 && i < row.cells.size() ? row.cells[i] : QString());
        out.append(mapped);
    }
    return out;
}

QList<ImportRecord> usableRows(const QList<ImportRecord>& mapped) {
    QList<ImportRecord> out;
    for (const ImportRecord& record : mapped)
        if (record.hasName())
            out.append(record);
    return out;
}

// Each field appears as a string, an empty one where the record has fewer values, since value()
// tolerates an index past the end. `type` must have the same field list the record was mapped
// with.
QJsonObject ImportRecord::toJson(ImportType type) const {
    const QList<Field>& list = fields(type);
    QJsonObject object;
    for (qsizetype i = 0; i < list.size(); ++i) object.insert(list[i].key, values.value(i));
    return object;
}

void previewTable(TableModel& model, const QList<ImportRecord>& records, ImportType type) {
    QList<TableColumn> columns;
    for (const Field& f : fields(type)) {
        QString title = f.label;
        // "Name *" shows as "Name": the required mark is dropped here, while templateTable keeps
        // it.
        if (title.endsWith(QLatin1String(" *")))
            title.chop(2);
        columns << TableColumn{title};
    }
    QList<TableRow> rows;
    for (const ImportRecord& record : records) {
        TableRow row;
        for (const QString& value : record.values) row.add(value);
        rows << std::move(row);
    }
    model.setTable(std::move(columns), std::move(rows));
}

// Only a plain "s" is added: for "row", 1 gives "1 row" and 0 gives "0 rows". The two-text arg()
// fills both places in one pass, so a % in `word` is left alone.
QString countText(qsizetype n, const QString& word) {
    return QStringLiteral("%1 %2%3").arg(n).arg(word, n == 1 ? QString() : QStringLiteral("s"));
}

void templateTable(TableModel& model, ImportType type) {
    QList<TableColumn> columns;
    for (const Field& f : fields(type)) columns << TableColumn{f.label};
    // The cells follow the order of fields(), so a change there has to be repeated here.
    const TableRow sample =
        type == ImportType::Products
            ? TableRow{QStringLiteral("Sample Product"),
                       QStringLiteral("500"),
                       QStringLiteral("350"),
                       QStringLiteral("100"),
                       QStringLiteral("Pcs"),
                       QStringLiteral("1234"),
                       QStringLiteral("18"),
                       QStringLiteral("General")}
            : TableRow{QStringLiteral("Sample Party"),      QStringLiteral("9876543210"),
                       QStringLiteral("party@example.com"), QStringLiteral("27AAPFU0939F1ZV"),
                       QStringLiteral("123 Main Street"),   QStringLiteral("Mumbai"),
                       QStringLiteral("Maharashtra"),       QStringLiteral("0")};
    model.setTable(std::move(columns), {sample});
}

QByteArray templateWorkbook(ImportType type) {
    TableModel model;
    templateTable(model, type);
    // Every sample value stays text, as a person would type it.
    const ExportSheet sheet = ExportSheet::of(model);
    // No widths or fill are set, so the header is bold only.
    XlsxWriter book(QStringLiteral("Sheet1"));
    book.writeHeader(sheet.headers);
    for (const ExportRow& row : sheet.rows) {
        for (const ExportCell& cell : row) book.text(ExportFormat::cellText(cell));
        book.endRow();
    }
    return book.finish();
}

QString templateFileName(ImportType type) {
    const char* name = type == ImportType::Products    ? "products"
                       : type == ImportType::Customers ? "customers"
                                                       : "vendors";
    return QStringLiteral("veltrona_%1_template.xlsx").arg(QLatin1String(name));
}

// `bytes` is taken by value so the coroutine holds its own copy across suspensions. A sheet that
// cannot be read or breaks a limit ends in an AppError carrying the text to show.
QCoro::Task<Sheet> readSheet(QByteArray bytes, QObject* context,
                             std::function<void(double)> onProgress) {
    SpreadsheetReader* reader =
        co_await AppModules::load<SpreadsheetReader>(QStringLiteral("spreadsheet"));
    // Progress crosses to the caller's thread as calls queued on `relay`,
    // which outlives the worker (this frame awaits it); whether the context
    // still lives is asked on that thread.
    QObject relay;
    // Destroying `relay` at the end also drops calls still queued for it, so no earlier share can
    // follow the final 1.0.
    QObject* relayPtr = &relay;
    QPointer<QObject> receiver(context);
    auto work = [reader, bytes, relayPtr, receiver, onProgress]() {
        Sheet sheet;
        const QString error = reader->readFirstSheet(
            bytes, [&sheet](const QStringList& cells) { return sheet.addRow(cells); },
            [relayPtr, receiver, onProgress](double share) {
                if (!onProgress)
                    return;
                QMetaObject::invokeMethod(
                    relayPtr,
                    [receiver, onProgress, share] {
                        if (receiver)
                            onProgress(share);
                    },
                    Qt::QueuedConnection);
            });
        // The reader's own error comes first; after it, a sheet that addRow cut short is refused
        // as a whole instead of being imported in part.
        if (!error.isEmpty())
            throw AppError(error);
        if (!sheet.overLimit.isEmpty())
            throw AppError(sheet.overLimit);
        return sheet;
    };
    Sheet sheet = co_await inBackground(work);
    // The last queued share may still wait when the work ends; the end is
    // said here, once.
    if (onProgress && receiver)
        onProgress(1.0);
    co_return sheet;
}

}  // namespace spreadsheet_import
