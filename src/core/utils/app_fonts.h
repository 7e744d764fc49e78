#pragma once

#include <QFont>
#include <QStringList>

// The fonts the application ships (assets/fonts, SIL Open Font License): Noto
// Sans for Latin text and the rupee sign, Noto Sans Devanagari for Hindi and
// Marathi, so every text renders the same on any machine, without boxes.
class AppFonts {
public:
    // Registers the bundled fonts with Qt. Needs a QGuiApplication; safe to call
    // again, from any thread. False when a font could not be registered (the
    // system fonts are then used for that script).
    static bool load();

    // Starts the registration on a thread of its own, while the caller goes on
    // with work that lays out no text; load() then waits for it. The thread
    // goes on to read the system's fonts; call finishBackgroundLoad() before
    // the QGuiApplication is destroyed.
    static void loadInBackground();
    static void finishBackgroundLoad();

    // "Noto Sans" then "Noto Sans Devanagari": a font with these families shows
    // Latin text in the first and falls back to the second for Devanagari.
    static QStringList families();

    // The user-interface font at `pixelSize` with the two families above.
    static QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal);
};
