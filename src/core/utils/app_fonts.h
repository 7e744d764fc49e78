#pragma once

#include <QFont>
#include <QStringList>

// The fonts the application ships (assets/fonts): Noto Sans for Latin text and
// the rupee sign, Noto Sans Devanagari for Hindi and Marathi (both SIL Open
// Font License), Veltrona Symbols for the few arrows and marks the texts use
// that neither has, and Veltrona Mono for the fields shown in a monospace font
// (from DejaVu Sans and DejaVu Sans Mono, see scripts/make-bundled-fonts.py),
// so every text renders the same on any machine, without boxes, and no text of
// the application's own sends the toolkit searching the system's fonts.
class AppFonts {
public:
    // Registers the bundled fonts with Qt. Needs a QGuiApplication; safe to call
    // again, from any thread. False when a font could not be registered (the
    // system fonts are then used for that script).
    static bool load();

    // Starts the font thread before the QGuiApplication exists: it reads the
    // system's font configuration meanwhile and registers the bundled fonts
    // once loadInBackground() or load() says the application is there.
    static void startBeforeApplication();

    // Starts the registration on a thread of its own (or lets the thread of
    // startBeforeApplication() go on), while the caller goes on with work that
    // lays out no text; load() then waits for it. The thread goes on to read
    // the system's fonts; call finishBackgroundLoad() before the
    // QGuiApplication is destroyed.
    static void loadInBackground();
    static void finishBackgroundLoad();

    // "Noto Sans", "Noto Sans Devanagari" then "Veltrona Symbols": a font with
    // these families shows Latin text in the first and falls back to the next
    // for Devanagari and for the symbols.
    static QStringList families();

    // The user-interface font at `pixelSize` with the families above.
    static QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal);

    // The monospace font at `pixelSize`: "Veltrona Mono" (Latin-1 and common
    // punctuation), then the families above for any other character.
    static QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal);
};
