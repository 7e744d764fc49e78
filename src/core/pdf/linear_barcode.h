#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The modules of a one-row barcode from left to right (true: a dark bar
// module), without quiet zones, and the human-readable text to print under it.
struct LinearSymbol {
    std::vector<bool> modules;
    QString text;
    QString error;  // set when the data could not be encoded
};

// Encodes EAN-13 and Code 128 symbols; the barcode module implements it (it
// links the barcode library, which the first page does not need). Open it
// with AppModules::load<LinearBarcodeEncoder>(LinearBarcodeEncoder::kModule).
class LinearBarcodeEncoder {
public:
    static constexpr char kInterfaceId[] = "veltrona.LinearBarcodeEncoder/1";
    static constexpr char kModule[] = "barcode";

    enum class Kind { Ean13, Code128 };

    virtual ~LinearBarcodeEncoder() = default;
    // `data`: 13 digits for EAN-13 (the check digit is verified), UTF-8 text
    // for Code 128 (refused when it holds characters Code 128 cannot carry).
    // Safe to call from any thread.
    virtual LinearSymbol encode(Kind kind, const QByteArray& data) const = 0;
};
