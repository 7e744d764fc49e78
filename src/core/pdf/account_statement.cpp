/*
 * Lays out an account statement and hands it to the renderer. `build` puts the band from `header`
 * on each page and fills the body with the summary bar and the entry table, separated by gaps.
 * Each entry passes through `movementOf` and `descriptionOf`, which reduce the differing key sets
 * to one row shape. `PdfService::generateStatement` wraps `build` in a closure that owns its data
 * and has it rendered off the calling thread.
 */
#include "core/pdf/account_statement.h"

#include "core/pdf/classic_template.h"
#include "core/pdf/document_text.h"
#include "core/pdf/pdf_service.h"
#include "core/pdf/template_parts.h"

using namespace pdf;
using namespace TemplateParts;

namespace {

using T = DocumentText;

const QColor kBand = argb(0xFF263238);
const QColor kHeading = argb(0xFF90CAF9);
const QColor kSub = argb(0xFFCFD8DC);
const QColor kBar = argb(0xFFECEFF1);
const QColor kFrame = argb(0xFFB0BEC5);
const QColor kLabel = argb(0xFF607D8B);
const QColor kPlain = argb(0xFF37474F);
const QColor kDebit = argb(0xFFD32F2F);
const QColor kCredit = argb(0xFF388E3C);
const QColor kClosing = argb(0xFF1565C0);
const QColor kWhite = QColor(255, 255, 255);

BlockPtr subText(const QString& s, Qt::Alignment align = Qt::AlignLeft) {
    return column({gap(0, 1), txt(s, 8, false, kSub, align)}, Align::Stretch);
}

BlockPtr stat(const QString& label, const QString& value, QColor color) {
    return column({txt(value, 11, true, color), txt(label, 7, false, kLabel)}, Align::Center);
}

BlockPtr cell(const QString& s, bool bold = false, QColor color = kPlain) {
    return txt(s, 8, bold, color);
}

// Which column an entry's amount goes to: the entry's `type` when it has
// one, else its own `debit` and `credit` figures.
struct Movement {
    double debit = 0, credit = 0;
    bool hasDebit = false, hasCredit = false;
};

// An entry with `type` "debit" and `amount` 500 fills the debit column with 500. Any other type,
// even an empty one, counts as a credit. An entry with none of the four keys also takes this first
// path and so becomes a credit.
Movement movementOf(const QVariantMap& e) {
    Movement m;
    if (e.contains(QStringLiteral("type")) || e.contains(QStringLiteral("amount")) ||
        (!e.contains(QStringLiteral("debit")) && !e.contains(QStringLiteral("credit")))) {
        const double amount = num(e, "amount");
        if (str(e, "type") == QLatin1String("debit")) {
            m.debit = amount;
            m.hasDebit = true;
        } else {
            m.credit = amount;
            m.hasCredit = true;
        }
        // On this path the flag is set whatever the amount, so a typed entry of zero still prints
        // its figure.
        return m;
    }
    m.debit = num(e, "debit");
    m.credit = num(e, "credit");
    // Here a zero means "not this column": debit 250 with credit 0 prints the debit and leaves the
    // credit cell blank. If both figures are non-zero, both are printed.
    m.hasDebit = m.debit != 0;
    m.hasCredit = m.credit != 0;
    return m;
}

QString descriptionOf(const QVariantMap& e) {
    if (const QString d = str(e, "description"); !d.isEmpty())
        return d;
    if (const QString r = str(e, "reference"); !r.isEmpty())
        return r;
    // Type "invoice" and id "12" give "invoice #12". Without a type, trimming removes the leading
    // blank and leaves "#12".
    return (str(e, "reference_type") + QStringLiteral(" #") + str(e, "reference_id")).trimmed();
}

}  // namespace

