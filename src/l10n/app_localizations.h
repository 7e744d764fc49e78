#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <stdexcept>

namespace l10n {
struct LanguageTexts;
}

// Raised for a language that has no messages: a programming error, since
// the app only ever asks for a supported language (resolve falls back).
class UnsupportedLocale : public std::invalid_argument {
public:
    explicit UnsupportedLocale(const QString& text)
        : std::invalid_argument(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// The fixed set of messages in English, Hindi and Marathi.
//
// Views are written with English texts. The few screens that carry their own
// texts (sign-in, password reset, dashboard, sync banner, settings) read them
// here by their English text: AppLocalizations::of().message(u"Reset Password").
// Every other shown text goes through translateUiText (l10n/ui_text.h).
//
// One object per supported language exists for the life of the process; the
// active one follows ThemeProvider's locale (applied by AppTheme::follow) and
// falls back to English for a locale that is not supported.
class AppLocalizations {
public:
    // Language codes of the supported locales, in order: "en", "hi", "mr".
    static const QStringList& supportedLanguageCodes();
    static bool isSupported(const QString& languageCode);

    // The messages of a supported language; any other code throws UnsupportedLocale
    // ("AppLocalizations.delegate failed to load unsupported locale "xx". ...).
    static const AppLocalizations& lookup(const QString& languageCode);
    // As the view tree resolves a locale: its own language when supported, else English.
    static const AppLocalizations& resolve(const QString& languageCode);

    // The active messages (English until a language is set).
    static const AppLocalizations& of();
    // Makes the resolved language of `languageCode` active. When that changes the
    // language, LocaleNotifier::changed is emitted once.
    static void setActive(const QString& languageCode);

    // "en", "hi" or "mr".
    const QString& localeName() const { return m_localeName; }
    bool isEnglish() const { return m_texts == nullptr; }

    // The message whose English text is `english`, in this language. A text that
    // is not a message (a programming error) comes back unchanged, with a warning.
    QString message(QStringView english) const;
    static bool isMessage(QStringView english);

    // The counted messages of the sync banner and the settings (n >= 1).
    QString pendingChanges(int n) const;         // "3 changes pending — tap to sync"
    QString offlinePendingChanges(int n) const;  // "Offline — 3 changes pending"
    // "Server not reachable — 3 changes pending, retrying"
    QString unreachablePendingChanges(int n) const;
    QString changesSynced(int n) const;  // "3 changes synced"

    const l10n::LanguageTexts* texts() const { return m_texts; }

    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

private:
    AppLocalizations(QString localeName, const l10n::LanguageTexts* texts);
    QString counted(const char16_t* pattern, int n, QStringView englishLead,
                    QStringView englishTail) const;

    QString m_localeName;
    const l10n::LanguageTexts* m_texts;  // null for English
    QHash<QString, QString> m_messages;
};

// Tells listeners that the active language changed. Views re-set their texts
// through bindUiTexts (l10n/ui_text.h), which listens here.
class LocaleNotifier : public QObject {
    Q_OBJECT
public:
    static LocaleNotifier& instance();

signals:
    void changed();

private:
    LocaleNotifier() = default;
};
