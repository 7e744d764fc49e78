/*
 * Answers an English text with its counterpart in the active language by trying looser and looser
 * matches: the fixed list of whole keys, the language's whole-text table, known leading parts,
 * then patterns with a hole for a value. The first match decides, and a text that nothing matches
 * comes back unchanged. The key list serves all languages, while the tables are chosen by language
 * code and kept until the process ends. A pattern sends the value it cut out through the same
 * lookup again, so that value can be translated too.
 */
#include "l10n/ui_text.h"

#include "l10n/app_localizations.h"
#include "l10n/language_texts.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <utility>

namespace {

enum class Kind {
    Message,        // answered by a message of AppLocalizations
    ProductsItems,  // message "Products", " / ", message "Items"
    Extra,          // answered by the whole-text table, else unchanged
    LanguageName,   // the same text in every language
};

struct ExactKey {
    const char16_t* key;
    Kind kind;
    const char16_t* message;  // the message that answers, when not the key itself
};

// Answered by the message of the same English text, or of `answeredBy`.
constexpr ExactKey message(const char16_t* key, const char16_t* answeredBy = nullptr) {
    return {key, Kind::Message, answeredBy};
}
constexpr ExactKey extra(const char16_t* key) {
    return {key, Kind::Extra, nullptr};
}
constexpr ExactKey languageName(const char16_t* key) {
    return {key, Kind::LanguageName, nullptr};
}

// Compared whole before anything else, so a key here always wins over the
// whole-text table and the prefix rules.
constexpr ExactKey kExactKeys[] = {
    message(u"Dashboard"),
    message(u"Customers"),
    message(u"Vendors"),
    message(u"Products"),
    {u"Products / Items", Kind::ProductsItems, nullptr},
    message(u"Categories", u"Category"),
    message(u"Stock"),
    message(u"Stock Summary"),
    message(u"Sales Invoices", u"Invoices"),
    message(u"Quotations"),
    message(u"Proforma Invoice"),
    message(u"Sales Orders"),
    message(u"Purchase Summary"),
    message(u"Sales Summary"),
    message(u"Profit & Loss"),
    message(u"Ledger"),
    message(u"Day Book"),
    message(u"Cash Book"),
    message(u"Outstanding"),
    // The same message as "Outstanding", in English too.
    message(u"Outstanding Report", u"Outstanding"),
    message(u"Reports"),
    message(u"GST Reports"),
    message(u"Settings"),
    message(u"Manage Users"),
    message(u"Invoice Settings"),
    message(u"Statement of Account"),
    message(u"Refresh"),
    message(u"Retry"),
    message(u"Sign In"),
    message(u"Register"),
    message(u"Email"),
    message(u"Password"),
    message(u"Confirm Password"),
    message(u"Cancel"),
    message(u"Save"),
    message(u"Delete"),
    message(u"Edit"),
    message(u"Update"),
    message(u"Add"),
    message(u"Close"),
    message(u"Logout"),
    message(u"Language"),
    message(u"Dark Mode"),
    message(u"Server URL"),
    message(u"About Veltrona ERP"),
    message(u"Backup Data"),
    message(u"Sync Status"),
    message(u"All changes synced"),
    message(u"Offline"),
    message(u"No customers yet"),
    message(u"No vendors yet"),
    message(u"No products yet"),
    message(u"Search customers..."),
    message(u"Search vendors..."),
    message(u"Search products..."),
    message(u"New Invoice"),
    message(u"Paid"),
    message(u"Unpaid"),
    message(u"Partial"),
    message(u"To Receive"),
    message(u"To Pay"),
    message(u"Settled"),
    message(u"Sale Price"),
    message(u"Purchase Price"),
    message(u"Opening Stock"),
    message(u"Low Stock Alert"),
    message(u"Expense"),
    message(u"Customer"),
    message(u"Vendor"),
    message(u"Product"),
    message(u"Category"),
    message(u"Quantity"),
    message(u"Amount"),
    message(u"Total"),
    message(u"Subtotal"),
    message(u"Discount"),
    message(u"Payment Mode"),
    message(u"Add Item"),
    message(u"Record Payment"),
    message(u"View Ledger"),
    message(u"Invoice"),

    extra(u"Delivery Challans"),
    extra(u"Credit Notes"),
    extra(u"Debit Notes"),
    extra(u"Purchase Orders"),
    extra(u"Payment In"),
    extra(u"Payment Out"),
    extra(u"Chart of Accounts"),
    extra(u"Journal Entries"),
    extra(u"Trial Balance"),
    extra(u"Balance Sheet"),
    extra(u"Cash Flow"),
    extra(u"Bank Accounts"),
    extra(u"Cheques"),
    extra(u"Recurring Invoices"),
    extra(u"Payment Reminders"),
    extra(u"Deleted Transactions"),
    extra(u"Audit Log"),
    languageName(u"English"),
    languageName(u"हिंदी"),
    languageName(u"मराठी"),
};

// Built on the first call and shared from then on. The values point into kExactKeys, which is
// static, so they stay valid. A key listed twice would keep its later entry, because insert
// replaces.
const QHash<QString, const ExactKey*>& exactKeyIndex() {
    static const QHash<QString, const ExactKey*> index = [] {
        QHash<QString, const ExactKey*> h;
        for (const ExactKey& k : kExactKeys) h.insert(QString::fromUtf16(k.key), &k);
        return h;
    }();
    return index;
}

// An English text cut at its first "{}". The translation stays whole, with its own "{}" still in
// it, because the value may belong at another place in the sentence.
struct Pattern {
    QString head;  // before "{}"
    QString tail;  // after "{}"
    QString translation;
};

// Whole texts and prefixes are found by hash, so their order is of no matter. Patterns are tried
// one after another, so where two fit the same text the earlier one wins.
struct Tables {
    QHash<QString, QString> extra;
    QHash<QString, QString> prefixes;
    QList<Pattern> patterns;  // in table order
};

Tables build(const l10n::LanguageTexts& texts) {
    Tables t;
    for (const l10n::TextPair& p : texts.extra)
        t.extra.insert(QString::fromUtf16(p.en), QString::fromUtf16(p.text));
    for (const l10n::TextPair& p : texts.prefixes)
        t.prefixes.insert(QString::fromUtf16(p.en), QString::fromUtf16(p.text));
    for (const l10n::TextPair& p : texts.patterns) {
        const QString en = QString::fromUtf16(p.en);
        // An entry without "{}" has no place for a value and is left out. Only the first "{}"
        // splits the text: a second one would stay in the tail and be compared as plain
        // characters.
        const qsizetype at = en.indexOf(QStringLiteral("{}"));
        if (at < 0)
            continue;
        t.patterns.append({en.left(at), en.mid(at + 2), QString::fromUtf16(p.text)});
    }
    return t;
}

// Each language's tables are built the first time that language is asked for:
// English, the language of the texts themselves, builds none.
const Tables* tablesFor(const QString& languageCode) {
    if (languageCode == QLatin1String("hi")) {
        // A function-local static is initialised once, even with several threads calling, and the
        // returned pointer stays valid for later calls.
        static const Tables hi = build(l10n::hindiTexts());
        return &hi;
    }
    if (languageCode == QLatin1String("mr")) {
        static const Tables mr = build(l10n::marathiTexts());
        return &mr;
    }
    // Null stands for "no tables", which covers English and any code other than the two above.
    // Callers must check for it.
    return nullptr;
}

// Texts that begin with a fixed part and go on with a value: the part is
// translated and the value kept. Tried in this order; the first match decides.
constexpr const char16_t* kLeadingPrefixes[] = {u"Invoice #", u"Purchase #", u"Version ",
                                                u"Current version ", u"UPI ID: "};

std::optional<QString> prefixRule(const QString& code, const QString& text) {
    // For "Invoice #12" the prefix has 9 characters, so mid(9) keeps "12" as it is. A prefix
    // without a table entry is put back unchanged, and the text still counts as matched, so the
    // patterns are not tried for it.
    for (const char16_t* raw : kLeadingPrefixes) {
        const QString prefix = QString::fromUtf16(raw);
        if (text.startsWith(prefix))
            return ui_text::dynamicPrefix(code, prefix) + text.mid(prefix.size());
    }
    // The display-scale line, such as "110% — adjust UI zoom".
    if (text.contains(QStringLiteral("% — adjust UI zoom"))) {
        // The test above includes the percent sign, but only the part from the dash on is
        // replaced. In "110% — adjust UI zoom" that part starts at index 5, so "110% " is kept.
        // The test also guarantees that indexOf finds it.
        const QString part = QStringLiteral("— adjust UI zoom");
        const qsizetype at = text.indexOf(part);
        return text.left(at) + ui_text::dynamicPrefix(code, part) + text.mid(at + part.size());
    }
    const QString gstin = QStringLiteral("GSTIN: ");
    if (text.startsWith(gstin))
        return ui_text::dynamicPrefix(code, gstin) + text.mid(gstin.size());
    return std::nullopt;
}

std::optional<QString> patternRule(const AppLocalizations& loc, const Tables& tables,
                                   const QString& text) {
    for (const Pattern& p : tables.patterns) {
        // The text must be longer than head and tail together. This leaves at least one character
        // for the value and keeps head and tail from matching overlapping characters. For a
        // pattern "Due in {} days" (7 and 5 characters), "Due in 5 days" has 13, and the value is
        // the one character at index 7.
        if (text.size() <= p.head.size() + p.tail.size())
            continue;
        if (!text.startsWith(p.head) || !text.endsWith(p.tail))
            continue;
        const QString value = text.mid(p.head.size(), text.size() - p.head.size() - p.tail.size());
        QString out = p.translation;
        // Every "{}" in the translation receives the value, itself translated first. The value is
        // shorter than the text whenever the pattern has fixed characters around its hole, which
        // is what ends the recursion.
        return out.replace(QStringLiteral("{}"), translateUiText(loc, value));
    }
    return std::nullopt;
}

}  // namespace

