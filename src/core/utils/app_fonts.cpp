#include "core/utils/app_fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QResource>
#include <future>
#include <mutex>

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

// Registers the bundled fonts, then has the toolkit read the system's font
// list, which it otherwise does at the first text laid out. Both only take
// the font database's lock, so this may run on any thread.
bool registerBundledFonts() {
    initAssets();
    const QStringList files{
        QStringLiteral(":/fonts/NotoSans-Regular.ttf"),
        QStringLiteral(":/fonts/NotoSans-Bold.ttf"),
        QStringLiteral(":/fonts/NotoSansDevanagari-Regular.ttf"),
        QStringLiteral(":/fonts/NotoSansDevanagari-Bold.ttf"),
    };
    bool ok = true;
    for (const QString& file : files) {
        if (addBundledFont(file) < 0) {
            qWarning() << "Could not load the bundled font" << file;
            ok = false;
        }
    }
    QFontDatabase::families();
    return ok;
}

std::shared_future<bool>& registration() {
    static std::shared_future<bool> future;
    return future;
}

// The registration runs once: on a thread of its own when started by
// loadInBackground(), else in the first caller of load().
void startRegistration(std::launch how) {
    static std::once_flag once;
    std::call_once(once, [how] { registration() = std::async(how, registerBundledFonts).share(); });
}
}  // namespace

void AppFonts::loadInBackground() {
    startRegistration(std::launch::async);
}

bool AppFonts::load() {
    startRegistration(std::launch::deferred);
    const bool ok = registration().get();
    // Widgets and painters that ask for the Latin family alone still find
    // Devanagari glyphs in the bundled font rather than in whatever the system has.
    static std::once_flag substituted;
    std::call_once(substituted, [] { QFont::insertSubstitution(kLatin, kDevanagari); });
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
