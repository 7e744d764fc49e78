/*
 * Copies text one UTF-16 unit at a time, leaving out what XML 1.0 forbids and keeping a surrogate
 * only with its partner.
 */
#include "core/utils/xml_text.h"

QString xmlAllowedText(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out += text[i];
                // Stepping over the low half here means one met below is without its pair.
                out += text[++i];
            }
            continue;
        }
        if (QChar::isLowSurrogate(u))
            continue;
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += text[i];
    }
    return out;
}
