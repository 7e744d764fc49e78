#include "store/audit_log.h"

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "store/business_settings.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace srv {

namespace {

// The first word of an action's name, as the kind of change it makes, and
// the word for it in a description.
struct Verb {
    const char* word;
    const char* actionType;
    const char* past;
};

const Verb kVerbs[] = {
    {"create", "create", "created"},
    {"add", "create", "added"},
    {"invite", "create", "added"},
    {"generate", "create", "generated"},
    {"update", "update", "updated"},
    {"save", "update", "saved"},
    {"set", "update", "set"},
    {"change", "update", "changed"},
    {"toggle", "update", "switched"},
    {"adjust", "update", "adjusted"},
    {"bulk", "update", "updated"},
    {"setup", "update", "set up"},
    {"delete", "delete", "deleted"},
    {"remove", "delete", "removed"},
    {"restore", "restore", "restored"},
    {"record", "record", "recorded"},
    {"import", "import", "imported"},
    {"upsert", "import", "imported"},
    {"receive", "receive", "received"},
    {"transfer", "transfer", "transferred"},
    {"dispose", "dispose", "disposed of"},
    {"switch", "switch", "switched"},
    {"login", "login", "signed in"},
    {"logout", "logout", "signed out"},
    {"register", "register", "registered"},
    {"reset", "update", "reset"},
    {"close", "update", "closed"},
};

// What an action of the module is about when its name says no more
// ("/parties.php?action=add").
QString moduleNoun(const QString& module) {
    if (module == QLatin1String("parties"))
        return QStringLiteral("party");
    if (module == QLatin1String("inventory"))
        return QStringLiteral("product");
    if (module == QLatin1String("recurring"))
        return QStringLiteral("recurring_invoice");
    if (module == QLatin1String("auth"))
        return QStringLiteral("user");
    if (module == QLatin1String("sales"))
        return QStringLiteral("invoice");
    if (module == QLatin1String("purchase"))
        return QStringLiteral("purchase_invoice");
    if (module == QLatin1String("cheques"))
        return QStringLiteral("cheque");
    return module;
}

struct Parsed {
    QString actionType;
    QString entityType;
    QString past;
};

Parsed parse(const QString& module, const QString& action) {
    Parsed out;
    const qsizetype cut = action.indexOf(QLatin1Char('_'));
    const QString first = cut < 0 ? action : action.left(cut);
    QString rest = cut < 0 ? QString() : action.mid(cut + 1);
    // "upsert_from_tally" is about the module's own records.
    if (const qsizetype from = rest.indexOf(QLatin1String("from_")); from >= 0)
        rest = rest.left(from).chopped(from > 0 ? 1 : 0);
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs) {
        if (first == QLatin1String(v.word)) {
            verb = &v;
            break;
        }
    }
    if (verb) {
        out.actionType = QLatin1String(verb->actionType);
        out.past = QLatin1String(verb->past);
    } else if (const qsizetype to = action.indexOf(QLatin1String("_to_")); to > 0) {
        // "quotation_to_invoice": the quotation is converted.
        out.actionType = QStringLiteral("convert");
        out.past = QStringLiteral("converted");
        rest = action.left(to);
    } else {
        out.actionType = action;
        out.past = QStringLiteral("changed");
        rest.clear();
    }
    if (rest.isEmpty())
        rest = moduleNoun(module);
    // A password change is logged as a change to the account: the log never
    // names passwords or tokens, not even as a word.
    if (rest.contains(QLatin1String("password")) || rest.contains(QLatin1String("token")))
        rest = QStringLiteral("account");
    // A purchase bill and a sales invoice are told apart.
    if (module == QLatin1String("purchase") && rest == QLatin1String("invoice"))
        rest = QStringLiteral("purchase_invoice");
    // Every write of the cheques module is to a cheque ("update_status").
    if (module == QLatin1String("cheques"))
        rest = QStringLiteral("cheque");
    out.entityType = rest;
    return out;
}

// Where a record's label is read by its id when the reply does not carry it
// (a delete answers with a message only). Names are constants, never request
// data.
struct LabelSource {
    const char* module;
    const char* entity;
    const char* table;
    const char* column;
};

