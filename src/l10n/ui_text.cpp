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

// Compared whole before anything else, so a key here always wins over the
// whole-text table and the prefix rules.
constexpr ExactKey kExactKeys[] = {
    {u"Dashboard", Kind::Message, nullptr},
    {u"Customers", Kind::Message, nullptr},
    {u"Vendors", Kind::Message, nullptr},
    {u"Products", Kind::Message, nullptr},
    {u"Products / Items", Kind::ProductsItems, nullptr},
    {u"Categories", Kind::Message, u"Category"},
    {u"Stock", Kind::Message, nullptr},
    {u"Stock Summary", Kind::Message, nullptr},
    {u"Sales Invoices", Kind::Message, u"Invoices"},
    {u"Quotations", Kind::Message, nullptr},
    {u"Proforma Invoice", Kind::Message, nullptr},
    {u"Sales Orders", Kind::Message, nullptr},
    {u"Purchase Summary", Kind::Message, nullptr},
    {u"Sales Summary", Kind::Message, nullptr},
    {u"Profit & Loss", Kind::Message, nullptr},
    {u"Ledger", Kind::Message, nullptr},
    {u"Day Book", Kind::Message, nullptr},
    {u"Cash Book", Kind::Message, nullptr},
    {u"Outstanding", Kind::Message, nullptr},
    {u"Outstanding Report", Kind::Message, u"Outstanding"},
    {u"Reports", Kind::Message, nullptr},
    {u"GST Reports", Kind::Message, nullptr},
    {u"Settings", Kind::Message, nullptr},
    {u"Manage Users", Kind::Message, nullptr},
    {u"Invoice Settings", Kind::Message, nullptr},
    {u"Statement of Account", Kind::Message, nullptr},
    {u"Refresh", Kind::Message, nullptr},
    {u"Retry", Kind::Message, nullptr},
    {u"Sign In", Kind::Message, nullptr},
    {u"Register", Kind::Message, nullptr},
    {u"Email", Kind::Message, nullptr},
    {u"Password", Kind::Message, nullptr},
    {u"Confirm Password", Kind::Message, nullptr},
    {u"Cancel", Kind::Message, nullptr},
    {u"Save", Kind::Message, nullptr},
    {u"Delete", Kind::Message, nullptr},
    {u"Edit", Kind::Message, nullptr},
    {u"Update", Kind::Message, nullptr},
    {u"Add", Kind::Message, nullptr},
    {u"Close", Kind::Message, nullptr},
    {u"Logout", Kind::Message, nullptr},
    {u"Language", Kind::Message, nullptr},
    {u"Dark Mode", Kind::Message, nullptr},
    {u"Server URL", Kind::Message, nullptr},
    {u"About Veltrona ERP", Kind::Message, nullptr},
    {u"Backup Data", Kind::Message, nullptr},
    {u"Sync Status", Kind::Message, nullptr},
    {u"All changes synced", Kind::Message, nullptr},
    {u"Offline", Kind::Message, nullptr},
    {u"No customers yet", Kind::Message, nullptr},
    {u"No vendors yet", Kind::Message, nullptr},
    {u"No products yet", Kind::Message, nullptr},
    {u"Search customers...", Kind::Message, nullptr},
    {u"Search vendors...", Kind::Message, nullptr},
    {u"Search products...", Kind::Message, nullptr},
    {u"New Invoice", Kind::Message, nullptr},
    {u"Paid", Kind::Message, nullptr},
    {u"Unpaid", Kind::Message, nullptr},
    {u"Partial", Kind::Message, nullptr},
    {u"To Receive", Kind::Message, nullptr},
    {u"To Pay", Kind::Message, nullptr},
    {u"Settled", Kind::Message, nullptr},
    {u"Sale Price", Kind::Message, nullptr},
    {u"Purchase Price", Kind::Message, nullptr},
    {u"Opening Stock", Kind::Message, nullptr},
    {u"Low Stock Alert", Kind::Message, nullptr},
    {u"Expense", Kind::Message, nullptr},
    {u"Customer", Kind::Message, nullptr},
    {u"Vendor", Kind::Message, nullptr},
    {u"Product", Kind::Message, nullptr},
    {u"Category", Kind::Message, nullptr},
    {u"Quantity", Kind::Message, nullptr},
    {u"Amount", Kind::Message, nullptr},
    {u"Total", Kind::Message, nullptr},
    {u"Subtotal", Kind::Message, nullptr},
    {u"Discount", Kind::Message, nullptr},
    {u"Payment Mode", Kind::Message, nullptr},
    {u"Add Item", Kind::Message, nullptr},
    {u"Record Payment", Kind::Message, nullptr},
    {u"View Ledger", Kind::Message, nullptr},
    {u"Invoice", Kind::Message, nullptr},

    {u"Delivery Challans", Kind::Extra, nullptr},
    {u"Credit Notes", Kind::Extra, nullptr},
    {u"Debit Notes", Kind::Extra, nullptr},
    {u"Purchase Orders", Kind::Extra, nullptr},
    {u"Payment In", Kind::Extra, nullptr},
    {u"Payment Out", Kind::Extra, nullptr},
    {u"Chart of Accounts", Kind::Extra, nullptr},
    {u"Journal Entries", Kind::Extra, nullptr},
    {u"Trial Balance", Kind::Extra, nullptr},
    {u"Balance Sheet", Kind::Extra, nullptr},
    {u"Cash Flow", Kind::Extra, nullptr},
    {u"Bank Accounts", Kind::Extra, nullptr},
    {u"Cheques", Kind::Extra, nullptr},
    {u"Recurring Invoices", Kind::Extra, nullptr},
    {u"Payment Reminders", Kind::Extra, nullptr},
    {u"Deleted Transactions", Kind::Extra, nullptr},
    {u"Audit Log", Kind::Extra, nullptr},
    {u"English", Kind::LanguageName, nullptr},
    {u"हिंदी", Kind::LanguageName, nullptr},
    {u"मराठी", Kind::LanguageName, nullptr},
};

