#include "core/utils/app_fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QResource>

// Resources compiled into a static library are only linked in when referenced.
static void initAssets() {
    Q_INIT_RESOURCE(assets);
}

namespace {
const QString kLatin = QStringLiteral("Noto Sans");
const QString kDevanagari = QStringLiteral("Noto Sans Devanagari");

// Registers a font compiled into the program without copying it: stored
// uncompressed (rcc keeps files that barely compress as they are), its bytes
// are read in place, which saves copying 1.5 MB of fonts at every start.
int addBundledFont(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.data()) {
        const auto* bytes = reinterpret_cast<const char*>(resource.data());
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(bytes, static_cast<qsizetype>(resource.size())));
    }
    return QFontDatabase::addApplicationFont(path);
}
}  // namespace

bool AppFonts::load() {
    static bool loaded = false;
    static bool ok = true;
    if (loaded)
        return ok;
    loaded = true;
    initAssets();
    const QStringList files{
        QStringLiteral(":/fonts/NotoSans-Regular.ttf"),
        QStringLiteral(":/fonts/NotoSans-Bold.ttf"),
        QStringLiteral(":/fonts/NotoSansDevanagari-Regular.ttf"),
        QStringLiteral(":/fonts/NotoSansDevanagari-Bold.ttf"),
    };
    for (const QString& file : files) {
        if (addBundledFont(file) < 0) {
            qWarning() << "Could not load the bundled font" << file;
            ok = false;
        }
    }
    // Widgets and painters that ask for the Latin family alone still find
    // Devanagari glyphs in the bundled font rather than in whatever the system has.
    QFont::insertSubstitution(kLatin, kDevanagari);
    return ok;
}

QStringList AppFonts::families() {
    return {kLatin, kDevanagari};
}

QFont AppFonts::uiFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(families());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