const LabelSource kLabelSources[] = {
    {"sales", "invoice", "sales_invoices", "invoice_number"},
    {"sales", "quotation", "quotations", "quotation_number"},
    {"sales", "order", "sales_orders", "order_number"},
    {"sales", "delivery_challan", "delivery_challans", "challan_number"},
    {"sales", "credit_note", "credit_notes", "credit_number"},
    {"purchase", "purchase_invoice", "purchase_bills", "bill_number"},
    {"purchase", "purchase_order", "purchase_orders", "order_number"},
    {"purchase", "debit_note", "debit_notes", "debit_number"},
    {"parties", "party", "parties", "name"},
    {"inventory", "product", "products", "name"},
    {"inventory", "category", "categories", "name"},
    {"accounting", "journal_entry", "journal_entries", "entry_number"},
    {"cheques", "cheque", "cheques", "cheque_no"},
};

QString storedLabel(SqliteDb& db, qint64 businessId, const QString& module, const QString& entity,
                    qint64 id) {
    for (const LabelSource& s : kLabelSources) {
        if (module == QLatin1String(s.module) && entity == QLatin1String(s.entity)) {
            return db
                .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ? AND business_id = ?")
                            .arg(QLatin1String(s.column), QLatin1String(s.table)),
                        {id, businessId})
                .toString();
        }
    }
    return {};
}

// The keys that name a record for a person, in order of preference. A fixed
// list: other texts of a record (account numbers, notes) stay out of the log.
const char* const kLabelKeys[] = {
    "invoice_number", "bill_number",  "quotation_number", "order_number", "challan_number",
    "credit_number",  "debit_number", "voucher_number",   "entry_number", "number",
    "name",           "title",
};

QString labelOf(const QJsonObject& record) {
    for (const char* key : kLabelKeys) {
        const QString text = record.value(QLatin1String(key)).toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

std::optional<qint64> idOf(const QJsonValue& value) {
    return RequestValues::recordId(value);
}

// The saved record of a reply: the object under the entity's name, else the
// first object that carries an id.
QJsonObject savedRecord(const QJsonObject& reply, const QString& entity) {
    const QJsonValue named = reply.value(entity);
    if (named.isObject() && named.toObject().contains(QStringLiteral("id")))
        return named.toObject();
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        if (it.value().isObject() && it.value().toObject().contains(QStringLiteral("id")))
            return it.value().toObject();
    }
    return {};
}

QString sentence(const QString& entity, const QString& label, std::optional<qint64> id,
                 const QString& past) {
    QString noun = entity;
    noun.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!noun.isEmpty())
        noun[0] = noun[0].toUpper();
    QStringList words{noun};
    if (!label.isEmpty())
        words << label;
    else if (id)
        words << QStringLiteral("#%1").arg(*id);
    words << past;
    return words.join(QLatin1Char(' ')).left(300);
}

