/*
 * Serves the app's fixed messages in the active language, looked up by their English text. Each
 * supported language has one object, created on first request and kept, and a single shared
 * pointer selects the active one. setActive moves that pointer and then signals LocaleNotifier, so
 * listeners that call of() already get the new language. English has no table: its texts are the
 * keys themselves.
 */
#include "l10n/app_localizations.h"

#include "l10n/language_texts.h"

#include <QDebug>
#include <QSet>

namespace {

// Built once, on first use, from the English texts. It tells a text that is no message from one
// that merely lacks a translation.
const QSet<QString>& catalogue() {
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        for (const char16_t* en : l10n::messageCatalogue()) set.insert(QString::fromUtf16(en));
        return set;
    }();
    return keys;
}

}  // namespace

// Null texts mean English, and the message table then stays empty.
AppLocalizations::AppLocalizations(QString localeName, const l10n::LanguageTexts* texts)
    : m_localeName(std::move(localeName)), m_texts(texts) {
    if (!m_texts)
        return;
    for (const l10n::TextPair& p : m_texts->messages)
        m_messages.insert(QString::fromUtf16(p.en), QString::fromUtf16(p.text));
}

const QStringList& AppLocalizations::supportedLanguageCodes() {
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("hi"),
                                   QStringLiteral("mr")};
    return codes;
}

bool AppLocalizations::isSupported(const QString& languageCode) {
    return supportedLanguageCodes().contains(languageCode);
}

// Each language's messages are read the first time it is asked for: a start
// in English builds no table of the others.
const AppLocalizations& AppLocalizations::lookup(const QString& languageCode) {
    if (languageCode == QLatin1String("en")) {
        // Being static, each object keeps one address, which setActive relies on when it compares
        // languages by pointer.
        static const AppLocalizations en(QStringLiteral("en"), nullptr);
        return en;
    }
    if (languageCode == QLatin1String("hi")) {
        static const AppLocalizations hi(QStringLiteral("hi"), &l10n::hindiTexts());
        return hi;
    }
    if (languageCode == QLatin1String("mr")) {
        static const AppLocalizations mr(QStringLiteral("mr"), &l10n::marathiTexts());
        return mr;
    }
    throw UnsupportedLocale(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                       "The supported languages are English (\"en\"), Hindi (\"hi\") "
                       "and Marathi (\"mr\").")
            .arg(languageCode));
}

// Cannot reach the throw in lookup: "fr", for example, is turned into "en" first.
const AppLocalizations& AppLocalizations::resolve(const QString& languageCode) {
    return lookup(isSupported(languageCode) ? languageCode : QStringLiteral("en"));
}

namespace {
// Returns a reference to the pointer itself, so setActive can assign through it.
const AppLocalizations*& activeSlot() {
    static const AppLocalizations* active = &AppLocalizations::lookup(QStringLiteral("en"));
    return active;
}
}  // namespace

const AppLocalizations& AppLocalizations::of() {
    return *activeSlot();
}

void AppLocalizations::setActive(const QString& languageCode) {
    const AppLocalizations* next = &resolve(languageCode);
    // Asking for "fr" while English is active resolves to the same object, so nothing is emitted.
    if (next == activeSlot())
        return;
    activeSlot() = next;
    emit LocaleNotifier::instance().changed();
}

bool AppLocalizations::isMessage(QStringView english) {
    return catalogue().contains(english.toString());
}

QString AppLocalizations::message(QStringView english) const {
    const QString key = english.toString();
    if (!catalogue().contains(key)) {
        qWarning() << "AppLocalizations: no message" << key;
        return key;
    }
    if (!m_texts)
        return key;
    // A known message without a translation comes back in English, with no warning.
    return m_messages.value(key, key);
}

// Translations put the number into their pattern, while English is assembled from lead, number,
// noun and tail. With n = 1 and the tail " synced" the result is "1 change synced"; with n = 3 it
// is "3 changes synced". The pattern is read only when m_texts is set.
QString AppLocalizations::counted(const char16_t* pattern, int n, QStringView englishLead,
                                  QStringView englishTail) const {
    if (m_texts)
        return QString::fromUtf16(pattern).replace(QStringLiteral("{}"), QString::number(n));
    // English: one change, two changes.
    QString text = englishLead.toString();
    text += QString::number(n);
    text += n == 1 ? QStringLiteral(" change") : QStringLiteral(" changes");
    text += englishTail;
    return text;
}

QString AppLocalizations::pendingChanges(int n) const {
    // The null test is needed here because the argument is evaluated before counted can check for
    // English.
    return counted(m_texts ? m_texts->pendingChanges : nullptr, n, u"", u" pending — tap to sync");
}

QString AppLocalizations::offlinePendingChanges(int n) const {
    return counted(m_texts ? m_texts->offlinePendingChanges : nullptr, n, u"Offline — ",
                   u" pending");
}

QString AppLocalizations::unreachablePendingChanges(int n) const {
    return counted(m_texts ? m_texts->unreachablePendingChanges : nullptr, n,
                   u"Server not reachable — ", u" pending, retrying");
}

QString AppLocalizations::changesSynced(int n) const {
    return counted(m_texts ? m_texts->changesSynced : nullptr, n, u"", u" synced");
}

LocaleNotifier& LocaleNotifier::instance() {
    static LocaleNotifier notifier;
    return notifier;
}
