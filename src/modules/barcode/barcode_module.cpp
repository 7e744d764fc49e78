// The barcode module: QR codes, EAN-13 and Code 128 drawn by libzint, opened
// on first use.
#include "core/pdf/linear_barcode.h"
#include "core/pdf/qr_encoder.h"
#include "core/platform/module_entry.h"

#include <zint.h>
#include <cstring>

namespace {

// Keeps no state: each call creates and deletes its own zint symbol, so one instance can serve all
// callers.
class ZintQrEncoder final : public QrEncoder {
public:
    QrMatrix encode(const QByteArray& bytes) const override {
        QrMatrix out;
        zint_symbol* symbol = ZBarcode_Create();
        if (!symbol) {
            out.error = QStringLiteral("The QR code could not be made (out of memory).");
            return out;
        }
        symbol->symbology = BARCODE_QRCODE;
        // The bytes are encoded as given, with no character set conversion.
        symbol->input_mode = DATA_MODE;
        symbol->option_1 = 2;  // error-correction level M
        const int rc = ZBarcode_Encode(
            symbol, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        // Codes below ZINT_ERROR are warnings: zint has still made a symbol, so it is used.
        if (rc >= ZINT_ERROR) {
            out.error = QStringLiteral("The QR code could not be made: %1")
                            .arg(QString::fromLatin1(symbol->errtxt));
        } else {
            out.size = symbol->width;
            // One element per module, row after row. A QR code is square, so the width alone
            // serves as the size.
            out.dark.resize(size_t(symbol->width) * size_t(symbol->rows));
            for (int y = 0; y < symbol->rows; ++y) {
                for (int x = 0; x < symbol->width; ++x) {
                    // zint packs eight modules into a byte, lowest bit first: x = 10 is bit 2 of
                    // byte 1.
                    out.dark[size_t(y * symbol->width + x)] =
                        (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1;
                }
            }
        }
        // Reached after success and failure alike. The error text lives inside the symbol, so it
        // has to be copied out before this.
        ZBarcode_Delete(symbol);
        return out;
    }
};

class ZintLinearEncoder final : public LinearBarcodeEncoder {
public:
    LinearSymbol encode(Kind kind, const QByteArray& data) const override {
        LinearSymbol out;
        zint_symbol* symbol = ZBarcode_Create();
        if (!symbol) {
            out.error = QStringLiteral("The barcode could not be made (out of memory).");
            return out;
        }
        // Any kind other than Ean13 is drawn as Code 128.
        symbol->symbology = kind == Kind::Ean13 ? BARCODE_EANX : BARCODE_CODE128;
        // The data is read as UTF-8, as it is where the texts below are made from it.
        symbol->input_mode = UNICODE_MODE;
        const int rc = ZBarcode_Encode(
            symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
        if (rc >= ZINT_ERROR) {
            out.error = QStringLiteral("The barcode %1 could not be made: %2")
                            .arg(QString::fromUtf8(data), QString::fromLatin1(symbol->errtxt));
        } else {
            // A linear symbol repeats its one row; row 0 holds the pattern.
            out.modules.resize(size_t(symbol->width));
            for (int x = 0; x < symbol->width; ++x)
                out.modules[size_t(x)] = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
            // The readable line as zint gives it, which can differ from the input, for instance by
            // an added check digit. The input stands in when zint gives none.
            out.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
            if (out.text.isEmpty())
                out.text = QString::fromUtf8(data);
        }
        ZBarcode_Delete(symbol);
        return out;
    }
};

}  // namespace

// The returned encoder is a static of this module, so the caller must not delete it. An unknown id
// gives null.
extern "C" VELTRONA_MODULE_EXPORT void* veltrona_module_entry(const char* interfaceId) {
    static ZintQrEncoder qr;
    static ZintLinearEncoder linear;
    // Cast to the interface before becoming void*, so the address is right for a caller that casts
    // it back to that interface.
    if (std::strcmp(interfaceId, QrEncoder::kInterfaceId) == 0)
        return static_cast<QrEncoder*>(&qr);
    if (std::strcmp(interfaceId, LinearBarcodeEncoder::kInterfaceId) == 0)
        return static_cast<LinearBarcodeEncoder*>(&linear);
    return nullptr;
}