namespace AccountStatement {

BlockPtr header(const QVariantMap& b, const QString& partyName, const QString& partyType) {
    std::vector<BlockPtr> left{txt(businessName(b), 16, true, kWhite)};
    if (const QString g = str(b, "gstin"); !g.isEmpty())
        left.push_back(subText(QStringLiteral("GSTIN: ") + g));
    if (const QString p = placeLine(b, false); !p.isEmpty())
        left.push_back(subText(p));
    if (const QString ph = str(b, "phone"); !ph.isEmpty())
        left.push_back(subText(QStringLiteral("Ph: ") + ph));
    // The match is exact: any party type other than "customer" is labelled as a vendor.
    const QString kind = partyType == QLatin1String("customer") ? QStringLiteral("Customer")
                                                                : QStringLiteral("Vendor");
    const BlockPtr right = column({txt(QStringLiteral("ACCOUNT STATEMENT"), 11, true, kHeading),
                                   gap(0, 6), txt(partyName, 12, true, kWhite), gap(0, 4),
                                   column({gap(0, 1), txt(kind, 8, false, kSub)}, Align::End)},
                                  Align::End);
    BoxStyle band;
    band.fill = kBand;
    band.radius = 6;
    band.padding = QMarginsF(14, 14, 14, 14);
    // The business side takes the spare width and the statement side keeps its natural one, with a
    // fixed 12 between them so that a long business name can't touch the party name.
    return box(row({Cell::grow(column(left, Align::Stretch)), Cell::width(gap(12, 0), 12),
                    Cell::natural(right)},
                   Align::Start),
               band);
}

BlockPtr summaryBar(const QVariantMap& s) {
    const double opening = numEither(s, "opening", "opening_balance");
    const double debit = numEither(s, "debit", "total_debit");
    const double credit = numEither(s, "credit", "total_credit");
    const double closing = numEither(s, "closing", "closing_balance");
    BoxStyle bar;
    bar.fill = kBar;
    bar.border = kFrame;
    bar.borderWidth = 0.5;
    bar.radius = 4;
    bar.padding = QMarginsF(16, 10, 16, 10);
    // The empty growing cells between the four figures share the spare width, which spreads the
    // figures across the bar.
    return box(
        row({Cell::natural(stat(QStringLiteral("Opening Balance"), T::inr(opening), kPlain)),
             Cell::grow(gap(0, 0)),
             Cell::natural(stat(QStringLiteral("Total Debit"), T::inr(debit), kDebit)),
             Cell::grow(gap(0, 0)),
             Cell::natural(stat(QStringLiteral("Total Credit"), T::inr(credit), kCredit)),
             Cell::grow(gap(0, 0)),
             Cell::natural(stat(QStringLiteral("Closing Balance"), T::inr(closing), kClosing))},
            Align::Center),
        bar);
}

BlockPtr entryTable(const QVariantList& entries) {
    std::vector<BlockPtr> head;
    // These headings, the cells of each row and the column list passed to `table` must keep the
    // same order and number.
    for (const char* h : {"Date", "Description", "Debit (₹)", "Credit (₹)", "Balance (₹)"}) {
        BoxStyle pad;
        pad.padding = QMarginsF(0, 1, 0, 1);
        // The headings are narrow literals holding a rupee sign of several bytes, so they have to
        // be decoded as UTF-8.
        head.push_back(box(txt(QString::fromUtf8(h), 8, true, kWhite), pad));
    }
    std::vector<std::vector<BlockPtr>> rows;
    rows.reserve(size_t(entries.size()));
    for (const QVariant& v : entries) {
        const QVariantMap e = v.toMap();
        const Movement m = movementOf(e);
        // The flags, not the amounts, decide whether a cell stays blank. The balance is printed
        // for every entry, even when it is zero.
        rows.push_back({cell(str(e, "date")), cell(descriptionOf(e)),
                        cell(m.hasDebit ? T::inr(m.debit) : QString(), false, kDebit),
                        cell(m.hasCredit ? T::inr(m.credit) : QString(), false, kCredit),
                        cell(T::inr(num(e, "balance")), true)});
    }
    TableStyle style;
    style.cellPadding = QMarginsF(6, 4, 6, 4);
    style.grid = kSub;
    style.headerFill = kPlain;
    style.repeatHeader = false;
    // A pair is a fixed width and a share of the rest: the description alone has a share and takes
    // what the date and the three 70-wide amount columns leave.
    return table({{60, 0}, {0, 3}, {70, 0}, {70, 0}, {70, 0}}, std::move(head), std::move(rows),
                 style);
}

Document build(const QVariantMap& business, const QVariantList& entries, const QString& partyName,
               const QString& partyType, const QVariantMap& summary) {
    Document doc;
    doc.title = QStringLiteral("Account Statement");
    const BlockPtr top = header(business, partyName, partyType);
    // The band is built once and the lambda holds its own copy of the pointer, because it is
    // called after `build` has returned. Page number and count are ignored, so all pages get the
    // same band.
    doc.header = [top](int, int) {
        return top;
    };
    doc.footer = ClassicTemplate::footer;
    doc.body = {gap(0, 10), summaryBar(summary), gap(0, 12), entryTable(entries)};
    return doc;
}

}  // namespace AccountStatement

QCoro::Task<QByteArray> PdfService::generateStatement(QVariantMap business, QVariantList entries,
                                                      QString partyName, QString partyType,
                                                      QVariantMap summary) {
    // The closure copies its arguments, so the work on the other thread doesn't depend on the
    // caller's variables. The qualified name inside is needed because the local `build` has the
    // same name.
    const auto build = [business, entries, partyName, partyType, summary] {
        return AccountStatement::build(business, entries, partyName, partyType, summary);
    };
    co_return co_await TemplateParts::renderOffThread(build);
}
