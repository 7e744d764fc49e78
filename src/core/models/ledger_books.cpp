/*
 * Turns server rows for ledger accounts, journal entries and bank accounts into records, and those
 * records into table rows. Text fields are read through jsonTextForm, so a number or missing value
 * never stops a record from loading, and amounts that do not read become zero. Accounts pass from
 * fromJson through groups to chartTable, which relies on the totals summed while grouping.
 * JournalDraft works the other way, from typed lines to a request body, and its totals, check and
 * body all use the same rounded line amount. BankForm likewise takes an account's texts out for
 * editing and builds the body to send back.
 */
#include "core/models/ledger_books.h"

#include "core/models/json_fields.h"

#include <QJsonArray>

namespace {

// A number must be whole, while other values go through their text form: " 42 " gives 42, and a
// missing value becomes empty text, which does not convert and gives none.
std::optional<qint64> wholeId(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The cast drops any fraction, so comparing it with the original finds one: 7.5 becomes 7
        // and is refused.
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    bool ok = false;
    const qint64 id = jsonTextForm(v).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The value's text read as a decimal number; 0 when it does not read.
Money amountOf(const QJsonValue& v) {
    return Money::parse(QStringView(jsonTextForm(v).trimmed())).value_or(Money());
}

}  // namespace

// --- chart of accounts --------------------------------------------------------

LedgerAccount LedgerAccount::fromJson(const QJsonObject& o) {
    // A code sent as the number 5001 and one sent as the text "5001" end up the same here.
    LedgerAccount a;
    a.id = wholeId(o.value(QLatin1String("id")));
    a.name = jsonfields::textForm(o, QLatin1String("name"));
    a.type = jsonfields::textForm(o, QLatin1String("account_type"));
    a.code = jsonfields::textForm(o, QLatin1String("account_code"));
    a.parentGroup = jsonfields::textForm(o, QLatin1String("parent_group"));
    a.balance = amountOf(o.value(QLatin1String("balance")));
    return a;
}

QString LedgerAccount::groupKey() const {
    return type.isEmpty() ? QStringLiteral("OTHER") : type;
}

QString LedgerAccount::subtitle() const {
    return code + QStringLiteral(" • ") + parentGroup;
}

namespace chart_of_accounts {

const QList<QPair<QString, QString>>& accountTypes() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<QPair<QString, QString>> types{
        {QStringLiteral("Asset"), QStringLiteral("ASSET")},
        {QStringLiteral("Liability"), QStringLiteral("LIABILITY")},
        {QStringLiteral("Income"), QStringLiteral("INCOME")},
        {QStringLiteral("Expense"), QStringLiteral("EXPENSE")},
        {QStringLiteral("Equity"), QStringLiteral("EQUITY")},
    };
    return types;
}

// Keys are compared exactly, case included. Accounts of types ASSET, EXPENSE, ASSET give two
// groups, ASSET with two accounts and then EXPENSE with one.
QList<AccountGroup> groups(const QList<LedgerAccount>& accounts) {
    QList<AccountGroup> out;
    for (const LedgerAccount& a : accounts) {
        const QString key = a.groupKey();
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const AccountGroup& g) { return g.key == key; });
        if (it == out.end()) {
            out.append(AccountGroup{key, {}, Money()});
            // Appending may move the list's storage, so the iterator is taken afresh from the end
            // before it is used.
            it = out.end() - 1;
        }
        it->accounts.append(a);
        it->total += a.balance;
    }
    return out;
}

void chartTable(TableModel& model, const QList<AccountGroup>& groups) {
    QList<TableColumn> columns{
        {QStringLiteral("Group")},
        {QStringLiteral("Code")},
        {QStringLiteral("Account")},
        {QStringLiteral("Parent Group")},
        {QStringLiteral("Balance"), TableColumn::kRight},
    };
    QList<TableRow> rows;
    for (const AccountGroup& g : groups) {
        for (const LedgerAccount& a : g.accounts)
            rows.append(TableRow{g.key, a.code, a.name, a.parentGroup, a.balance.abs()});
        // The absolute value is taken of the signed sum, not of each part: balances of 500 and
        // -200 show as 500 and 200, with a total of 300.
        TableRow total{g.key, QString(), QStringLiteral("Total"), QString(), g.total.abs()};
        total.tone = StatusTone::Brand;
        rows.append(total);
    }
    model.setTable(columns, rows);
}

}  // namespace chart_of_accounts

