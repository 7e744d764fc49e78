// The bytes as a Tally XML export picked on the Tally page, through decoding
// and every reader: the file readers in one pass, and the stock summary and
// voucher register readers of Tally's replies. A reader may refuse the text
// with AppError; anything else (a crash, a sanitizer report, another
// exception) is a finding.

#include "core/services/tally_xml.h"
#include "core/utils/app_error.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const tally_xml::Records r = tally_xml::readFile(bytes, [](double) {});
        (void)r.empty();
    } catch (const AppError&) {
    }
    const QString text = tally_xml::decode(bytes);
    try {
        (void)tally_xml::stockSummary(text);
    } catch (const AppError&) {
    }
    try {
        (void)tally_xml::liveVouchers(text, QStringLiteral("Sales"));
    } catch (const AppError&) {
    }
    return 0;
}
