/*
 * Works out from the live schema what each column may hold, then tests backup values one at a time
 * and throws on the first bad one. The constructor fills two maps, one of columns and one of
 * CHECKs it could not read, and applies the hand-written list last so that it overrides the
 * schema. unknownColumns reports what was left without a rule; check branches on the declared type
 * first and on the rule where the type does not settle it. Both take the schema as the constructor
 * stored it, so a schema altered afterwards needs a new object.
 */
#include "store/restored_values.h"

#include "base/field_limits.h"
#include "base/portal_moments.h"
#include "base/reply.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "store/backup_references.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace srv {

namespace {

// Texts kept under another column name than the form field they come from:
// a document's copy of its party's or product's details, a godown's name on
// a transfer.
const QHash<QString, QString>& copiedFrom() {
    // Read by textLimit after serverWritten has given no answer. A column missing here is looked
    // up under its own name, so a copied text needs an entry only when its column and its form
    // field are named differently.
    static const QHash<QString, QString> fields{
        {QStringLiteral("party_name"), QStringLiteral("name")},
        {QStringLiteral("customer_name"), QStringLiteral("name")},
        {QStringLiteral("vendor_name"), QStringLiteral("name")},
        {QStringLiteral("product_name"), QStringLiteral("name")},
        {QStringLiteral("from_name"), QStringLiteral("name")},
        {QStringLiteral("to_name"), QStringLiteral("name")},
        {QStringLiteral("title"), QStringLiteral("name")},
        {QStringLiteral("party_phone"), QStringLiteral("phone")},
        {QStringLiteral("party_gstin"), QStringLiteral("gstin")},
        {QStringLiteral("party_state"), QStringLiteral("state")},
    };
    return fields;
}

// The limit of a text whose length no single form field decides, or -1 when the column has none,
// which sends textLimit on to the form field's limit.
qsizetype serverWritten(const QString& table, const QString& column) {
    const qsizetype plain = RequestValues::maxLength(QString());
    // A product's custom fields as JSON: every field's name and value, each
    // character escaped at worst (\uXXXX), with its quotes, colon and comma.
    constexpr qsizetype kEscaped = 6;
    // The second 6 is the punctuation of one field: four quotes, a colon and a comma. A name of 2
    // characters and a value of 3 thus count (2 + 3) * 6 + 6 = 36, and the final 2 is the pair of
    // brackets around the whole.
    const qsizetype customFields =
        kMaxItemFields * ((kMaxItemFieldNameLength + kMaxItemFieldValueLength) * kEscaped + 6) + 2;
    // The factors cover the worst growth between form and column. A line break of one character
    // becomes a separator of two, so serial numbers can at most double; four texts joined by
    // single characters need three more.
    static const QHash<QString, qsizetype> byColumn{
        {QStringLiteral("custom_fields"), customFields},
        // Typed one to a line, kept separated by ", ".
        {QStringLiteral("serial_nos"), 2 * RequestValues::maxLength(QStringLiteral("serial_nos"))},
        // A Tally voucher's identity: up to four texts and their separators.
        {QStringLiteral("identity"), 4 * plain + 3},
        // A refusal's words, which may quote a text of the document.
        {QStringLiteral("error"), 2 * plain},
        {QStringLiteral("last_error"), 2 * plain},
        {QStringLiteral("signed_qr"), kMaxSignedQrLength},
    };
    static const QHash<QString, qsizetype> byTable{
        {QStringLiteral("item_fields.name"), kMaxItemFieldNameLength},
        {QStringLiteral("categories.name"), kMaxCategoryNameLength},
        {QStringLiteral("units.name"), kMaxUnitTextLength},
        {QStringLiteral("units.symbol"), kMaxUnitTextLength},
    };
    // The table's own entry goes first because a bare column name can mean different things:
    // "categories.name" and "units.name" have separate limits, which a lookup by "name" alone
    // could not tell apart.
    if (const auto it = byTable.constFind(table + QLatin1Char('.') + column); it != byTable.cend())
        return *it;
    return byColumn.value(column, -1);
}

using Rule = RestoredValues::Rule;

// One hand-written rule. Choices may be given here, read by choicesFrom, or both; the constructor
// appends what the query returns to the fixed ones.
struct Listed {
    const char* table;  // "*": the column of every table
    const char* column;
    Rule rule;
    QStringList choices = {};
    const char* choicesFrom = nullptr;  // SQL that reads the choices from the schema's own rows
};

// The columns whose rule the schema does not tell.
const QList<Listed>& listed() {
    // Entries are applied from top to bottom and each overwrites the rule and choices set before
    // it, so if two match the same column, the lower one holds.
    static const QList<Listed> all = {
        // The dates the forms take and need.
        {"sales_invoices", "date", Rule::Date},
        {"credit_notes", "date", Rule::Date},
        {"debit_notes", "date", Rule::Date},
        {"purchase_bills", "date", Rule::Date},
        {"purchase_orders", "date", Rule::Date},
        {"sales_orders", "date", Rule::Date},
        {"quotations", "date", Rule::Date},
        {"delivery_challans", "date", Rule::Date},
        {"invoice_payments", "date", Rule::Date},
        {"payments", "date", Rule::Date},
        {"vendor_payments", "date", Rule::Date},
        {"expenses", "date", Rule::Date},
        {"journal_entries", "date", Rule::Date},
        {"stock_moves", "date", Rule::Date},
        {"stock_transfers", "date", Rule::Date},
        {"cheques", "cheque_date", Rule::Date},
        {"fixed_assets", "purchase_date", Rule::Date},
        {"recurring_templates", "start_date", Rule::Date},
        {"recurring_templates", "next_date", Rule::Date},
        {"recurring_runs", "run_date", Rule::Date},
        // The dates a form may leave out.
        {"sales_invoices", "due_date", Rule::OptionalDate},
        {"purchase_bills", "due_date", Rule::OptionalDate},
        {"purchase_orders", "delivery_date", Rule::OptionalDate},
        {"sales_orders", "delivery_date", Rule::OptionalDate},
        {"quotations", "valid_until", Rule::OptionalDate},
        {"cheques", "clearance_date", Rule::OptionalDate},
        {"fixed_assets", "disposed_date", Rule::OptionalDate},
        {"purchase_bill_items", "expiry_date", Rule::OptionalDate},
        {"batch_allocations", "expiry_date", Rule::OptionalDate},
        {"recurring_templates", "end_date", Rule::OptionalDate},
        {"recurring_templates", "last_error_date", Rule::OptionalDate},
        {"recurring_templates", "last_generated", Rule::OptionalDate},
        {"recurring_templates", "skipped_from", Rule::OptionalDate},
        {"recurring_templates", "skipped_to", Rule::OptionalDate},
        {"withdrawn_document_numbers", "date", Rule::OptionalDate},
        // What the GST portals issued, as the e-invoice screen takes it.
        {"sales_invoices", "ack_date", Rule::AckDate},
        {"sales_invoices", "valid_upto", Rule::ValidUpto},
        // When the server made, changed or deleted a row.
        {"*", "created_at", Rule::Moment},
        {"*", "updated_at", Rule::Moment},
        {"*", "deleted_at", Rule::Moment},
        {"withdrawn_document_numbers", "withdrawn_at", Rule::Moment},
        // Kinds the forms offer, which decide what a document counts in.
        {"sales_invoices",
         "invoice_type",
         Rule::Choice,
         {QStringLiteral("TAX_INVOICE"), QStringLiteral("BILL_OF_SUPPLY"),
          QStringLiteral("PROFORMA")}},
        {"journal_entries",
         "cash_activity",
         Rule::Choice,
         {QStringLiteral("operating"), QStringLiteral("investing"), QStringLiteral("financing")}},
        {"withdrawn_document_numbers",
         "kind",
         Rule::Choice,
         {QStringLiteral("credit_note"), QStringLiteral("debit_note")}},
        // The chart's own heads, which the documents post to.
        {"ledger_accounts",
         "system_key",
         Rule::Choice,
         {},
         "SELECT system_key FROM default_ledger_accounts ORDER BY account_code"},
        // Money that moved: an amount, in cash or a bank's mode, never on
        // credit.
        {"invoice_payments", "amount_paise", Rule::AboveZero},
        {"payments", "amount_paise", Rule::AboveZero},
        {"vendor_payments", "amount_paise", Rule::AboveZero},
        {"expenses", "amount_paise", Rule::AboveZero},
        {"invoice_payments", "mode", Rule::MoneyMode},
        {"payments", "mode", Rule::MoneyMode},
        {"vendor_payments", "mode", Rule::MoneyMode},
        {"expenses", "payment_mode", Rule::MoneyMode},
        // Texts of the forms that take any words: how a sale or bill is to be
        // paid (on credit too), the stage a quotation or order has reached.
        {"sales_invoices", "payment_mode", Rule::Plain},
        {"purchase_bills", "payment_mode", Rule::Plain},
        {"recurring_templates", "payment_mode", Rule::Plain},
        {"quotations", "status", Rule::Plain},
        {"sales_orders", "status", Rule::Plain},
        {"business_images", "mime_type", Rule::Plain},
        // A number series' counter: one of a kind no document asks for is
        // never read.
        {"document_counters", "kind", Rule::Plain},
    };
    return all;
}

// Names that call for a rule of their own: dates and moments, kinds and
// statuses.
bool callsForARule(const QString& column) {
    // The words count only as whole parts between underscores: "due_date" and "payment_mode"
    // match, "update" does not. The second group counts only at the end, so "valid_upto" matches
    // and "from_name" does not.
    static const QRegularExpression named(
        QStringLiteral("(^|_)(date|day|month|kind|type|status|source|mode|direction|frequency|"
                       "role|method|level|activity|generated)(_|$)|_(at|until|upto|from|to)$"));
    return named.match(column).hasMatch();
}

// The text of each CHECK (…) of a table's definition.
QStringList checksOf(const QString& sql) {
    // Counts parentheses instead of using one pattern, since a CHECK may nest them to any depth,
    // as in CHECK (kind IN ('a', 'b')).
    QStringList out;
    static const QRegularExpression check(QStringLiteral(R"(\bCHECK\s*\()"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = check.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Depth starts at 1 because the match has already consumed the opening parenthesis.
        qsizetype depth = 1, at = m.capturedEnd();
        const qsizetype from = at;
        for (; at < sql.size() && depth > 0; ++at) {
            if (sql.at(at) == QLatin1Char('('))
                ++depth;
            else if (sql.at(at) == QLatin1Char(')'))
                --depth;
        }
        // The loop stops one place past the closing parenthesis, so the length leaves that one
        // out. Collapsing the white space lets a CHECK broken over several lines match the
        // patterns of the constructor, which expect single spaces.
        out << sql.mid(from, at - from - 1).simplified();
    }
    return out;
}

// Moments as the server writes them (2026-03-07T10:15:00Z) or did (2026-03-07
// 10:15:00).
bool isMoment(const QString& text) {
    static const QRegularExpression moment(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:?\d{2})?)?$)"));
    // The pattern looks only at digits and separators, so the day in the first ten characters is
    // tested as a date of its own.
    if (!moment.match(text).hasMatch() || !RequestValues::isDate(text.left(10)))
        return false;
    // A day without a time is accepted, and there are no hours to read from it.
    if (text.size() == 10)
        return true;
    const int hours = text.mid(11, 2).toInt(), minutes = text.mid(14, 2).toInt();
    // Seconds are optional, and position 16 tells whether they are there: in 2026-03-07T10:15:42Z
    // it holds a colon and 42 is read, in 2026-03-07T10:15+05:30 it holds the plus sign and the
    // seconds count as 0.
    const int seconds =
        text.size() > 17 && text.at(16) == QLatin1Char(':') ? text.mid(17, 2).toInt() : 0;
    return hours < 24 && minutes < 60 && seconds < 60;
}

}  // namespace

