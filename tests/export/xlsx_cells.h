/*
 * Unpacks named parts of a zip held in memory and parses them into one XlsxRead for a test to
 * compare against. readXlsx first runs checkParts, whose findings go into problems without
 * stopping the read, then takes the sheet name, styles and cells from their own parts. zipEntry
 * opens the archive anew for each part, so the calls share no state. Look at problems first, since
 * a missing part otherwise shows only as empty fields.
 */
#pragma once

// Reads back the first sheet of a workbook made by the export service: each
// cell as its kind ("n" for a number, "s" for text) and its text.

#include <zip.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace test {

struct XlsxCellRead {
    QString kind;  // "n" or "s"
    QString text;
};

struct XlsxRead {
    QString sheetName;
    QMap<QString, XlsxCellRead> cells;  // "A1" → cell
    QString raw;                        // the sheet's XML
    QString styles;
    QStringList problems;  // parts missing or not well-formed XML
};

// A broken archive, an absent name and an empty entry all give empty bytes, so callers can't tell
// them apart.
inline QByteArray zipEntry(const QByteArray& bytes, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it still belongs to `bytes`, which must outlive
    // the archive.
    zip_source_t* src =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    QByteArray out;
    if (archive) {
        if (zip_file_t* f = zip_fopen(archive, name, 0)) {
            char buf[65536];
            zip_int64_t n;
            while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, qsizetype(n));
            zip_fclose(f);
        }
        zip_close(archive);
    } else if (src) {
        // A failed open leaves the source with the caller, so it is freed here. After a successful
        // open the archive owns it and zip_close releases it.
        zip_source_free(src);
    }
    zip_error_fini(&error);
    return out;
}

// Every part a spreadsheet program needs is present and well-formed.
inline QStringList checkParts(const QByteArray& bytes) {
    QStringList problems;
    for (const char* part :
         {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
          "xl/styles.xml", "xl/worksheets/sheet1.xml"}) {
        const QByteArray xml = zipEntry(bytes, part);
        if (xml.isEmpty()) {
            problems << QStringLiteral("%1 missing").arg(QLatin1String(part));
            continue;
        }
        // The reader reports an error only once it reaches it, so the whole part is read before
        // asking.
        QXmlStreamReader r(xml);
        while (!r.atEnd()) r.readNext();
        if (r.hasError())
            problems << QStringLiteral("%1: %2").arg(QLatin1String(part), r.errorString());
    }
    return problems;
}

inline XlsxRead readXlsx(const QByteArray& bytes) {
    XlsxRead out;
    out.problems = checkParts(bytes);
    const QByteArray book = zipEntry(bytes, "xl/workbook.xml");
    QXmlStreamReader b(book);
    while (!b.atEnd()) {
        if (b.readNext() == QXmlStreamReader::StartElement && b.name() == QLatin1String("sheet"))
            out.sheetName = b.attributes().value(QLatin1String("name")).toString();
    }
    out.styles = QString::fromUtf8(zipEntry(bytes, "xl/styles.xml"));
    const QByteArray sheet = zipEntry(bytes, "xl/worksheets/sheet1.xml");
    out.raw = QString::fromUtf8(sheet);
    QXmlStreamReader x(sheet);
    QString ref, type, text;
    bool inCell = false;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("c")) {
                inCell = true;
                ref = x.attributes().value(QLatin1String("r")).toString();
                type = x.attributes().value(QLatin1String("t")).toString();
                text.clear();
            } else if (inCell &&
                       (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
                // Appending joins the several t runs of a rich text cell into one text.
                // readElementText also consumes the closing tag, so the loop next sees what
                // follows it.
                text += x.readElementText();
            }
        } else if (token == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) {
            inCell = false;
            // A cell with neither type nor text, such as one that only carries a style, is left
            // out. An empty cell that states a type is kept.
            if (!(type.isEmpty() && text.isEmpty()))
                out.cells.insert(
                    ref, {type.isEmpty() || type == QLatin1String("n") ? QStringLiteral("n")
                                                                       : QStringLiteral("s"),
                          text});
        }
    }
    return out;
}

}  // namespace test