// --- journal vouchers ---------------------------------------------------------

JournalEntryRow JournalEntryRow::fromJson(const QJsonObject& o) {
    JournalEntryRow r;
    r.entryNumber = jsonfields::textForm(o, QLatin1String("entry_number"));
    r.date = jsonfields::textForm(o, QLatin1String("date"));
    r.narration = jsonfields::textForm(o, QLatin1String("narration"));
    r.total = amountOf(o.value(QLatin1String("total_amount")));
    return r;
}

QString JournalEntryRow::subtitle() const {
    return narration.isEmpty() ? date : date + QStringLiteral(" • ") + narration;
}

namespace journal_tables {

// The cells must stay in the order of the columns declared in entryTable, since nothing but
// position links them.
QList<TableRow> entryRows(const QList<JournalEntryRow>& rows) {
    QList<TableRow> out;
    for (const JournalEntryRow& r : rows)
        out.append(TableRow{r.entryNumber, r.date, r.narration, r.total});
    return out;
}

void entryTable(TableModel& model, const QList<JournalEntryRow>& rows) {
    model.setTable(
        {
            {QStringLiteral("Number")},
            {QStringLiteral("Date")},
            {QStringLiteral("Narration")},
            {QStringLiteral("Amount"), TableColumn::kRight},
        },
        entryRows(rows));
}

}  // namespace journal_tables

Money JournalDraft::Line::amount() const {
    return Money::parse(QStringView(amountText.trimmed())).value_or(Money()).round(2);
}

// The two starting lines are also the minimum, since removeLine refuses to go below two; the other
// methods can count on a list that is not empty.
JournalDraft::JournalDraft(const QDate& date) : date(date) {
    m_lines.append(Line{std::nullopt, kDebit, {}});
    m_lines.append(Line{std::nullopt, kCredit, {}});
}

void JournalDraft::addLine() {
    // Only the number of lines decides, not their types: with two lines the new one is a debit,
    // with three a credit.
    m_lines.append(Line{std::nullopt, m_lines.size() % 2 == 1 ? kCredit : kDebit, {}});
}

// A refused call leaves the draft as it was. After a removal the later lines move down by one, so
// indexes and references obtained from line() earlier must be fetched again.
bool JournalDraft::removeLine(int i) {
    if (!canRemoveLines() || i < 0 || i >= m_lines.size())
        return false;
    m_lines.removeAt(i);
    return true;
}

// Any type other than kCredit counts as a debit, so each line falls into exactly one of the two
// totals.
Money JournalDraft::debitTotal() const {
    Money sum;
    for (const Line& l : m_lines)
        if (l.isDebit())
            sum += l.amount();
    return sum;
}

Money JournalDraft::creditTotal() const {
    Money sum;
    for (const Line& l : m_lines)
        if (!l.isDebit())
            sum += l.amount();
    return sum;
}

JournalDraft::Check JournalDraft::check() const {
    // Completeness is tested before balance, because a fresh draft has equal totals of zero and
    // would otherwise pass as ready. An amount of "0.004" rounds to zero and is incomplete too.
    for (const Line& l : m_lines)
        if (!l.accountId || !l.amount().isPositive())
            return Check::Incomplete;
    // Every amount is positive by now, so a draft with lines on one side only has a zero total on
    // the other and comes out unbalanced.
    return debitTotal() == creditTotal() ? Check::Ready : Check::Unbalanced;
}

QString JournalDraft::message(Check check) {
    switch (check) {
        case Check::Incomplete:
            return QStringLiteral("Select ledger accounts and enter amounts on all lines");
        case Check::Unbalanced:
            return QStringLiteral("Debit and Credit must be equal");
        case Check::Ready:
            break;
    }
    return {};
}

