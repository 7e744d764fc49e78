// The spreadsheet module: reads workbooks with libzip, opened on first use.
#include "core/platform/module_entry.h"
#include "modules/spreadsheet/xlsx_sheet_reader.h"

#include <cstring>

namespace {

// Adds no state of its own: each call works only on its arguments, so one instance can serve every
// caller.
class XlsxReader final : public SpreadsheetReader {
public:
    QString readFirstSheet(const QByteArray& bytes, const RowSink& onRow,
                           const ProgressSink& progress) const override {
        return readXlsxFirstSheet(bytes, onRow, progress);
    }
};

}  // namespace

void* veltrona_module_entry(const char* interfaceId) {
    // Static, so the returned pointer stays valid after the call; callers must not delete it.
    static XlsxReader reader;
    // The cast comes before the conversion to void*, so the caller must cast back to exactly
    // SpreadsheetReader*.
    if (std::strcmp(interfaceId, SpreadsheetReader::kInterfaceId) == 0)
        return static_cast<SpreadsheetReader*>(&reader);
    return nullptr;
}
