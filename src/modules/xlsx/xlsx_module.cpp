// The spreadsheet module: writes an XlsxSheet with libxlsxwriter. Kept out of
// the app's link so a start does not load the library.
#include "core/export/xlsx_encoder.h"
#include "core/platform/module_entry.h"

#include <xlsxwriter.h>
#include <QFile>
#include <QTemporaryFile>

#include <cmath>
#include <cstring>

namespace {

// Holds no members, so an encode call works on its own locals and the single instance below can
// serve repeated calls.
class Encoder : public XlsxEncoder {
public:
    XlsxResult encode(const XlsxSheet& sheet, const QString& tempDir) const override {
        XlsxResult result;
        // The writer only writes to a named file: reserve one, write, read back.
        QTemporaryFile file(tempDir + QStringLiteral("/export_XXXXXX.xlsx"));
        // Opening creates the file and fixes its unique name. The close further down gives up the
        // handle but not the file, which the QTemporaryFile still deletes when it goes out of
        // scope, including on the early returns.
        if (!file.open()) {
            result.error =
                QStringLiteral("Could not create a temporary file: ") + file.errorString();
            return result;
        }
        const QByteArray path = file.fileName().toLocal8Bit();
        file.close();
        // Named so that the bytes outlive the pointer stored in options.tmpdir; taken from a
        // temporary, it would dangle before workbook_new_opt reads it.
        const QByteArray tmp = tempDir.toLocal8Bit();

        lxw_workbook_options options{};
        // In this mode the library flushes a row once a later one begins, so cells must arrive in
        // row order: the header at row 0 first, then the data downwards.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmp.constData());
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        if (!book) {
            result.error = QStringLiteral("Could not start the workbook");
            return result;
        }
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(book, name.constData());
        // workbook_close also frees the book, so this early exit has to call it as well.
        if (!ws) {
            workbook_close(book);
            result.error = QStringLiteral("The sheet name \"%1\" is not allowed").arg(sheet.name);
            return result;
        }
        lxw_format* header = workbook_add_format(book);
        format_set_bold(header);
        if (sheet.headerFill) {
            format_set_pattern(header, LXW_PATTERN_SOLID);
            format_set_bg_color(header, lxw_color_t(sheet.headerFillRgb));
        }
        for (int c = 0; c < sheet.columnWidths.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.columnWidths[c], nullptr);

        lxw_error failure = LXW_NO_ERROR;
        // Writes one cell and keeps the first error while later cells are still tried. A number
        // that is not finite falls through to the last branch: NaN in a header becomes a blank
        // formatted cell, while in a data row, where format is null, nothing is written.
        auto put = [&](lxw_row_t row, lxw_col_t col, const XlsxCell& cell, lxw_format* format) {
            lxw_error e = LXW_NO_ERROR;
            if (cell.kind == XlsxCell::Kind::Number && std::isfinite(cell.number)) {
                e = worksheet_write_number(ws, row, col, cell.number, format);
            } else if (cell.kind == XlsxCell::Kind::Text && !cell.text.isEmpty()) {
                const QByteArray utf8 = cell.text.toUtf8();
                e = worksheet_write_string(ws, row, col, utf8.constData(), format);
            } else if (format) {
                e = worksheet_write_blank(ws, row, col, format);
            }
            if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR)
                failure = e;
        };
        for (int c = 0; c < sheet.headers.size(); ++c)
            put(0, lxw_col_t(c), sheet.headers[c], header);
        // Row 0 belongs to the headers even when there are none, so sheet.rows[0] lands in
        // worksheet row 1.
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QList<XlsxCell>& row = sheet.rows[r];
            for (int c = 0; c < row.size(); ++c)
                put(lxw_row_t(r + 1), lxw_col_t(c), row[c], nullptr);
        }
        // Called after a failed cell too, since it releases the book; ws and header are invalid
        // from here. An earlier cell error takes precedence over the one from closing.
        const lxw_error closed = workbook_close(book);
        if (failure == LXW_NO_ERROR)
            failure = closed;
        if (failure != LXW_NO_ERROR) {
            QFile::remove(file.fileName());
            result.error = QStringLiteral("The workbook could not be written (%1)")
                               .arg(QString::fromUtf8(lxw_strerror(failure)));
            return result;
        }
        QFile written(file.fileName());
        if (!written.open(QIODevice::ReadOnly)) {
            result.error =
                QStringLiteral("Could not read the workbook back: ") + written.errorString();
            return result;
        }
        result.bytes = written.readAll();
        written.close();
        written.remove();
        return result;
    }
};

}  // namespace

void* veltrona_module_entry(const char* interfaceId) {
    static Encoder encoder;
    // The cast to the interface comes before the conversion to void*, so the caller must cast back
    // to XlsxEncoder*. The encoder is static, so the caller must not delete it.
    if (std::strcmp(interfaceId, XlsxEncoder::kInterfaceId) == 0)
        return static_cast<XlsxEncoder*>(&encoder);
    return nullptr;
}
