#include "store/business_backup.h"

#include "core/database/sqlite_db.h"
#include "store/accounts.h"
#include "store/business_settings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QSet>

namespace srv {

namespace {

// Written on their own (business, settings, members) or never part of a
// backup; running totals are derived from the documents.
const QSet<QString>& notCopied() {
    static const QSet<QString> names{
        QStringLiteral("businesses"),      QStringLiteral("business_settings"),
        QStringLiteral("memberships"),     QStringLiteral("users"),
        QStringLiteral("tokens"),          QStringLiteral("idempotency_records"),
        QStringLiteral("password_resets"), QStringLiteral("password_reset_requests"),
        QStringLiteral("live_counts"),     QStringLiteral("sales_month_totals"),
        QStringLiteral("book_totals"),
    };
    return names;
}

bool isSecretColumn(const QString& column) {
    static const QSet<QString> secretWords{QStringLiteral("password"), QStringLiteral("passwd"),
                                           QStringLiteral("token"),    QStringLiteral("secret"),
                                           QStringLiteral("otp"),      QStringLiteral("hash"),
                                           QStringLiteral("salt")};
    const QString c = column.toLower();
    if (c.contains(QLatin1String("password")))
        return true;
    for (const QString& word : c.split(QLatin1Char('_'))) {
        if (secretWords.contains(word))
            return true;
    }
    return false;
}

// Names come from the schema, never from a request; quoted all the same.
QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QStringList columnsOf(SqliteDb& db, const QString& table) {
    QStringList out;
    const auto rows =
        db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (const QVariantMap& row : rows) out << row.value(QStringLiteral("name")).toString();
    return out;
}

QStringList primaryKeyOf(SqliteDb& db, const QString& table) {
    QStringList out;
    const auto rows = db.query(
        QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table});
    for (const QVariantMap& row : rows) out << row.value(QStringLiteral("name")).toString();
    return out;
}

struct ForeignKey {
    QString from;
    QString parent;
    QString to;  // empty: the parent's primary key
};

// Single-column foreign keys only.
QList<ForeignKey> foreignKeysOf(SqliteDb& db, const QString& table) {
    const auto rows = db.query(
        QStringLiteral("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?) "
                       "WHERE id IN (SELECT id FROM pragma_foreign_key_list(?) "
                       "GROUP BY id HAVING COUNT(*) = 1) ORDER BY id"),
        {table, table});
    QList<ForeignKey> out;
    for (const QVariantMap& row : rows) {
        out.append({row.value(QStringLiteral("from")).toString(),
                    row.value(QStringLiteral("table")).toString(),
                    row.value(QStringLiteral("to")).toString()});
    }
    return out;
}

QJsonValue jsonOf(const QVariant& value) {
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
        case QMetaType::LongLong:
            return value.toLongLong();
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::QByteArray:
            return QString::fromLatin1(value.toByteArray().toBase64());
        default:
            return value.toString();
    }
}

}  // namespace

QList<BusinessBackup::ScopedTable> BusinessBackup::scopedTables(SqliteDb& db) {
    QStringList tables;
    const auto rows =
        db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    for (const QVariantMap& row : rows) {
        const QString name = row.value(QStringLiteral("name")).toString();
        if (!notCopied().contains(name))
            tables << name;
    }

    // Condition selecting one business's rows, by table; the root is the business itself.
    QMap<QString, QString> condition{{QStringLiteral("businesses"), QStringLiteral("\"id\" = ?")}};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const QString& table : tables) {
            if (condition.contains(table))
                continue;
            if (columnsOf(db, table).contains(QStringLiteral("business_id"))) {
                condition.insert(table, QStringLiteral("\"business_id\" = ?"));
                grew = true;
                continue;
            }
            for (const ForeignKey& fk : foreignKeysOf(db, table)) {
                if (!condition.contains(fk.parent))
                    continue;
                QString to = fk.to;
                if (to.isEmpty()) {
                    const QStringList pk = primaryKeyOf(db, fk.parent);
                    to = pk.size() == 1 ? pk.first() : QStringLiteral("rowid");
                }
                condition.insert(table, QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
                                            .arg(quoted(fk.from), quoted(to), quoted(fk.parent),
                                                 condition.value(fk.parent)));
                grew = true;
                break;
            }
        }
    }

    QList<ScopedTable> out;
    for (const QString& table : tables) {
        if (condition.contains(table))
            out.append({table, condition.value(table)});
    }
    return out;
}

QJsonObject BusinessBackup::build(SqliteDb& db, qint64 businessId, qint64 now) {
    QJsonArray members;
    const auto memberRows = db.query(
        QStringLiteral("SELECT u.id, u.name, u.email, m.role FROM memberships m "
                       "JOIN users u ON u.id = m.user_id WHERE m.business_id = ? ORDER BY u.id"),
        {businessId});
    for (const QVariantMap& row : memberRows) {
        members.append(
            QJsonObject{{QStringLiteral("user_id"), row.value(QStringLiteral("id")).toLongLong()},
                        {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                        {QStringLiteral("email"), row.value(QStringLiteral("email")).toString()},
                        {QStringLiteral("role"), row.value(QStringLiteral("role")).toString()}});
    }

    QJsonObject tables;
    for (const ScopedTable& table : scopedTables(db)) {
        QStringList columns;
        for (const QString& column : columnsOf(db, table.name)) {
            if (!isSecretColumn(column))
                columns << quoted(column);
        }
        QJsonArray data;
        if (!columns.isEmpty()) {
            const QStringList pk = primaryKeyOf(db, table.name);
            QStringList order;
            for (const QString& column : pk) order << quoted(column);
            QString sql =
                QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                    .arg(columns.join(QStringLiteral(", ")), quoted(table.name), table.condition);
            if (!order.isEmpty())
                sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
            for (const QVariantMap& row : db.query(sql, {businessId})) {
                QJsonObject item;
                for (auto it = row.begin(); it != row.end(); ++it)
                    item.insert(it.key(), jsonOf(it.value()));
                data.append(item);
            }
        }
        tables.insert(table.name, data);
    }

    return QJsonObject{
        {QStringLiteral("format"), QStringLiteral("veltrona-backup")},
        {QStringLiteral("schema_version"), db.userVersion()},
        {QStringLiteral("created_at"),
         QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODate)},
        {QStringLiteral("business"), Accounts::businessJson(db, businessId)},
        {QStringLiteral("settings"), BusinessSettings::effective(db, businessId)},
        {QStringLiteral("members"), members},
        {QStringLiteral("tables"), tables},
    };
}

}  // namespace srv
