#include "core/utils/gst_utils.h"

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isUpper(QChar c) {
    return c >= u'A' && c <= u'Z';
}
bool isDigitOrUpper(QChar c) {
    return isDigit(c) || isUpper(c);
}

// Two digits, ten letters or digits, a digit 1-9 or a letter, the letter Z,
// then a letter or digit.
bool hasGstinShape(const QString& g) {
    if (g.size() != 15 || !isDigit(g[0]) || !isDigit(g[1])) {
        return false;
    }
    for (int i = 2; i < 12; ++i) {
        if (!isDigitOrUpper(g[i])) {
            return false;
        }
    }
    const QChar entity = g[12];
    return ((entity >= u'1' && entity <= u'9') || isUpper(entity)) && g[13] == u'Z' &&
           isDigitOrUpper(g[14]);
}

int valueOf(QChar c) {
    return isDigit(c) ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
}

// The published GSTIN check character over the first 14 characters: weights
// alternate 1 and 2, each product contributes its base-36 quotient and remainder.
QChar checkCharacter(const QString& g) {
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        const int product = valueOf(g[i]) * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    return QLatin1Char(kAlphabet[(36 - sum % 36) % 36]);
}

}  // namespace

const QString GstUtils::kSampleGstin = QStringLiteral("27AAPFU0939F1ZV");

QString GstUtils::normalizeGstin(const QString& gstin) {
    // Only ASCII letters are raised: full Unicode upper-casing can change the
    // length (ß becomes SS) and turn a wrong entry into a well-formed one.
    QString g = gstin.trimmed();
    for (QChar& c : g) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - (u'a' - u'A'));
        }
    }
    return g;
}

bool GstUtils::isGstinStateCode(QStringView code) {
    if (code.size() != 2 || !isDigit(code[0]) || !isDigit(code[1])) {
        return false;
    }
    const int n = code.toInt();
    return (n >= 1 && n <= 27) || (n >= 29 && n <= 38) || n == 97 || n == 99;
}

GstinCheck GstUtils::checkGstin(const QString& gstin) {
    const QString g = normalizeGstin(gstin);
    if (g.size() != 15) {
        return GstinCheck::WrongLength;
    }
    if (!hasGstinShape(g)) {
        return GstinCheck::BadFormat;
    }
    if (!isGstinStateCode(QStringView(g).left(2))) {
        return GstinCheck::UnknownStateCode;
    }
    if (checkCharacter(g) != g[14]) {
        return GstinCheck::WrongCheckCharacter;
    }
    return GstinCheck::Valid;
}

std::optional<QString> GstUtils::messageFor(GstinCheck check) {
    switch (check) {
        case GstinCheck::Valid:
            return std::nullopt;
        case GstinCheck::WrongLength:
            return QStringLiteral("GSTIN must be 15 characters");
        case GstinCheck::BadFormat:
            return QStringLiteral("Invalid GSTIN format (e.g. %1)").arg(kSampleGstin);
        case GstinCheck::UnknownStateCode:
            return QStringLiteral("GSTIN has an unknown state code");
        case GstinCheck::WrongCheckCharacter:
            return QStringLiteral("GSTIN check digit is wrong — please re-check the number");
    }
    return std::nullopt;
}

std::optional<QString> GstUtils::gstinError(const QString& gstin) {
    return messageFor(checkGstin(gstin));
}
