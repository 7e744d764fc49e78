#pragma once

#include <QString>
#include <optional>

// What is wrong with a GSTIN, in the order the checks run: a caller can tell a
// mistyped check character from a number of the wrong shape.
enum class GstinCheck {
    Valid,
    WrongLength,          // not 15 characters after trimming
    BadFormat,            // 15 characters, but not the GSTIN pattern
    UnknownStateCode,     // the first two digits are no GST state code
    WrongCheckCharacter,  // well formed, but the last character does not match
};

class GstUtils {
public:
    // A GSTIN of valid form that is used as the example in messages.
    static const QString kSampleGstin;

    // Trimmed, with ASCII letters upper-cased: the form every check works on.
    static QString normalizeGstin(const QString& gstin);

    static GstinCheck checkGstin(const QString& gstin);
    static bool isValidGstin(const QString& gstin) {
        return checkGstin(gstin) == GstinCheck::Valid;
    }

    // The sentence for the first failed check, or none when the GSTIN is valid.
    static std::optional<QString> gstinError(const QString& gstin);
    static std::optional<QString> messageFor(GstinCheck check);

    // Whether the two digits may start a GSTIN (a wider set than the state table).
    static bool isGstinStateCode(QStringView code);
};
