#include "core/utils/app_fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QResource>
#if VELTRONA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <future>
#include <memory>
#include <mutex>

// Resources compiled into a static library are only linked in when referenced.
static void initAssets() {
    Q_INIT_RESOURCE(assets);
}

namespace {
const QString kLatin = QStringLiteral("Noto Sans");
const QString kDevanagari = QStringLiteral("Noto Sans Devanagari");
const QString kSymbols = QStringLiteral("Veltrona Symbols");
const QString kMono = QStringLiteral("Veltrona Mono");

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

// Registers the bundled fonts with the toolkit, and makes widgets and
// painters that ask for the Latin family alone still find Devanagari glyphs
// and the symbols in the bundled fonts rather than in whatever the system
// has. It only takes the font database's lock, so this may run on any
// thread: on the font thread, before it reads the system's font list, so
// that the application never waits for that list to set the substitutions.
bool registerBundledFonts() {
    initAssets();
    const QStringList files{
        QStringLiteral(":/fonts/NotoSans-Regular.ttf"),
        QStringLiteral(":/fonts/NotoSans-Bold.ttf"),
        QStringLiteral(":/fonts/NotoSansDevanagari-Regular.ttf"),
        QStringLiteral(":/fonts/NotoSansDevanagari-Bold.ttf"),
        QStringLiteral(":/fonts/VeltronaSymbols-Regular.ttf"),
        QStringLiteral(":/fonts/VeltronaSymbols-Bold.ttf"),
        QStringLiteral(":/fonts/VeltronaMono-Regular.ttf"),
        QStringLiteral(":/fonts/VeltronaMono-Bold.ttf"),
    };
    bool ok = true;
    for (const QString& file : files) {
        if (addBundledFont(file) < 0) {
            qWarning() << "Could not load the bundled font" << file;
            ok = false;
        }
    }
    static std::once_flag substituted;
    std::call_once(substituted, [] {
        QFont::insertSubstitutions(kLatin, {kDevanagari, kSymbols});
    });
    return ok;
}

// Reads the system's font configuration, the longest part of a first font
// lookup, without the toolkit: it needs no QGuiApplication, so the font
// thread does it while the application object is being made. The toolkit's
// own initialisation then finds it done.
void readSystemFontConfiguration() {
#if VELTRONA_HAVE_FONTCONFIG
    FcInit();
#endif
}

struct Registration {
    std::once_flag started;
    std::shared_future<bool> registered;  // the bundled fonts are in
    std::future<void> background;         // the font thread
    // Whether the font thread may register with the toolkit: true once a
    // QGuiApplication exists, false when the program ends without one.
    std::promise<bool> appReady;
    std::once_flag released;
};

Registration& registration() {
    static Registration r;
    return r;
}

void release(bool appExists) {
    Registration& r = registration();
    std::call_once(r.released, [&r, appExists] { r.appReady.set_value(appExists); });
}

void startThread(Registration& r) {
    auto registered = std::make_shared<std::promise<bool>>();
    r.registered = registered->get_future().share();
    r.background =
        std::async(std::launch::async, [registered, ready = r.appReady.get_future()]() mutable {
            readSystemFontConfiguration();
            if (!ready.get()) {
                registered->set_value(false);
                return;
            }
            registered->set_value(registerBundledFonts());
            // The toolkit reads the system's font list here
            // rather than at the first text laid out. Text
            // laid out meanwhile waits on the font database's
            // lock, the bundled fonts already in.
            QFontDatabase::families();
            // The fallback list of a family is worked out once
            // for the whole process, about a millisecond each:
            // measuring a text in the two families every page
            // uses leaves them ready for the first page.
            QFontMetrics(AppFonts::uiFont(14)).horizontalAdvance(u'V');
            QFontMetrics(AppFonts::monoFont(14)).horizontalAdvance(u'V');
        });
}
}  // namespace

void AppFonts::startBeforeApplication() {
    Registration& r = registration();
    std::call_once(r.started, [&r] { startThread(r); });
}

void AppFonts::loadInBackground() {
    startBeforeApplication();
    release(true);
}

void AppFonts::finishBackgroundLoad() {
    // A thread started for an application that never came stops unregistered.
    release(false);
    if (registration().background.valid())
        registration().background.wait();
}

bool AppFonts::load() {
    Registration& r = registration();
    std::call_once(r.started, [&r] {
        r.registered = std::async(std::launch::deferred, registerBundledFonts).share();
    });
    // Called with a QGuiApplication in place: a thread started before it may
    // go on.
    release(true);
    return r.registered.get();
}

QStringList AppFonts::families() {
    return {kLatin, kDevanagari, kSymbols};
}

QFont AppFonts::uiFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(families());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont AppFonts::monoFont(int pixelSize, QFont::Weight weight) {
    QFont font = uiFont(pixelSize, weight);
    font.setFamilies(QStringList{kMono} + families());
    font.setStyleHint(QFont::Monospace);
    return font;
}
