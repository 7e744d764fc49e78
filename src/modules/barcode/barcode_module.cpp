// The barcode module: QR codes drawn by libzint, opened on first use.
#include "core/pdf/qr_encoder.h"
#include "core/platform/module_entry.h"

#include <zint.h>
#include <cstring>

namespace {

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
        symbol->input_mode = DATA_MODE;
        symbol->option_1 = 2;  // error-correction level M
        const int rc = ZBarcode_Encode(
            symbol, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        if (rc >= ZINT_ERROR) {
            out.error = QStringLiteral("The QR code could not be made: %1")
                            .arg(QString::fromLatin1(symbol->errtxt));
        } else {
            out.size = symbol->width;
            out.dark.resize(size_t(symbol->width) * size_t(symbol->rows));
            for (int y = 0; y < symbol->rows; ++y) {
                for (int x = 0; x < symbol->width; ++x) {
                    out.dark[size_t(y * symbol->width + x)] =
                        (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1;
                }
            }
        }
        ZBarcode_Delete(symbol);
        return out;
    }
};

}  // namespace

extern "C" VELTRONA_MODULE_EXPORT void* veltrona_module_entry(const char* interfaceId) {
    static ZintQrEncoder qr;
    if (std::strcmp(interfaceId, QrEncoder::kInterfaceId) == 0)
        return static_cast<QrEncoder*>(&qr);
    return nullptr;
}