// Later sources replace earlier ones: the declared type and NOT NULL, then the CHECKs, then the
// kinds of references, then listed(). Moving a step changes which rule wins for a column that
// several of them describe.
RestoredValues::RestoredValues(SqliteDb& db, const BackupReferences& refs) {
    // Anchored at both ends, so only a CHECK that is nothing but a list of values is read; one
    // joined to another condition by AND or OR, or holding a doubled quote inside a value, does
    // not match. The raw string needs its own delimiter because the pattern itself contains a
    // parenthesis followed by a quote.
    static const QRegularExpression oneOf(
        QStringLiteral(R"re(^"?(\w+)"? IN \(('[^']*'(?:, ?'[^']*')*)\)$)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aboveZero(QStringLiteral(R"re(^"?(\w+)"? > 0$)re"));
    static const QRegularExpression quotedValue(QStringLiteral("'([^']*)'"));
    for (const QVariantMap& t : db.query(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT NULL"))) {
        const QString table = t.value(QStringLiteral("name")).toString();
        // Stays a valid reference through this pass, as nothing else is inserted into m_columns
        // before the next table.
        QHash<QString, Column>& columns = m_columns[table];
        for (const QVariantMap& c :
             db.query(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?)"),
                      {table})) {
            Column& column = columns[c.value(QStringLiteral("name")).toString()];
            column.type = c.value(QStringLiteral("type")).toString().toUpper();
            column.notNull = c.value(QStringLiteral("notnull")).toInt() > 0;
        }
        for (const QString& expression : checksOf(t.value(QStringLiteral("sql")).toString())) {
            // With status IN ('open', 'closed') the first capture is the column and the second the
            // quoted list, which is then split into open and closed. The test for the column
            // matters because operator[] would otherwise add an empty one under an unknown name.
            if (const QRegularExpressionMatch m = oneOf.match(expression);
                m.hasMatch() && columns.contains(m.captured(1))) {
                Column& column = columns[m.captured(1)];
                column.rule = Rule::Choice;
                column.known = true;
                for (auto v = quotedValue.globalMatch(m.captured(2)); v.hasNext();)
                    column.choices << v.next().captured(1);
            } else if (const QRegularExpressionMatch z = aboveZero.match(expression);
                       z.hasMatch() && columns.contains(z.captured(1))) {
                columns[z.captured(1)].rule = Rule::AboveZero;
                columns[z.captured(1)].known = true;
            } else {
                // Kept word for word so that unknownColumns can report it. A CHECK over two
                // columns or with a function ends here, even when its columns have rules from
                // elsewhere.
                m_unreadChecks[table] << expression;
            }
        }
        // A kind that tells which table a reference names: one of those the
        // references know.
        for (const BackupReferences::Reference& r : refs.of(table)) {
            // A reference that can only name one table has no kind column, so there is nothing to
            // restrict.
            if (r.kindColumn.isEmpty() || !columns.contains(r.kindColumn))
                continue;
            Column& column = columns[r.kindColumn];
            column.rule = Rule::Choice;
            column.known = true;
            // Assigned, not appended, so these replace choices read from a CHECK. Kinds that name
            // no table are valid values too and must be among them.
            column.choices = QStringList(r.kinds.keyBegin(), r.kinds.keyEnd()) +
                             QStringList(r.namesNone.cbegin(), r.namesNone.cend());
            column.choices.sort();
        }
    }
    for (const Listed& l : listed()) {
        for (auto t = m_columns.begin(); t != m_columns.end(); ++t) {
            if (qstrcmp(l.table, "*") != 0 && t.key() != QLatin1String(l.table))
                continue;
            const auto c = t->find(QLatin1String(l.column));
            // An entry whose column the table lacks is passed over silently, which is what lets a
            // "*" entry cover tables with and without the column. A misspelt name goes unnoticed
            // in the same way.
            if (c == t->end())
                continue;
            // The type and NOT NULL from the schema stay in force. An OptionalDate in a NOT NULL
            // column therefore takes an empty text but still refuses null.
            c->rule = l.rule;
            c->choices = l.choices;
            // Set for Rule::Plain as well: listing a column as Plain records that its type's rule
            // is enough, and unknownColumns then leaves it out.
            c->known = true;
            // If the query returns no rows and no fixed choices are given, the list stays empty
            // and check refuses every text in the column.
            if (l.choicesFrom) {
                for (const QVariantMap& row : db.query(QLatin1String(l.choicesFrom)))
                    c->choices << row.first().toString();
            }
        }
    }
}

QStringList RestoredValues::unknownColumns(const QStringList& tables) const {
    QStringList out;
    for (const QString& table : tables) {
        const QHash<QString, Column> columns = m_columns.value(table);
        for (auto c = columns.cbegin(); c != columns.cend(); ++c) {
            // Integer columns are left out because check holds them to whole numbers within a
            // bound whatever their name.
            if (!c->known && callsForARule(c.key()) && !c->type.contains(QLatin1String("INT")))
                out << table + QLatin1Char('.') + c.key();
        }
        for (const QString& check : m_unreadChecks.value(table))
            out << table + QStringLiteral(": CHECK (") + check + QLatin1Char(')');
    }
    // The columns come out of a hash in no fixed order; sorting keeps the report the same from run
    // to run.
    out.sort();
    return out;
}

void RestoredValues::refuse(const QString& table, const QString& column, qint64 rowNumber,
                            const QJsonValue& rowId, const QString& why) {
    const QString id =
        rowId.isDouble() ? QStringLiteral(" (id %1)").arg(rowId.toInteger()) : QString();
    // For example: row 3 of payments (id 12), amount_paise must be more than 0. The four texts are
    // filled in by one call to arg, so a percent sign and digit inside one of them is not taken
    // for a placeholder.
    throw ApiError(422, QStringLiteral("The backup cannot be restored: row %1 of %2%3, %4 %5.")
                            .arg(rowNumber)
                            .arg(table.left(60), id, column.left(60), why));
}

qsizetype RestoredValues::textLimit(const QString& table, const QString& column) {
    // Zero would be a real limit, so only a negative answer means that the server has none of its
    // own.
    if (const qsizetype written = serverWritten(table, column); written >= 0)
        return written;
    return RequestValues::maxLength(copiedFrom().value(column, column));
}

// Returns quietly when the value may go in and otherwise leaves by the exception of refuse, so no
// line after a call to no() runs for that value.
void RestoredValues::check(const QString& table, const QString& column, const QJsonValue& value,
                           qint64 rowNumber, const QJsonValue& rowId) const {
    const auto no = [&](const QString& why) {
        refuse(table, column, rowNumber, rowId, why);
    };
    // A table or column the schema does not have gives a default Column: no type, nullable,
    // Rule::Plain. Its value is then treated as a text with only a length limit.
    const Column c = m_columns.value(table).value(column);
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            if (c.notNull)
                no(QStringLiteral("must have a value"));
            return;
        case QJsonValue::Array:
        case QJsonValue::Object:
            // This throws, so control does not go on into the default case.
            no(QStringLiteral("is a list, not a value"));
        default:
            break;
    }
    const QLocale english(QLocale::English, QLocale::India);
    const QString& type = c.type;
    // Tested before the other types, in the same order as SQLite's own affinity rules, where INT
    // anywhere in the declared type makes an integer column.
    if (type.contains(QLatin1String("INT"))) {
        // True and false pass as flags, but not where a figure above 0 is asked for; there they
        // fail the whole number test below.
        if (value.isBool() && c.rule != Rule::AboveZero)
            return;
        // Anything but a number becomes NaN here. A number such as 12.5 is refused because it
        // differs from its truncated value, 12.
        const double d = value.toDouble(std::nan(""));
        if (!value.isDouble() || !std::isfinite(d) || d != std::trunc(d))
            no(QStringLiteral("must be a whole number"));
        // Amounts in paise, quantities and rates in millionths: no larger
        // than the largest figure a form takes; any other whole number
        // (an id, a count) no larger than a JSON number holds exactly.
        const qint64 largest = RequestValues::largestFigure().units();
        const double bound = column.endsWith(QLatin1String("_paise"))
                                 ? double(toPaise(RequestValues::largestFigure()))
                             : column.endsWith(QLatin1String("_micro")) ? double(largest)
                                                                        : 9007199254740992.0;
        // Compares the absolute value, so negative figures have the same bound as positive ones.
        if (std::fabs(d) > bound)
            no(QStringLiteral("is beyond what the books hold"));
        if (c.rule == Rule::AboveZero && d <= 0)
            no(QStringLiteral("must be more than 0"));
        return;
    }
    if (type.contains(QLatin1String("REAL"))) {
        if (!value.isDouble())
            no(QStringLiteral("must be a number"));
        return;
    }
    if (type.contains(QLatin1String("BLOB"))) {
        // The length of base64 text: every 3 bytes, or a last group begun, take 4 characters. Ten
        // bytes give (10 + 2) / 3 * 4 = 16. The division must come before the multiplication,
        // since it rounds to whole groups.
        if (value.isString() && value.toString().size() > (kMaxImageBytes + 2) / 3 * 4)
            no(QStringLiteral("holds more than %1 MB").arg(kMaxImageBytes >> 20));
        return;
    }
    // A text. Dates and choices are texts as the forms send them; any
    // other text may come as a number or true, false (short, in its text
    // form).
    const QString text = value.isString() ? value.toString() : QString();
    // Cuts the quoted value to 60 characters, so that a huge text does not end up in the error
    // message.
    const auto asSent = [&] {
        return QLatin1Char('"') + text.left(60) + QLatin1Char('"');
    };
    switch (c.rule) {
        case Rule::Date:
        case Rule::OptionalDate:
            if (!value.isString() ||
                !(RequestValues::isDate(text) || (c.rule == Rule::OptionalDate && text.isEmpty())))
                no(QStringLiteral("must be a date (YYYY-MM-DD)"));
            return;
        case Rule::Moment:
            if (!value.isString() || !isMoment(text))
                no(QStringLiteral("must be a date and time (YYYY-MM-DDTHH:MM:SSZ)"));
            return;
        case Rule::AckDate:
        case Rule::ValidUpto: {
            const QStringList& forms =
                c.rule == Rule::AckDate ? portal_moments::ackDate() : portal_moments::validUpto();
            // An empty text passes for both portal rules, as for an OptionalDate; otherwise one of
            // the accepted forms must yield a day.
            if (!value.isString() ||
                (!text.isEmpty() && !portal_moments::dayOf(text, forms).has_value()))
                no(QStringLiteral("must be a date and time as the GST portal writes it (%1)")
                       .arg(forms.join(QStringLiteral(", "))));
            return;
        }
        case Rule::Choice:
            // The comparison is exact, capitals and spaces included, and a number is refused even
            // if its digits spell a choice.
            if (!value.isString() || !c.choices.contains(text))
                no((value.isString() ? QStringLiteral("is %1, not one of ").arg(asSent())
                                     : QStringLiteral("must be one of ")) +
                   c.choices.join(QStringLiteral(", ")));
            return;
        case Rule::MoneyMode:
            // Ignores case and surrounding spaces, so " credit " is refused too. Any other mode
            // goes on to the length test below instead of returning.
            if (text.trimmed().compare(QLatin1String("Credit"), Qt::CaseInsensitive) == 0)
                no(QStringLiteral("cannot be Credit: the money was received or paid"));
            break;
        case Rule::Plain:
        case Rule::AboveZero:
            break;
    }
    // Numbers and booleans in a text column end here, as the length limit concerns strings alone.
    if (!value.isString())
        return;
    const qsizetype size = text.size();
    const qsizetype limit = textLimit(table, column);
    if (size > limit)
        no(QStringLiteral("holds %1 characters; it may hold at most %2")
               .arg(english.toString(size), english.toString(limit)));
}

}  // namespace srv