QString translateUiText(const QString& text) {
    return translateUiText(AppLocalizations::of(), text);
}

QString translateUiText(const AppLocalizations& loc, const QString& text) {
    if (text.isEmpty())
        return text;
    const QString& code = loc.localeName();

    // Each case returns, so a listed key never reaches the steps below, even when its language has
    // no entry for it.
    if (const ExactKey* key = exactKeyIndex().value(text, nullptr)) {
        switch (key->kind) {
            case Kind::Message:
                // "Categories" asks for the message "Category", while "Dashboard", which names no
                // other message, asks for itself.
                return loc.message(key->message ? QStringView(key->message) : QStringView(text));
            case Kind::ProductsItems:
                return loc.message(u"Products") + QStringLiteral(" / ") + loc.message(u"Items");
            case Kind::Extra:
                return ui_text::extraTranslation(code, text).value_or(text);
            case Kind::LanguageName:
                return text;
        }
    }
    // Reached by texts outside the key list. In English this finds nothing, the prefix rule
    // rebuilds the same text and there are no patterns, so the text comes out as it went in.
    if (auto extra = ui_text::extraTranslation(code, text))
        return *extra;
    if (auto prefixed = prefixRule(code, text))
        return *prefixed;
    if (const Tables* tables = tablesFor(code)) {
        if (auto patterned = patternRule(loc, *tables, text))
            return *patterned;
    }
    return text;
}

