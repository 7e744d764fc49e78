// The bytes as a workbook chosen in the import screen, through the workbook
// reader. The first byte picks the form:
//   even: the rest is the file itself (damaged packages, odd zips);
//   odd:  the rest is the package's parts, separated by "\xFF\xFE" in the
//         order workbook, workbook relations, shared strings, styles, sheet,
//         stored in a zip here, so the mutations reach the XML readers (huge
//         references, text indexes out of range, deep nesting).
// The reader promises an error text for anything it cannot read and never
// throws.

#include "modules/spreadsheet/xlsx_sheet_reader.h"

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace {

void put16(QByteArray& out, unsigned v) {
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip of stored (uncompressed) entries: the reader's XML side gets the
// mutations without the cost of deflating each input.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& entries) {
    QByteArray out, directory;
    for (const auto& [name, data] : entries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        for (QByteArray* part : {&out, &directory}) {
            const bool central = part == &directory;
            put32(*part, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(*part, 20);
            for (unsigned v : {20u, 0u, 0u, 0u, 0x21u}) put16(*part, v);
            put32(*part, crc);
            put32(*part, quint32(data.size()));
            put32(*part, quint32(data.size()));
            put16(*part, unsigned(name.size()));
            put16(*part, 0);
            if (central) {
                for (int i = 0; i < 4; ++i) put16(*part, 0);
                put32(*part, 0);
                put32(*part, offset);
            }
            part->append(name);
        }
        out.append(data);
    }
    const quint32 at = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(entries.size()));
    put16(out, unsigned(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

QByteArray assemble(const QByteArray& rest) {
    static const char* const names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                        "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/worksheets/sheet1.xml"};
    QList<QPair<QByteArray, QByteArray>> entries{
        {"_rels/.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"}};
    int n = 0;
    for (QByteArray part : rest.split('\xFF')) {
        if (n > 0 && part.startsWith('\xFE'))
            part.remove(0, 1);
        if (n >= 5)
            break;
        entries.append({names[n++], part});
    }
    return storedZip(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QByteArray bytes = (data[0] & 1) ? assemble(rest) : rest;
    qint64 cells = 0;
    readXlsxFirstSheet(
        bytes,
        [&](const QStringList& row) {
            cells += row.size();
            return true;
        },
        [](double) {});
    return 0;
}
