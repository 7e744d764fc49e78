// The GSTR-2B file as a user picks it, through the server's reader of the
// posted `data` (its invoices and its suppliers' notes, each number keyed as
// the match compares it): the bytes are parsed as JSON (as the client sends only what
// parses) and read both alone and inside a list. The reader refuses a value
// that is neither an object nor a list with ApiError and reads anything else
// (odd types, huge amounts, deep nesting) without crashing.

#include "base/reply.h"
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
            for (const auto* list : {&file.invoices, &file.creditNotes})
                for (const srv::gstr2b::PortalInvoice& p : *list)
                    (void)srv::gstr2b::serialKey(p.number);
            (void)file.period();
        } catch (const srv::ApiError&) {
        }
    }
    return 0;
}
