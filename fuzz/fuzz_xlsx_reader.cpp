// The bytes as a workbook chosen in the import screen, through the workbook
// reader. The first byte picks the form:
//   even: the rest is the file itself (damaged packages, odd zips);
//   odd:  the rest is the package's parts, separated by "\xFF\xFE" in the
//         order workbook, workbook relations, shared strings, styles, sheet,
//         zipped here, so the mutations reach the XML readers (huge
//         references, text indexes out of range, deep nesting).
// The reader promises an error text for anything it cannot read and never
// throws.

#include "core/export/zip_writer.h"
#include "modules/spreadsheet/xlsx_sheet_reader.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray assemble(const QByteArray& rest) {
    static const char* const names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                        "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/worksheets/sheet1.xml"};
    const QList<QByteArray> parts = rest.split('\xFF');
    ZipWriter zip;
    zip.add("_rels/.rels",
            "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" "
            "Target=\"xl/workbook.xml\"/></Relationships>");
    int n = 0;
    for (QByteArray part : parts) {
        if (n > 0 && part.startsWith('\xFE'))
            part.remove(0, 1);
        if (n >= 5)
            break;
        zip.add(names[n++], part);
    }
    return zip.finish();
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
