#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class SqliteDb;

namespace srv {

class BackupReferences;

// What a restore takes in a backup's values: what the forms take in the
// same fields (base/request_values.h, base/field_limits.h), column by column,
// so a backup cannot put in a value no form could (a name of 60 MB, "abc"
// where an amount or a date goes, a kind no screen offers), and every
// refusal names the table, the row and the column.
//
// A column's rule comes from its declared type (whole numbers and amounts
// within what the books hold, texts within their field's length, images),
// from the schema (NOT NULL; a CHECK that lists the values it takes or asks
// for more than 0), from the kinds that tell a reference's table
// (store/backup_references.h), and from the list in restored_values.cpp:
// dates as the forms take them, moments the server writes, kinds and
// statuses among the forms' choices. A column whose name or constraint calls
// for a rule that none of these gives stops every restore (unknownColumns),
// as a column naming rows that the references do not know does, so a new
// column cannot come in unchecked.
class RestoredValues {
public:
    RestoredValues(SqliteDb& db, const BackupReferences& refs);

    // The columns of these tables that call for a rule none gives: a date or
    // a kind or status by its name, or a CHECK of a shape not read here.
    QStringList unknownColumns(const QStringList& tables) const;

    // Refuses (ApiError 422, in words that name the table, the row by its
    // place in the file and its id, and the column) a value that breaks its
    // column's rule. A null passes where the column may be empty.
    void check(const QString& table, const QString& column, const QJsonValue& value,
               qint64 rowNumber, const QJsonValue& rowId) const;

    // The same words for a refusal found another way (a row the schema
    // refuses as it goes in).
    [[noreturn]] static void refuse(const QString& table, const QString& column, qint64 rowNumber,
                                    const QJsonValue& rowId, const QString& why);

    // The most characters a text of the table's column may hold: the limit of
    // the form field it is written from, or for a text the server writes
    // itself, the most it writes.
    static qsizetype textLimit(const QString& table, const QString& column);

    enum class Rule {
        Plain,         // its type's rule alone
        Date,          // YYYY-MM-DD, as the forms take a date
        OptionalDate,  // the same, or empty: a date a form may leave out
        Moment,        // a day and time the server wrote
        AckDate,       // an e-invoice's acknowledgement, as the portal writes it
        ValidUpto,     // an e-way bill's validity, as typed or as the portal writes it
        Choice,        // one of `choices`
        MoneyMode,     // how money moved: any mode but Credit
        AboveZero,     // a figure above 0
    };

private:
    struct Column {
        QString type;  // declared, upper case
        bool notNull = false;
        Rule rule = Rule::Plain;
        QStringList choices;
        bool known = false;  // a rule was given, not left to the type alone
    };
    QHash<QString, QHash<QString, Column>> m_columns;  // by table, then column
    QHash<QString, QStringList> m_unreadChecks;        // CHECKs of a shape not read, by table
};

}  // namespace srv