void bindUiTexts(QObject* owner, std::function<void()> apply) {
    // Called before the connection is made, since std::move below hands the function over and
    // leaves nothing dependable to call here. It must not be empty: calling an empty std::function
    // throws.
    apply();
    // With `owner` as the context object, Qt drops the connection when the owner is destroyed, so
    // `apply` may capture it.
    QObject::connect(&LocaleNotifier::instance(), &LocaleNotifier::changed, owner,
                     std::move(apply));
}

namespace ui_text {

std::optional<QString> extraTranslation(const QString& languageCode, const QString& text) {
    const Tables* tables = tablesFor(languageCode);
    if (!tables)
        return std::nullopt;
    // Looked up by iterator so that a missing entry can be told from an entry whose text is empty:
    // the latter is still returned as an answer.
    const auto it = tables->extra.constFind(text);
    if (it == tables->extra.constEnd())
        return std::nullopt;
    return *it;
}

QString dynamicPrefix(const QString& languageCode, const QString& prefix) {
    const Tables* tables = tablesFor(languageCode);
    if (!tables)
        return prefix;
    // Falling back to the prefix itself lets callers join the result to the value without checking
    // for a missing entry.
    return tables->prefixes.value(prefix, prefix);
}

QStringList exactKeys() {
    QStringList keys;
    for (const ExactKey& k : kExactKeys) keys.append(QString::fromUtf16(k.key));
    return keys;
}

}  // namespace ui_text