// Rupees from paise, grouped as in India: ₹1,23,456.78.
QString rupeesText(qint64 paise) {
    const bool negative = paise < 0;
    const quint64 whole = negative ? quint64(-(paise + 1)) + 1 : quint64(paise);
    QString digits = QString::number(whole / 100);
    QString grouped = digits.right(3);
    for (qsizetype end = digits.size() - 3; end > 0; end -= 2)
        grouped.prepend(
            digits.mid(std::max<qsizetype>(0, end - 2), end - std::max<qsizetype>(0, end - 2)) +
            QLatin1Char(','));
    return (negative ? QStringLiteral("-₹") : QStringLiteral("₹")) + grouped +
           QStringLiteral(".%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

// A payment as a person names it: its amount and who it was from or to.
QString paymentLabel(SqliteDb& db, qint64 businessId, qint64 id) {
    const QList<QVariantMap> rows =
        db.query(QStringLiteral("SELECT direction, party_name, amount_paise FROM payments "
                                "WHERE id = ? AND business_id = ?"),
                 {id, businessId});
    if (rows.isEmpty())
        return {};
    const QVariantMap& row = rows.first();
    const bool receipt =
        row.value(QStringLiteral("direction")).toString() == QLatin1String("receipt");
    const QString party = row.value(QStringLiteral("party_name")).toString().trimmed();
    QString label = rupeesText(row.value(QStringLiteral("amount_paise")).toLongLong());
    if (!party.isEmpty())
        label += (receipt ? QStringLiteral(" from ") : QStringLiteral(" to ")) + party;
    return label;
}

// A Tally import names the document it made by its own kind, not the module's.
struct ImportedKind {
    const char* kind;  // the reply's "kind"
    const char* module;
    const char* entity;
};
const ImportedKind kImportedKinds[] = {
    {"sales_invoice", "sales", "invoice"},
    {"credit_note", "sales", "credit_note"},
    {"debit_note", "purchase", "debit_note"},
    {"purchase_bill", "purchase", "purchase_invoice"},
};

// What the Tally import actions take in, for a row that says one was skipped.
QString skippedNoun(const QString& module, const QString& action, const QString& entity) {
    if (action == QLatin1String("upsert_from_tally")) {
        if (module == QLatin1String("sales"))
            return QStringLiteral("Tally voucher");
        if (module == QLatin1String("parties"))
            return QStringLiteral("Tally ledger");
        if (module == QLatin1String("inventory"))
            return QStringLiteral("Tally stock item");
    }
    if (action == QLatin1String("import_payment_from_tally"))
        return QStringLiteral("Tally payment");
    QString noun = entity;
    noun.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!noun.isEmpty())
        noun[0] = noun[0].toUpper();
    return noun;
}

// The general settings a save changed, in words; the language with its name.
QString settingsSaved(const QJsonObject& reply) {
    const QJsonArray keys = reply.value(QStringLiteral("saved")).toArray();
    const QJsonObject settings = reply.value(QStringLiteral("settings")).toObject();
    QStringList words;
    for (const QJsonValue& key : keys) {
        const QString name = key.toString();
        if (name == QLatin1String("language_code")) {
            const QString code = settings.value(name).toString();
            const QString language = code == QLatin1String("hi")   ? QStringLiteral("Hindi")
                                     : code == QLatin1String("mr") ? QStringLiteral("Marathi")
                                     : code == QLatin1String("en") ? QStringLiteral("English")
                                                                   : code;
            words << QStringLiteral("language set to ") + language;
            continue;
        }
        const QString label = BusinessSettings::label(name);
        if (!label.isEmpty())
            words << label;
    }
    if (words.isEmpty())
        return QStringLiteral("General settings saved");
    return QStringLiteral("General settings saved: ") + words.join(QStringLiteral(", "));
}

}  // namespace

QStringList AuditLog::targetKeys(const QString& module, const QString& action) {
    return {QStringLiteral("id"), parse(module, action).entityType + QStringLiteral("_id")};
}

AuditTarget AuditLog::before(SqliteDb& db, qint64 businessId, const QString& module,
                             const QString& action, std::optional<qint64> entityId) {
    const Parsed p = parse(module, action);
    AuditTarget target;
    target.entityId = entityId;
    if (target.entityId && p.actionType == QLatin1String("delete"))
        target.label = storedLabel(db, businessId, module, p.entityType, *target.entityId);
    return target;
}