// Does not run check() itself: a line without an account is written with a null id and an
// unreadable amount as 0, so the draft should be Ready before this is called. The entry type is
// derived from isDebit, which keeps it in step with the totals.
QJsonObject JournalDraft::body() const {
    QJsonArray lines;
    for (const Line& l : m_lines)
        lines.append(QJsonObject{
            {QStringLiteral("account_id"), l.accountId ? QJsonValue(*l.accountId) : QJsonValue()},
            {QStringLiteral("entry_type"), l.isDebit() ? kDebit : kCredit},
            {QStringLiteral("amount"), jsonfields::number(l.amount())},
        });
    return {{QStringLiteral("date"), date.toString(Qt::ISODate)},
            {QStringLiteral("narration"), narration.trimmed()},
            {QStringLiteral("lines"), lines}};
}

// Day and month are not padded with zeros. This form is for display; body() writes the ISO date.
QString JournalDraft::shownDate(const QDate& date) {
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// --- bank accounts --------------------------------------------------------------

BankAccount BankAccount::fromJson(const QJsonObject& o) {
    BankAccount b;
    b.id = wholeId(o.value(QLatin1String("id")));
    b.name = jsonfields::textForm(o, QLatin1String("name"));
    b.bankName = jsonfields::textForm(o, QLatin1String("bank_name"));
    b.accountNumber = jsonfields::textForm(o, QLatin1String("account_number"));
    b.ifsc = jsonfields::textForm(o, QLatin1String("ifsc_code"));
    b.upi = jsonfields::textForm(o, QLatin1String("upi_id"));
    b.openingBalance = jsonfields::textForm(o, QLatin1String("opening_balance"));
    // The opening balance steps in only when the balance is missing or null. A balance sent as
    // empty text still wins and counts as 0.
    b.balance =
        amountOf(jsonfields::either(o, QLatin1String("balance"), QLatin1String("opening_balance")));
    return b;
}

QStringList BankAccount::detailLines() const {
    QStringList lines;
    if (!bankName.isEmpty())
        lines << bankName;
    if (!accountNumber.isEmpty())
        lines << QStringLiteral("A/C: ") + accountNumber;
    if (!upi.isEmpty())
        lines << QStringLiteral("UPI: ") + upi;
    return lines;
}

BankForm BankForm::of(const BankAccount& a) {
    // Filled by position, and all six members are strings, so a changed order in BankForm would
    // still compile and put values in the wrong fields.
    return {a.name, a.bankName, a.accountNumber, a.ifsc, a.upi, a.openingBalance};
}

QJsonObject BankForm::body() const {
    // Trimmed before the test for empty, so a field of blanks is also sent as "0". Any other text
    // goes out as typed, without a check that it is a number.
    const QString opening = openingBalance.trimmed();
    return {
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("bank_name"), bankName.trimmed()},
        {QStringLiteral("account_number"), accountNumber.trimmed()},
        {QStringLiteral("ifsc_code"), ifsc.trimmed().toUpper()},
        {QStringLiteral("upi_id"), upi.trimmed()},
        {QStringLiteral("opening_balance"), opening.isEmpty() ? QStringLiteral("0") : opening},
    };
}

namespace bank_tables {

void bankTable(TableModel& model, const QList<BankAccount>& banks) {
    QList<TableRow> rows;
    for (const BankAccount& b : banks) {
        TableRow row{b.name, b.bankName, b.accountNumber, b.ifsc, b.upi, b.balance};
        // 5 is the position of the balance cell and has to change if a column is added before it.
        // A balance of exactly zero is not overdrawn and gets the success tone.
        row.cellTones.insert(5, b.isOverdrawn() ? StatusTone::Danger : StatusTone::Success);
        rows.append(row);
    }
    model.setTable(
        {
            {QStringLiteral("Account")},
            {QStringLiteral("Bank")},
            {QStringLiteral("A/C")},
            {QStringLiteral("IFSC")},
            {QStringLiteral("UPI")},
            {QStringLiteral("Balance"), TableColumn::kRight},
        },
        rows);
}

}  // namespace bank_tables