const QHash<QString, const ExactKey*>& exactKeyIndex() {
    static const QHash<QString, const ExactKey*> index = [] {
        QHash<QString, const ExactKey*> h;
        for (const ExactKey& k : kExactKeys) h.insert(QString::fromUtf16(k.key), &k);
        return h;
    }();
    return index;
}

struct Pattern {
    QString head;  // before "{}"
    QString tail;  // after "{}"
    QString translation;
};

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
        const qsizetype at = en.indexOf(QStringLiteral("{}"));
        if (at < 0)
            continue;
        t.patterns.append({en.left(at), en.mid(at + 2), QString::fromUtf16(p.text)});
    }
    return t;
}

const Tables* tablesFor(const QString& languageCode) {
    static const Tables hi = build(l10n::hindiTexts());
    static const Tables mr = build(l10n::marathiTexts());
    if (languageCode == QLatin1String("hi"))
        return &hi;
    if (languageCode == QLatin1String("mr"))
        return &mr;
    return nullptr;
}

// Texts that begin with a fixed part and go on with a value: the part is
// translated and the value kept. Tried in this order; the first match decides.
constexpr const char16_t* kLeadingPrefixes[] = {u"Invoice #", u"Purchase #", u"Version ",
                                                u"Current version ", u"UPI ID: "};

std::optional<QString> prefixRule(const QString& code, const QString& text) {
    for (const char16_t* raw : kLeadingPrefixes) {
        const QString prefix = QString::fromUtf16(raw);
        if (text.startsWith(prefix))
            return ui_text::dynamicPrefix(code, prefix) + text.mid(prefix.size());
    }
    // The display-scale line, such as "110% — adjust UI zoom".
    if (text.contains(QStringLiteral("% — adjust UI zoom"))) {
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
        if (text.size() <= p.head.size() + p.tail.size())
            continue;
        if (!text.startsWith(p.head) || !text.endsWith(p.tail))
            continue;
        const QString value = text.mid(p.head.size(), text.size() - p.head.size() - p.tail.size());
        QString out = p.translation;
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

    if (const ExactKey* key = exactKeyIndex().value(text, nullptr)) {
        switch (key->kind) {
            case Kind::Message:
                return loc.message(key->message ? QStringView(key->message) : QStringView(text));
            case Kind::ProductsItems:
                return loc.message(u"Products") + QStringLiteral(" / ") + loc.message(u"Items");
            case Kind::Extra:
                return ui_text::extraTranslation(code, text).value_or(text);
            case Kind::LanguageName:
                return text;
        }
    }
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
    apply();
    QObject::connect(&LocaleNotifier::instance(), &LocaleNotifier::changed, owner,
                     std::move(apply));
}

namespace ui_text {

std::optional<QString> extraTranslation(const QString& languageCode, const QString& text) {
    const Tables* tables = tablesFor(languageCode);
    if (!tables)
        return std::nullopt;
    const auto it = tables->extra.constFind(text);
    if (it == tables->extra.constEnd())
        return std::nullopt;
    return *it;
}

QString dynamicPrefix(const QString& languageCode, const QString& prefix) {
    const Tables* tables = tablesFor(languageCode);
    if (!tables)
        return prefix;
    return tables->prefixes.value(prefix, prefix);
}

QStringList exactKeys() {
    QStringList keys;
    for (const ExactKey& k : kExactKeys) keys.append(QString::fromUtf16(k.key));
    return keys;
}

}  // namespace ui_text
