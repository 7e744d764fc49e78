#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The dark modules of a QR code, row by row.
struct QrMatrix {
    int size = 0;
    std::vector<bool> dark;
    QString error;  // set when the text could not be encoded
};

// Encodes QR codes; the barcode module implements it (it links the barcode
// library, which the first page does not need). Open it with
// AppModules::load<QrEncoder>(QrEncoder::kModule).
class QrEncoder {
public:
    static constexpr char kInterfaceId[] = "veltrona.QrEncoder/1";
    static constexpr char kModule[] = "barcode";

    virtual ~QrEncoder() = default;
    // The bytes as one QR code, error-correction level M, without quiet zone.
    // Safe to call from any thread.
    virtual QrMatrix encode(const QByteArray& bytes) const = 0;
};
