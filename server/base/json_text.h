#pragma once

// JSON text written straight from values, for replies of many rows (a
// year's bill-wise report, a busy month's GST return file) whose JSON
// objects would cost more than the rest of the reply.

#include <QString>
#include <QtGlobal>
#include <string>
#include <string_view>

namespace srv::json_text {

// A number as the shortest text that reads back as the same value, never in
// exponent form.
void putNumber(std::string& out, double value);
void putNumber(std::string& out, qint64 value);
// An amount in paise as rupees, the same text as putNumber(paise / 100.0)
// ("1234.5", "-0.05", "12") without going through a double.
void putPaise(std::string& out, qint64 paise);
// A string, quoted and escaped; `utf8` is UTF-8 text.
void putString(std::string& out, std::string_view utf8);
// The same escaped without its quotes, for a string written in pieces.
void putEscaped(std::string& out, std::string_view utf8);
inline void putString(std::string& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    putString(out, std::string_view(utf8.constData(), size_t(utf8.size())));
}

}  // namespace srv::json_text
