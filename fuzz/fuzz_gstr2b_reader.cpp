// The GSTR-2B file as a user picks it, through the server's reader of the
// posted `data`: the bytes are parsed as JSON (as the client sends only what
// parses) and read both alone and inside a list. The reader refuses a value
// that is neither an object nor a list with ApiError and reads anything else
// (odd types, huge amounts, deep nesting) without crashing.

#include "http/reply.h"
#include "modules/gstr2b_reader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    for (const QJsonValue& sent : {value, QJsonValue(QJsonArray{value}), value[0]}) {
        try {
            const srv::gstr2b::PortalFile file = srv::gstr2b::read(sent);
            for (const srv::gstr2b::PortalInvoice& p : file.invoices)
                (void)srv::gstr2b::invoiceKey(p.number);
            (void)file.period();
        } catch (const srv::ApiError&) {
        }
    }
    return 0;
}