AuditEvent AuditLog::describe(SqliteDb& db, qint64 businessId, const QString& module,
                              const QString& action, const QJsonObject& reply,
                              const AuditTarget& target) {
    Parsed p = parse(module, action);
    AuditEvent event;
    // A reply that took nothing in ("skipped — Voucher type Receipt is not
    // imported") is logged as the skip it was, never as done.
    if (reply.value(QStringLiteral("skipped")).toBool(false)) {
        event.actionType = QStringLiteral("skip");
        event.entityType = p.entityType;
        const QString reason = reply.value(QStringLiteral("reason"))
                                   .toString(reply.value(QStringLiteral("message")).toString())
                                   .trimmed();
        event.description =
            (skippedNoun(module, action, p.entityType) + QStringLiteral(" skipped") +
             (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason))
                .left(300);
        return event;
    }
    // A spreadsheet import says what it took in; one that took nothing is a skip.
    if (reply.contains(QStringLiteral("inserted")) && reply.contains(QStringLiteral("updated"))) {
        const qint64 inserted = reply.value(QStringLiteral("inserted")).toInteger();
        const qint64 updated = reply.value(QStringLiteral("updated")).toInteger();
        const qint64 skipped = reply.value(QStringLiteral("skipped")).toInteger();
        QString noun = p.entityType;
        noun.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (!noun.isEmpty())
            noun[0] = noun[0].toUpper();
        event.entityType = p.entityType;
        const QString counts = QStringLiteral("%1 new, %2 updated, %3 skipped")
                                   .arg(inserted)
                                   .arg(updated)
                                   .arg(skipped);
        if (inserted + updated == 0) {
            event.actionType = QStringLiteral("skip");
            event.description = noun + QStringLiteral(" import skipped: nothing taken in (") +
                                counts + QLatin1Char(')');
        } else {
            event.actionType = p.actionType;
            event.description = noun + QLatin1Char(' ') + p.past + QStringLiteral(": ") + counts;
        }
        return event;
    }
    QString labelModule = module;
    if (action == QLatin1String("upsert_from_tally") && module == QLatin1String("sales")) {
        const QString kind = reply.value(QStringLiteral("kind")).toString();
        for (const ImportedKind& k : kImportedKinds)
            if (kind == QLatin1String(k.kind)) {
                labelModule = QLatin1String(k.module);
                p.entityType = QLatin1String(k.entity);
            }
    }
    event.actionType = p.actionType;
    event.entityType = p.entityType;
    const QJsonObject record = savedRecord(reply, p.entityType);
    event.entityId = idOf(record.value(QStringLiteral("id")));
    if (!event.entityId)
        event.entityId = idOf(reply.value(QStringLiteral("id")));
    // A reply that names its record beside its message ("party_id").
    if (!event.entityId)
        event.entityId = idOf(reply.value(p.entityType + QStringLiteral("_id")));
    if (!event.entityId)
        event.entityId = target.entityId;
    QString label = labelOf(record);
    // A payment (of the payments' book) is named by its amount and party:
    // it has no number.
    if (const std::optional<qint64> payment = idOf(reply.value(QStringLiteral("payment_id")));
        payment && p.entityType == QLatin1String("payment")) {
        event.entityId = payment;
        label = paymentLabel(db, businessId, *payment);
    }
    // A reply that names what it saved beside its message (a journal entry's
    // or a debit note's number).
    if (label.isEmpty())
        label = labelOf(reply);
    if (label.isEmpty() && event.entityId)
        label = storedLabel(db, businessId, labelModule, p.entityType, *event.entityId);
    if (label.isEmpty())
        label = target.label;
    event.description = sentence(p.entityType, label, event.entityId, p.past);
    if (module == QLatin1String("settings") && action == QLatin1String("save_general_settings"))
        event.description = settingsSaved(reply);
    // The books lock says which way it went: closed up to a day, or reopened.
    if (module == QLatin1String("business_tools") && action == QLatin1String("set_books_lock")) {
        const QDate until = QDate::fromString(
            reply.value(QStringLiteral("locked_until")).toString().left(10), Qt::ISODate);
        event.description = until.isValid() ? QStringLiteral("Books closed up to ") +
                                                  until.toString(QStringLiteral("dd-MM-yyyy"))
                                            : QStringLiteral("Books reopened");
    }
    return event;
}

void AuditLog::record(SqliteDb& db, qint64 businessId, qint64 userId, const AuditEvent& event,
                      qint64 createdAt) {
    const QString at = QDateTime::fromSecsSinceEpoch(createdAt, Qt::UTC)
                           .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    // The count first: the row takes the business's next number.
    db.execute(QStringLiteral("INSERT INTO audit_log_counts (business_id, events) VALUES (?, 1) "
                              "ON CONFLICT (business_id) DO UPDATE SET events = events + 1"),
               {businessId});
    db.execute(QStringLiteral("INSERT INTO audit_log (business_id, user_id, action_type, "
                              "entity_type, entity_id, description, created_at, seq) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, (SELECT events FROM audit_log_counts "
                              "WHERE business_id = ?))"),
               {businessId, userId > 0 ? QVariant(userId) : QVariant(), event.actionType,
                event.entityType, event.entityId ? QVariant(*event.entityId) : QVariant(),
                event.description, at, businessId});
}

qint64 AuditLog::count(SqliteDb& db, qint64 businessId) {
    return db
        .scalar(QStringLiteral("SELECT events FROM audit_log_counts WHERE business_id = ?"),
                {businessId})
        .toLongLong();
}

}  // namespace srv
