#pragma once

#include <QObject>
#include <QString>

// The user's appearance choices: dark or light theme, language and display
// scale. They are kept in the preferences store ("theme_mode", "locale",
// "app_scale") and survive restarts.
//
// Construction starts with dark, English and 1.0 and reads the stored choices
// on the next turn of the event loop, then emits changed() once. Every
// operation applies its value and emits changed() before it writes the
// preference, so views change at once. AppTheme::follow (ui_base/theme/app_theme.h)
// turns the values into the application's palette, style sheet, font size and
// active language.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    enum class ThemeMode { Dark, Light };

    static constexpr double kMinScale = 0.7;
    static constexpr double kMaxScale = 1.3;

    explicit ThemeProvider(QObject* parent = nullptr);

    ThemeMode themeMode() const { return m_themeMode; }
    bool isDark() const { return m_themeMode == ThemeMode::Dark; }
    // The chosen language code as stored, such as "hi"; it may name a language
    // the application does not support (then English is shown, see languageCode()).
    const QString& locale() const { return m_locale; }
    // The language actually shown: locale() when supported, else "en".
    QString languageCode() const;
    double scale() const { return m_scale; }
    // True once the stored choices have been read.
    bool isLoaded() const { return m_loaded; }

    // Flips dark and light and stores the new mode.
    void toggle();
    // Applies and stores a language code ("en", "hi", "mr"). A stored choice read
    // later at start-up does not override it.
    void setLocale(const QString& languageCode);
    // Clamps to 0.7 ... 1.3, applies and stores.
    void setScale(double value);

    // The scale a stored or requested value becomes: clamped to the range; a
    // value that is not a number at all becomes 1.0.
    static double clampScale(double value);

signals:
    void changed();

private:
    void load();

    ThemeMode m_themeMode = ThemeMode::Dark;
    QString m_locale = QStringLiteral("en");
    double m_scale = 1.0;
    bool m_localeChosen = false;
    bool m_loaded = false;
};
