// The books agree: a real veltrona-server is driven over HTTP through a long,
// seeded random sequence of what a small business does (invoices and bills in
// every payment mode, full and partial credit notes, debit notes, payments in
// and out with allocations, TDS and advances, payments by name, journals on
// cash, bank, capital and the parties' accounts, expenses, cheques, deletes
// and restores, goods receipts, stock adjustments, fixed assets bought and
// sold, Tally imports of ledgers, vouchers and payments; notes dated now and
// then before what they name, which are refused; every kRestoreEvery steps a
// backup restored over the business, its books closed or not, with the
// books lock and every voucher number the same after, and documents made
// before it deleted and edited after it), and after
// every step the figures that several screens show are read back from the
// server and must agree: the ledger with the party balances, the cash and
// bank books with the accounts, what the parties owe with the dashboard's
// and the hub's receivable and payable, every invoice's due with its one
// rule, the profit of every statement with the others, each month's GSTR-3B
// with the ledger's tax accounts, each month's credit ledger with the month
// before and the annual return with the months (books_agree_gst_months.h).
//
// The seed is printed at the start and with any failure;
// VELTRONA_BOOKS_SEED=<n> replays one walk, VELTRONA_BOOKS_STEPS=<n> sets
// its length. The invariants are one table (kInvariants, books_agree_invariants.h): a new figure
// adds a row, with how often it is checked. The ledger against the parties is checked after every
// step; the books and statements every few steps; what reads every document (and the running
// figures against a rebuild) every kSeldom steps, the ledger against a re-posting every kRarely
// steps; everything at the end. A figure that drifts stays drifted, so a wrong step is caught a few
// steps late at worst, and the walk of 2,000 steps stays within a minute on a busy machine.

#include "base/server_config.h"
#include "server/books_agree_gst_months.h"
#include "server/books_agree_invariants.h"
#include "server/books_agree_stock.h"

#include <QTemporaryDir>
#include <QtTest>
#include <random>

namespace test_books_agree {

// Each step draws its choices from m_rng, sends requests to the server and mirrors accepted
// changes in m_model, then returns a one-line description with the answer's status. A plain
// refusal is no failure by itself: the model stays as it was. Where the rules fix the answer, the
// step checks it and writes m_failure. After the step, broken() compares the server's figures with
// each other and with the model, so a change the model misses shows up as a disagreement there.
class BooksAgreeTest : public QObject {
    Q_OBJECT

    // The database on memory-backed storage where the machine has it: a walk
    // commits thousands of times, and each commit waits for the disk.
    QTemporaryDir m_memory{QStringLiteral("/dev/shm/veltrona-books-XXXXXX")};
    // Declared after m_memory on purpose: the callback reads m_memory while the server is being
    // set up, and members are destroyed in reverse order, so the server goes before the directory
    // holding its database. When the directory could not be made, config.dbPath keeps the value it
    // came with.
    TestServer m_server{[this](srv::ServerConfig& config) {
        if (m_memory.isValid())
            config.dbPath = m_memory.filePath(QStringLiteral("server.db"));
    }};
    QString m_token;
    // Scopes the direct SQL reads (learnDebitNote, tally, deleteSalesReturn, acrossRestore,
    // idsInOrder) to the walk's own business.
    qint64 m_businessId = 0;
    // What the accepted requests should have left on the server: invoices and bills by id with
    // their paid, credited and debited paise, and the ids that later steps pick from. It has to
    // change together with the server, and restoreRoundTrip has to renumber it, because a restore
    // hands out new ids.
    Model m_model;
    // Seeded in booksAgreeAfterEveryStep, after setUp and openWithANegativeMonth, which draw
    // nothing from it; the opening state is therefore the same for each seed. The standard leaves
    // the algorithm of uniform_int_distribution open, so one seed may give another walk with
    // another standard library.
    std::mt19937_64 m_rng;
    // Read once, so a walk that passes midnight keeps one idea of today. Dates are drawn relative
    // to it, so the same seed on another day can make other documents.
    QDate m_today = QDate::currentDate();
    // One counter for both Tally imports, raised before use: payments take it as reference T1, T2
    // and so on, vouchers as number TV-1, TV-2. Sharing it keeps those numbers distinct within a
    // run.
    int m_tallyVouchers = 0;

    // --- random choices ---------------------------------------------------------

    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }
    // pick(100) gives 0 to 99, so chance(20) is true for 0 to 19, chance(0) never and chance(100)
    // always. Each call uses up a draw; adding or removing one shifts everything a seed does
    // afterwards.
    bool chance(int percent) { return pick(100) < percent; }
    template <typename T>
    const T& any(const QList<T>& list) {
        // The list must not be empty: pick(0) would ask for a range from 0 to -1, which the
        // distribution does not allow. Steps therefore test for empty lists first. The result
        // refers into the list, so copy the value when the list is a temporary or is about to
        // change.
        return list[pick(int(list.size()))];
    }
    // An amount in paise between the two (both included).
    qint64 amount(qint64 low, qint64 high) {
        // Needs low <= high. Callers that pass a document's due as the upper bound first filter
        // for due() > 0, which keeps a range starting at 1 valid.
        return std::uniform_int_distribution<qint64>(low, high)(m_rng);
    }
    // A day of this financial year, not after today, most of them recent.
    QDate day() {
        // The window starts 60 days back or at the start of the financial year, whichever is
        // later. With a year starting on 1 April and today 10 April, first is 1 April, daysTo is
        // 9, and pick(10) adds 0 to 9 days: 1 to 10 April. The + 1 is what lets today itself be
        // drawn.
        const QDate first = std::max(fyStart(m_today), m_today.addDays(-60));
        return first.addDays(pick(int(first.daysTo(m_today)) + 1));
    }

    // --- requests -----------------------------------------------------------------

    HttpResult post(const QString& path, const QJsonObject& body) {
        return m_server.post(path, body, m_token);
    }
    HttpResult remove(const QString& path) {
        return m_server.request(QStringLiteral("DELETE"), path, {}, m_token);
    }
    static bool ok(const HttpResult& r) { return r.status >= 200 && r.status < 300; }

    // A refusal the rules ask for: anything else fails the walk.
    bool refused(const HttpResult& r, const QString& what) {
        // True means the server refused, with any status outside 200 to 299. False means it
        // accepted, and m_failure is already set, so callers that need nothing more can ignore the
        // result. A caller must not update the model after calling this for a request that had to
        // be refused.
        if (ok(r)) {
            m_failure = what + QStringLiteral(" was accepted");
            return false;
        }
        return true;
    }

    // Once set it stays set: the test loop reports it instead of running the invariants, and
    // QVERIFY2 ends the walk. A second failure in the same step overwrites the first text, so the
    // message may tell of the later one.
    QString m_failure;  // set by a step whose answer broke a rule

    // --- the business ---------------------------------------------------------------

    void setUp() {
        // Comes first because each later request in setUp carries this token.
        m_token =
            m_server.registerAndLogin(QStringLiteral("Books"), QStringLiteral("books@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Books"));
        // The account was registered a moment ago, so the first company listed is taken as the
        // walk's business.
        m_businessId = m_server.get(QStringLiteral("/auth.php?action=list_companies"), m_token)
                           .json.value("data")
                           .toArray()
                           .first()
                           .toObject()
                           .value("id")
                           .toInteger();
        // The state set here is what the steps compare with when they send is_inter_state: a party
        // in Maharashtra gets "0", one elsewhere "1".
        post(QStringLiteral("/settings.php?action=setup_business"),
             {{"name", "Books"}, {"state", "Maharashtra"}, {"type", "Retail"}});
        // The order matters elsewhere: openWithANegativeMonth takes customers.last() as the one
        // from another state, and saleOn sends is_inter_state "0" for customers[0]. Changing these
        // entries means changing those two as well.
        const QStringList states = {"Maharashtra", "Maharashtra", "Karnataka"};
        // Customer 0 opens with 500 rupees to receive and Vendor 1 with 750 rupees to pay; the
        // others open at zero. The party balances therefore have to include an opening on both
        // sides from the start.
        for (int i = 0; i < 3; ++i) {
            m_model.customers << addParty("customer", QStringLiteral("Customer %1").arg(i),
                                          states[i], i == 0 ? 500 : 0);
            m_model.vendors << addParty("vendor", QStringLiteral("Vendor %1").arg(i), states[i],
                                        i == 1 ? 750 : 0);
        }
        // Pairs of purchase price in rupees and opening stock. The sale price is the first times 3
        // / 2 in whole numbers, so 40 gives 60 and 7 gives 10. The GST rate comes from kGstRates[i
        // + 1], so that table needs an entry beyond the last product's index.
        const QList<std::pair<int, int>> products = {{40, 100}, {250, 20}, {1200, 5}, {7, 500}};
        for (int i = 0; i < int(products.size()); ++i) {
            const HttpResult r = post(QStringLiteral("/inventory.php?action=add"),
                                      {{"name", QStringLiteral("Item %1").arg(i)},
                                       {"purchase_price", QString::number(products[i].first)},
                                       {"sale_price", QString::number(products[i].first * 3 / 2)},
                                       {"gst_rate", QString::number(kGstRates[i + 1])},
                                       {"opening_stock", QString::number(products[i].second)}});
            m_model.products << r.json.value("product").toObject().value("id").toInteger();
        }
        // In paise, so 25,000 rupees. addBank also adds it to m_model.bankOpenings, the model's
        // record of what the banks started with.
        addBank(2500000);
        // Journal lines name accounts by id, while the steps think in codes such as "1001". This
        // map translates, and renumber() has to refresh its ids after a restore.
        for (const QJsonValue& a :
             m_server.get(QStringLiteral("/accounting.php?action=chart_of_accounts"), m_token)
                 .json.value("accounts")
                 .toArray())
            m_model.accounts.insert(a.toObject().value("account_code").toString(),
                                    a.toObject().value("id").toInteger());
    }

    // The opening is in whole rupees here, unlike addBank and most other amounts in this class,
    // which are paise. The balance type follows the party type: vendors open as to_pay, customers
    // as to_receive. A refused request would give a Party with id 0, since toInteger() on a
    // missing value returns 0.
    Party addParty(const QString& type, const QString& name, const QString& state, int opening) {
        const HttpResult r = post(QStringLiteral("/parties.php?action=add"),
                                  {{"type", type},
                                   {"name", name},
                                   {"state", state},
                                   {"opening_balance", QString::number(opening)},
                                   {"balance_type", type == "vendor" ? "to_pay" : "to_receive"}});
        return {r.json.value("party").toObject().value("id").toInteger(), name, state};
    }

    // The name uses the sum of the openings so far, so the first account is "Bank 0". The sum
    // grows after an accepted request, which keeps a refused bank out of the model's total.
    void addBank(qint64 openingPaise) {
        const HttpResult r = post(QStringLiteral("/accounting.php?action=add_bank"),
                                  {{"name", QStringLiteral("Bank %1").arg(m_model.bankOpenings)},
                                   {"opening_balance", rupeesText(openingPaise)}});
        if (ok(r))
            m_model.bankOpenings += openingPaise;
    }

    // One to three lines, possibly of the same product twice. Prices run from 1.00 to 1,500.00
    // rupees. A fifth of the lines have the quantity 2.345, which makes the line value fall
    // between paise and puts the server's rounding into the totals. Bills pass false and so carry
    // no line discount; where there is one it is 0 to 14.
    QJsonArray lines(bool withDiscount) {
        QJsonArray out;
        for (int n = 1 + pick(3); n > 0; --n) {
            QJsonObject line{
                {"product_id", QString::number(any(m_model.products))},
                {"quantity", chance(20) ? QStringLiteral("2.345") : QString::number(1 + pick(4))},
                {"price", rupeesText(amount(100, 150000))},
                {"gst_rate", QString::number(any(kGstRates))},
            };
            if (withDiscount && chance(20))
                line.insert("discount", QString::number(pick(15)));
            out.append(line);
        }
        return out;
    }

    // The pointers lead into m_model.invoices, so a step can change the entry directly. They must
    // not be kept across a replacement of the map, as renumber() does. The map is ordered by id,
    // so the list comes out in the same order on a replay and the same draw picks the same
    // invoice. Deleted and proforma invoices are left out before the caller's own condition is
    // asked.
    QList<Invoice*> liveInvoices(const std::function<bool(const Invoice&)>& also) {
        QList<Invoice*> out;
        for (Invoice& i : m_model.invoices)
            if (!i.deleted && !i.proforma && also(i))
                out << &i;
        return out;
    }
    // The same for bills: pointers into the model in id order, deleted ones left out. The same
    // limits hold for how long the pointers may be kept.
    QList<Bill*> liveBills(const std::function<bool(const Bill&)>& also) {
        QList<Bill*> out;
        for (Bill& b : m_model.bills)
            if (!b.deleted && also(b))
                out << &b;
        return out;
    }

    // An invoice or bill the server made, into the model: from the row the
    // server answered with, or read by its id.
    void learnInvoice(QJsonObject o) {
        // The Tally import passes just an id; the missing total is the sign that the full row has
        // to be fetched first. Paid, total and due date are then what the server says and not
        // worked out here.
        if (!o.contains(QLatin1String("total")))
            o = m_server
                    .get(QStringLiteral("/sales.php?action=invoice_detail&id=%1")
                             .arg(o.value("id").toInteger()),
                         m_token)
                    .json.value("invoice")
                    .toObject();
        // Starts from a fresh Invoice, and insert() replaces an entry with the same id, so what
        // the model had noted as credited, fullNote or deleted is lost. Callers relearning an
        // edited invoice must choose one with nothing credited, as editInvoice does.
        Invoice i;
        i.id = o.value("id").toInteger();
        i.number = o.value("invoice_number").toString();
        i.customer = o.value("customer_id").toInteger();
        i.date = o.value("date").toString();
        i.dueDate = o.value("due_date").toString();
        i.proforma = o.value("invoice_type").toString() == QLatin1String("PROFORMA");
        i.total = paiseOf(o.value("total"));
        i.paid = paiseOf(o.value("paid_amount"));
        m_model.invoices.insert(i.id, i);
    }
    // fromReceipt marks a bill made by receiving goods; deleteBill expects the server to refuse
    // deleting such a bill. The purchase endpoint also answers under the key "invoice", hence the
    // same fallback as for sales.
    void learnBill(QJsonObject o, bool fromReceipt) {
        if (!o.contains(QLatin1String("total")))
            o = m_server
                    .get(QStringLiteral("/purchase.php?action=invoice_detail&id=%1")
                             .arg(o.value("id").toInteger()),
                         m_token)
                    .json.value("invoice")
                    .toObject();
        // A fresh Bill, so the debited amount starts over. sameDayBillChanged relearns a bill this
        // way, which loses nothing because that bill was made in the same step and no debit note
        // names it yet.
        Bill b;
        b.id = o.value("id").toInteger();
        b.number = o.value("invoice_number").toString();
        b.vendor = o.value("vendor_id").toInteger();
        b.date = o.value("date").toString();
        b.total = paiseOf(o.value("total"));
        b.tds = paiseOf(o.value("tds_amount"));
        b.paid = paiseOf(o.value("paid_amount"));
        b.fromReceipt = fromReceipt;
        m_model.bills.insert(b.id, b);
    }

    // The walk opens with a month whose credit note takes back more IGST
    // than the month charged: an inter-state invoice on the walk's first day
    // and its whole credit note on the first of the next month. That month
    // carries the rest forward and the months after use it as the walk's
    // sales come in (any seed then meets a carried negative month early).
    void openWithANegativeMonth() {
        // The same first day as in day(), so the invoice lies within the window the random steps
        // use.
        const QDate first = std::max(fyStart(m_today), m_today.addDays(-60));
        // With today 15 August, first is 16 June and the note falls on 1 July. With today 20 April
        // and a year starting on 1 April, the note would fall on 1 May, after today, and nothing
        // is made. In that case the walk starts without the carried month.
        const QDate noteDay = QDate(first.year(), first.month(), 1).addMonths(1);
        if (noteDay > m_today)
            return;
        const Party& c = m_model.customers.last();  // of another state
        // On Credit so that nothing is paid, and with is_inter_state "1" so that the tax is IGST
        // and not split into CGST and SGST. Quantity, price and rate are fixed, as m_rng is not
        // yet seeded here.
        const HttpResult r = post(
            QStringLiteral("/sales.php?action=create_invoice"),
            {{"customer_id", QString::number(c.id)},
             {"date", iso(first)},
             {"invoice_type", "TAX_INVOICE"},
             {"payment_mode", "Credit"},
             {"is_inter_state", "1"},
             {"round_off", "0"},
             {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_model.products[0])},
                                              {"quantity", "2"},
                                              {"price", "1500"},
                                              {"gst_rate", "18"}}}}});
        // QVERIFY in a helper returns from the helper alone. That is enough here: this is the last
        // call in initTestCase, and Qt Test skips the test functions when initTestCase has failed.
        QVERIFY(ok(r));
        learnInvoice(r.json.value("invoice").toObject());
        // Has to follow learnInvoice: operator[] on an id the map lacks would add an empty
        // invoice, and the credit below would go to that one.
        Invoice& i = m_model.invoices[r.json.value("invoice").toObject().value("id").toInteger()];
        QVERIFY(ok(post(QStringLiteral("/sales.php?action=create_credit_note"),
                        {{"invoice_id", i.id}, {"date", iso(noteDay)}, {"reason", "Returned"}})));
        // Keeps the model in line with the note. fullNote takes the invoice out of the choices of
        // fullCreditNote, partialCreditNote and editInvoice, and makes deleteInvoice expect a
        // refusal.
        i.credited += i.total;
        i.fullNote = true;
    }

    // --- the steps ------------------------------------------------------------------

    QString invoice() {
        const Party& c = any(m_model.customers);
        const QDate date = day();
        // learnInvoice keeps the proforma flag, and liveInvoices leaves such invoices out, so no
        // later step pays, credits, edits or deletes one.
        const bool proforma = chance(5);
        // In 45 of 100 cases the invoice is on Credit, otherwise in one of the paid modes. What is
        // paid at once is not assumed: learnInvoice takes paid_amount from the answer. In 30 of
        // 100 cases the due date is sent empty; otherwise it lies 0 to 29 days after the invoice.
        QJsonObject body{
            {"customer_id", QString::number(c.id)},
            {"date", iso(date)},
            {"due_date", chance(70) ? iso(date.addDays(pick(30))) : QString()},
            {"invoice_type", proforma ? "PROFORMA" : "TAX_INVOICE"},
            {"payment_mode", chance(45) ? QStringLiteral("Credit") : any(kPaidModes)},
            {"is_inter_state", c.state == QLatin1String("Maharashtra") ? "0" : "1"},
            {"round_off", chance(50) ? "1" : "0"},
            {"items", lines(true)},
        };
        // A discount on the whole invoice, 1.00 to 50.00 rupees, on top of the line discounts that
        // lines(true) may have drawn.
        if (chance(15))
            body.insert("flat_discount", rupeesText(amount(100, 5000)));
        if (chance(15)) {
            body.insert("tcs_section", "206C(1H)");
            body.insert("tcs_rate", chance(50) ? "0.1" : "1");
        }
        const HttpResult r = post(QStringLiteral("/sales.php?action=create_invoice"), body);
        // A refused invoice leaves nothing to learn; the status in the returned text still shows
        // the refusal if a later check fails.
        if (ok(r))
            learnInvoice(r.json.value("invoice").toObject());
        return QStringLiteral("invoice %1 (%2)")
            .arg(r.status)
            .arg(body.value("payment_mode").toString());
    }

    QString receipt() {
        // With nothing to collect the step makes an invoice instead, so it still does something.
        // The other steps that need an earlier document fall back in the same way.
        const auto open = liveInvoices([](const Invoice& i) { return i.due() > 0; });
        if (open.isEmpty())
            return invoice();
        Invoice& i = *any(open);
        // Half of the payments settle the invoice to the paisa; the others draw from 1 paisa up to
        // the due, both ends included, so part payments build up over several steps.
        const qint64 paid = chance(50) ? i.due() : amount(1, i.due());
        const bool credit = chance(5);
        // The payment date is the later of the invoice's date and a drawn day, so a receipt does
        // not precede its invoice.
        const HttpResult r =
            post(QStringLiteral("/sales.php?action=record_payment"),
                 {{"invoice_id", i.id},
                  {"amount", rupeesText(paid)},
                  {"mode", credit ? QStringLiteral("Credit") : any(kPaidModes)},
                  {"payment_date", iso(std::max(QDate::fromString(i.date, Qt::ISODate), day()))}});
        // "Credit" is not a way of paying, so the server has to refuse it and the model's paid
        // amount stays. In the other modes the amount counts once the server accepts it.
        if (credit)
            refused(r, QStringLiteral("a payment on Credit"));
        else if (ok(r))
            i.paid += paid;
        return QStringLiteral("payment of %1 on %2: %3")
            .arg(rupeesText(paid), i.number)
            .arg(r.status);
    }

    QString fullCreditNote() {
        // Paid and partly credited invoices qualify too; what rules an invoice out is an earlier
        // full note. The request gives an invoice_id and no amount, which credits the whole
        // document.
        const auto notable = liveInvoices([](const Invoice& i) { return !i.fullNote; });
        if (notable.isEmpty())
            return invoice();
        Invoice& i = *any(notable);
        QJsonObject body{{"invoice_id", i.id}, {"reason", "Sales Return"}};
        // Without a date the server chooses one. When a date is sent it is held to the invoice's
        // date or later, since the case of a note dated too early belongs to partialCreditNote and
        // debitNote.
        if (chance(60))
            body.insert("date", iso(std::max(QDate::fromString(i.date, Qt::ISODate), day())));
        const HttpResult r = post(QStringLiteral("/sales.php?action=create_credit_note"), body);
        // The whole total is credited, also when part of the invoice was already paid.
        // deleteSalesReturn takes off exactly the same total, so the two places must change
        // together.
        if (ok(r)) {
            i.credited += i.total;
            i.fullNote = true;
        }
        return QStringLiteral("credit note for %1: %2").arg(i.number).arg(r.status);
    }

    QString partialCreditNote() {
        // This note has an amount and names the invoice by its number in invoice_ref, not by id.
        // It leaves fullNote unset, so the invoice can be credited again while something is due.
        const auto open = liveInvoices([](const Invoice& i) { return i.due() > 0 && !i.fullNote; });
        if (open.isEmpty())
            return invoice();
        Invoice& i = *any(open);
        const qint64 credit = amount(1, i.due());
        const QDate date = noteDate(i.date);
        const HttpResult r = post(QStringLiteral("/sales.php?action=create_credit_note"),
                                  {{"customer_id", QString::number(i.customer)},
                                   {"date", iso(date)},
                                   {"amount", rupeesText(credit)},
                                   {"reason", "Rate difference"},
                                   {"invoice_ref", i.number}});
        // Dates in ISO form (year, month, day) sort as text in the order of time, so a string
        // comparison is enough. The early case is tested first, because then the answer must be a
        // refusal with this exact message and nothing is credited.
        if (iso(date) < i.date)
            beforeItsDocument(r, QStringLiteral("A credit note cannot be dated before its "
                                                "invoice %1.")
                                     .arg(i.number));
        else if (ok(r))
            i.credited += credit;
        return QStringLiteral("credit of %1 naming %2: %3")
            .arg(rupeesText(credit), i.number)
            .arg(r.status);
    }

    QString standaloneCreditNote() {
        // An empty invoice_ref names no document, so no invoice in the model changes. The note
        // affects the customer's balance and the ledger, which the invariants read from the
        // server.
        const HttpResult r = post(QStringLiteral("/sales.php?action=create_credit_note"),
                                  {{"customer_id", QString::number(any(m_model.customers).id)},
                                   {"date", iso(day())},
                                   {"amount", rupeesText(amount(100, 50000))},
                                   {"reason", "Goodwill"},
                                   {"invoice_ref", ""}});
        return QStringLiteral("standalone credit note: %1").arg(r.status);
    }

    QString bill() {
        // Bills take lines without discounts. The tax deducted and the amount paid are learned
        // from the server's answer, so the model does not repeat the calculation.
        const Party& v = any(m_model.vendors);
        const QDate date = day();
        QJsonObject body{
            {"vendor_id", QString::number(v.id)},
            {"date", iso(date)},
            {"payment_mode", chance(50) ? QStringLiteral("Credit") : any(kPaidModes)},
            {"round_off", chance(50) ? "1" : "0"},
            {"items", lines(false)},
        };
        // Left out now and then: the server tells the GST type from the states.
        if (chance(60))
            body.insert("is_inter_state", v.state == QLatin1String("Maharashtra") ? "0" : "1");
        // Section and rate are drawn separately, so both sections occur with both rates, 1 and 10
        // per cent. Bill::tds then holds the amount the server worked out.
        if (chance(30)) {
            body.insert("tds_section", chance(50) ? "194C" : "194J");
            body.insert("tds_rate", chance(50) ? 1.0 : 10.0);
        }
        const HttpResult r = post(QStringLiteral("/purchase.php?action=create_invoice"), body);
        if (ok(r))
            learnBill(r.json.value("invoice").toObject(), false);
        return QStringLiteral("bill %1 (%2)")
            .arg(r.status)
            .arg(body.value("payment_mode").toString());
    }

    QString billPayment() {
        const auto open = liveBills([](const Bill& b) { return b.due() > 0; });
        if (open.isEmpty())
            return bill();
        Bill& b = *any(open);
        // As with receipts, half pay the exact due and the rest a part of it. The date is any
        // drawn day and, unlike in receipt(), is not held to the bill's own date.
        const qint64 paid = chance(50) ? b.due() : amount(1, b.due());
        const HttpResult r = post(QStringLiteral("/purchase.php?action=record_payment"),
                                  {{"invoice_id", b.id},
                                   {"amount", rupeesText(paid)},
                                   {"mode", any(kPaidModes)},
                                   {"payment_date", iso(day())}});
        if (ok(r))
            b.paid += paid;
        return QStringLiteral("bill payment %1: %2").arg(rupeesText(paid)).arg(r.status);
    }

    QString vendorAdvance() {
        // Names no bill, so no bill's due changes in the model; the money stands as an advance
        // with the vendor.
        const HttpResult r = post(QStringLiteral("/purchase.php?action=record_vendor_advance"),
                                  {{"vendor_id", any(m_model.vendors).id},
                                   {"amount", rupeesText(amount(100, 100000))},
                                   {"mode", any(kPaidModes)},
                                   {"date", iso(day())}});
        return QStringLiteral("vendor advance: %1").arg(r.status);
    }

    // A debit note on its own, or most of the time one naming a live bill
    // (by its number or the vendor's), which takes back part of that bill:
    // several notes on one bill, and now and then one for more than the bill
    // has left, which is refused.
    QString debitNote() {
        // Bills of 2.00 rupees or less are not named. Paid bills are allowed: what limits a note
        // is the bill's total less earlier notes, not what is still to be paid.
        const auto named = liveBills([](const Bill& b) { return b.total > 200; });
        Bill* bill = !named.isEmpty() && chance(75) ? any(named) : nullptr;
        // With a total of 1,000.00 and 400.00 already taken back, 600.00 is left. A note over the
        // limit is then 600.01 to 650.00 and must be refused; the others are the full 600.00 or a
        // part from 0.01 up.
        const qint64 left = bill ? bill->total - bill->debited : 0;
        const bool over = bill && chance(15);
        // Nothing is left to take back, and amount(1, left) would have an upper bound below its
        // lower one. An over-limit note can still go on, because its range does not start from 1
        // to left.
        if (bill && left <= 0 && !over)
            return QStringLiteral("debit note: %1 taken back whole").arg(bill->number);
        const qint64 paise = !bill  ? amount(100, 30000)
                             : over ? left + amount(1, 5000)
                                    : (chance(30) ? left : amount(1, left));
        const QDate date = bill ? noteDate(bill->date) : day();
        const HttpResult r =
            post(QStringLiteral("/purchase.php?action=create_debit_note"),
                 {{"vendor_id", QString::number(bill ? bill->vendor : any(m_model.vendors).id)},
                  {"date", iso(date)},
                  {"amount", rupeesText(paise)},
                  {"reason", "Short supply"},
                  {"invoice_ref", bill ? bill->number : QString()}});
        // The date is judged before the amount: a note that is both too early and too large must
        // be refused with the message about the date. The model learns the note in the last branch
        // alone, once the server accepted it.
        if (bill && iso(date) < bill->date)
            beforeItsDocument(r, QStringLiteral("A debit note cannot be dated before its bill %1.")
                                     .arg(bill->number));
        else if (over)
            refused(r, QStringLiteral("a debit note beyond what %1 has left").arg(bill->number));
        else if (ok(r))
            learnDebitNote(r.json.value("debit_number").toString());
        return QStringLiteral("debit note of %1%2: %3")
            .arg(rupeesText(paise), bill ? QStringLiteral(" naming ") + bill->number : QString())
            .arg(r.status);
    }

    // A note the server made, into the model: what it took off each bill.
    void learnDebitNote(const QString& number) {
        // Reads the server's database directly. How the note's amount was shared among bills
        // stands in debit_note_bills, and the model takes it from there, as one purchase return
        // can touch several bills of an order.
        SqliteDb db;
        db.open(m_server.dbPath());
        const qint64 id = db.scalar(QStringLiteral("SELECT id FROM debit_notes WHERE business_id "
                                                   "= ? AND debit_number = ?"),
                                    {m_businessId, number})
                              .toLongLong();
        // The bills start empty and are filled below. The date is kept for afterRestore, which
        // needs it to tell whether the note lies in the closed period.
        DebitNote note{id,
                       number,
                       {},
                       db.scalar(QStringLiteral("SELECT date FROM debit_notes WHERE id = ?"), {id})
                           .toString()};
        for (const QVariantMap& r :
             db.query(QStringLiteral("SELECT bill_id, amount_paise FROM debit_note_bills "
                                     "WHERE debit_note_id = ?"),
                      {id})) {
            // The bill must already be in the model, because operator[] would otherwise add an
            // empty one. Noting the share both in the note and in the bill's debited amount lets a
            // later deletion give back exactly what was taken.
            const qint64 bill = r.value("bill_id").toLongLong();
            const qint64 paise = r.value("amount_paise").toLongLong();
            note.bills.insert(bill, paise);
            m_model.bills[bill].debited += paise;
        }
        m_model.debitNotes << note;
    }

    QString deleteDebitNote() {
        if (m_model.debitNotes.isEmpty())
            return debitNote();
        // Taken out of the list before the request and appended again if the server refuses. Its
        // place in the list may then be another one, which matters to later picks but not to the
        // figures.
        const DebitNote note = m_model.debitNotes.takeAt(pick(int(m_model.debitNotes.size())));
        const HttpResult r =
            remove(QStringLiteral("/purchase.php?action=delete_debit_note&id=%1").arg(note.id));
        if (ok(r)) {
            // Undoes learnDebitNote share by share. Afterwards debitNote can take that amount back
            // again, and a bill whose debited amount returns to 0 may be deleted.
            for (auto it = note.bills.cbegin(); it != note.bills.cend(); ++it)
                m_model.bills[it.key()].debited -= it.value();
        } else {
            m_model.debitNotes << note;
        }
        return QStringLiteral("delete debit note %1: %2").arg(note.number).arg(r.status);
    }

    // Goods of a purchase order sent back: a debit note that takes its
    // goods' value off the bills that brought them in.
    QString purchaseReturn() {
        // Without an order there is nothing to return, so the step makes one through goodsReceipt,
        // which creates an order when the list is empty.
        if (m_model.orders.isEmpty())
            return goodsReceipt();
        const qint64 order = any(m_model.orders);
        QJsonArray items;
        for (const QJsonValue& l :
             m_server
                 .get(QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(order),
                      m_token)
                 .json.value("items")
                 .toArray()) {
            // The server's own figure of what came in and has not gone back, read anew each time.
            // A line with nothing held is skipped, and about three in ten of the others are left
            // out, so returns often cover part of an order.
            const double held = l.toObject().value("net_received_quantity").toDouble();
            if (held > 0 && chance(70))
                items.append(QJsonObject{{"order_item_id", l.toObject().value("id").toInteger()},
                                         {"quantity", chance(40) ? held : std::min(held, 1.0)}});
        }
        if (items.isEmpty())
            return QStringLiteral("purchase return: nothing to send back");
        // Dated today because goodsReceipt books its receipts on today's date; an earlier day
        // could put the return before the goods arrived.
        const HttpResult r = post(
            QStringLiteral("/purchase.php?action=create_purchase_return"),
            {{"order_id", order}, {"date", iso(m_today)}, {"reason", "Damaged"}, {"items", items}});
        // The return answers with the number of a debit note, and that note goes into the model
        // like one made directly. It can therefore be deleted later by deleteDebitNote.
        if (ok(r))
            learnDebitNote(r.json.value("debit_number").toString());
        return QStringLiteral("purchase return: %1").arg(r.status);
    }

    // Payment In or Out from the payment form: allocations to open documents
    // of one party, TDS on receipts, the rest an advance.
    QString formPayment() {
        const bool receipt = chance(60);
        const Party& p = receipt ? any(m_model.customers) : any(m_model.vendors);
        QJsonObject body{{"type", receipt ? "receipt" : "payment"},
                         {"party_name", p.name},
                         {"party_id", p.id},
                         {"party_type", receipt ? "customer" : "vendor"},
                         {"payment_mode", any(kPaidModes)},
                         {"date", iso(day())},
                         {"reference", ""},
                         {"notes", ""}};
        // Requests and expectations are built side by side: allocations is what the server gets,
        // settled is what the model applies later if the payment is accepted. Until then no
        // document in the model changes.
        QJsonArray allocations;
        qint64 allocated = 0;
        QList<std::pair<qint64, qint64>> settled;
        if (receipt) {
            for (Invoice* i : liveInvoices(
                     [&](const Invoice& i) { return i.customer == p.id && i.due() > 0; })) {
                // At most two documents per payment, and each open one is passed over in 30 of 100
                // cases. If all are passed over, the payment becomes an advance even though the
                // party has open documents.
                if (allocations.size() >= 2 || chance(30))
                    continue;
                const qint64 share = chance(60) ? i->due() : amount(1, i->due());
                allocations.append(
                    QJsonObject{{"id", i->id}, {"type", "sales"}, {"amount", rupeesText(share)}});
                allocated += share;
                settled << std::pair{i->id, share};
            }
        } else {
            for (Bill* b :
                 liveBills([&](const Bill& b) { return b.vendor == p.id && b.due() > 0; })) {
                if (allocations.size() >= 2 || chance(30))
                    continue;
                const qint64 share = chance(60) ? b->due() : amount(1, b->due());
                allocations.append(QJsonObject{
                    {"id", b->id}, {"type", "purchase"}, {"amount", rupeesText(share)}});
                allocated += share;
                settled << std::pair{b->id, share};
            }
        }
        qint64 tds = 0;
        // TDS is drawn, not worked out from the 1.0 per cent sent along. With 1,000.00 allocated
        // the upper bound is 100000 / 10 + 1 paise, that is 100.01. The + 1 keeps the range valid
        // for tiny sums: 5 paise gives a range of 1 to 1.
        if (receipt && !allocations.isEmpty() && chance(30)) {
            tds = std::min<qint64>(allocated, amount(1, allocated / 10 + 1));
            body.insert("tds_section", "194C");
            body.insert("tds_rate", 1.0);
            body.insert("tds_amount", rupeesText(tds));
        }
        // The amount is the money that moves, so TDS comes off it. With 1,000.00 allocated, 50.00
        // TDS and 20.00 extra, 970.00 is sent, and the 20.00 beyond the documents is the advance.
        if (allocations.isEmpty()) {
            body.insert("is_advance", 1);
            body.insert("amount", rupeesText(amount(100, 80000)));
        } else {
            body.insert("invoices", allocations);
            body.insert("amount", rupeesText(allocated - tds + (chance(20) ? amount(1, 5000) : 0)));
        }
        // Happens when a single paisa is allocated and TDS takes it: nothing would be left to pay.
        // The model has not been touched yet, so returning here is enough.
        if (allocated - tds <= 0 && !allocations.isEmpty())
            return QStringLiteral("form payment skipped");
        const HttpResult r = post(QStringLiteral("/accounting.php?action=add_payment"), body);
        if (ok(r)) {
            // Each document is settled by its whole share, including the part covered by TDS. With
            // 1,000.00 allocated and 50.00 TDS, the invoices' paid amounts rise by 1,000.00 though
            // 950.00 in money came in.
            for (const auto& [id, share] : settled)
                (receipt ? m_model.invoices[id].paid : m_model.bills[id].paid) += share;
        }
        return QStringLiteral("%1 by the form, %2 allocated: %3")
            .arg(receipt ? "receipt" : "payment", rupeesText(allocated))
            .arg(r.status);
    }

    // A payment saved with a name and no party picked: the name must name one.
    QString namedPayment() {
        // No party_id is sent, so the server has to find the party from the name. Half of the
        // known names are sent in capitals. "Walk-in" names belong to no party the walk makes, so
        // a payment under one must be refused and may not create a party silently.
        const bool receipt = chance(50);
        const Party& p = receipt ? any(m_model.customers) : any(m_model.vendors);
        const bool known = chance(70);
        const QString name = known ? (chance(50) ? p.name.toUpper() : p.name)
                                   : QStringLiteral("Walk-in %1").arg(pick(1000));
        const HttpResult r = post(QStringLiteral("/accounting.php?action=add_payment"),
                                  {{"type", receipt ? "receipt" : "payment"},
                                   {"party_name", name},
                                   {"party_type", receipt ? "customer" : "vendor"},
                                   {"amount", rupeesText(amount(100, 20000))},
                                   {"payment_mode", any(kPaidModes)},
                                   {"date", iso(day())},
                                   {"is_advance", 1}});
        if (!known)
            refused(r, QStringLiteral("a payment by an unknown name"));
        return QStringLiteral("payment by name %1: %2").arg(name).arg(r.status);
    }

    // A party of 0 stands for none, and party_id is then left out of the line altogether. The code
    // must be one that setUp read from the chart of accounts; an unknown one would give account id
    // 0.
    QJsonObject journalLine(const QString& code, bool debit, qint64 paise, qint64 party = 0) {
        QJsonObject line{{"account_id", m_model.accounts.value(code)},
                         {"entry_type", debit ? "DEBIT" : "CREDIT"},
                         {"amount", rupeesText(paise)}};
        if (party)
            line.insert("party_id", party);
        return line;
    }

    QString journal() {
        // One amount is used for both lines of an entry, one debit and one credit, so each journal
        // balances by construction.
        const qint64 paise = amount(100, 200000);
        QJsonArray lines;
        QString what;
        bool mustRefuse = false;
        // By the narrations, 1001 is cash, 1002 the bank, 1003 Sundry Debtors, 2001 the vendors'
        // account and 3001 capital. The lines on 1003 and 2001 in the ordinary cases carry a
        // party, so that the party's balance moves along with the account.
        switch (pick(6)) {
            case 0:
                what = "capital into the bank";
                lines = {journalLine("1002", true, paise), journalLine("3001", false, paise)};
                break;
            case 1:
                what = "cash to the bank";
                lines = {journalLine("1002", true, paise), journalLine("1001", false, paise)};
                break;
            case 2:
                what = "drawings in cash";
                lines = {journalLine("3001", true, paise), journalLine("1001", false, paise)};
                break;
            case 3:
                what = "a customer pays in cash";
                lines = {journalLine("1001", true, paise),
                         journalLine("1003", false, paise, any(m_model.customers).id)};
                break;
            case 4:
                what = "a vendor paid from the bank";
                lines = {journalLine("2001", true, paise, any(m_model.vendors).id),
                         journalLine("1002", false, paise)};
                break;
            default:
                // An entry on the debtors' account with no customer would change the account but
                // no party's balance, and the ledger would no longer equal the parties. The entry
                // itself balances, so the missing party is the one reason for the refusal.
                what = "Sundry Debtors without a customer";
                mustRefuse = true;
                lines = {journalLine("1003", true, paise), journalLine("3001", false, paise)};
                break;
        }
        const HttpResult r = post(QStringLiteral("/accounting.php?action=create_journal_entry"),
                                  {{"date", iso(day())}, {"narration", what}, {"lines", lines}});
        if (mustRefuse)
            refused(r, QStringLiteral("a journal line on Sundry Debtors without a customer"));
        return QStringLiteral("journal: %1 %2: %3").arg(what, rupeesText(paise)).arg(r.status);
    }

    QString expense() {
        // In 5 of 100 cases the expense is sent on Credit, which must be refused. The model keeps
        // no expenses; an accepted one shows in the cash or bank book, the accounts and the profit
        // that the invariants read.
        const bool credit = chance(5);
        const HttpResult r =
            post(QStringLiteral("/purchase.php?action=add_expense"),
                 {{"amount", rupeesText(amount(100, 40000))},
                  {"category", chance(50) ? "Rent" : "Travel"},
                  {"description", ""},
                  {"payment_mode", credit ? QStringLiteral("Credit") : any(kPaidModes)},
                  {"date", iso(day())}});
        if (credit)
            refused(r, QStringLiteral("an expense on Credit"));
        return QStringLiteral("expense: %1").arg(r.status);
    }

    QString cheque() {
        // A cheque leaves the model when its status is sent, whatever the answer, so each cheque
        // is cleared or bounced at most once. Unsettled ones stay listed for a later step.
        if (!m_model.cheques.isEmpty() && chance(50)) {
            const qint64 id = m_model.cheques.takeAt(pick(int(m_model.cheques.size())));
            const HttpResult r = post(
                QStringLiteral("/cheques.php?action=update_status&id=%1").arg(id),
                chance(50) ? QJsonObject{{"status", "cleared"}, {"clearance_date", iso(m_today)}}
                           : QJsonObject{{"status", "bounced"}});
            return QStringLiteral("cheque status: %1").arg(r.status);
        }
        // Cheques of both types are made out for a customer, so issued ones also fall on a
        // customer's account. The number lies between 100000 and 999998.
        const Party& p = any(m_model.customers);
        const HttpResult r = post(QStringLiteral("/cheques.php?action=add"),
                                  {{"type", chance(50) ? "received" : "issued"},
                                   {"party_name", p.name},
                                   {"party_id", p.id},
                                   {"cheque_no", QString::number(100000 + pick(899999))},
                                   {"amount", rupeesText(amount(100, 90000))},
                                   {"cheque_date", iso(day())}});
        if (ok(r))
            m_model.cheques << r.json.value("id").toInteger();
        return QStringLiteral("cheque: %1").arg(r.status);
    }

    QString deleteInvoice() {
        // Draws from all live invoices, not just those that may be deleted, so the refusals are
        // met as well.
        const auto live = liveInvoices([](const Invoice&) { return true; });
        if (live.isEmpty())
            return invoice();
        Invoice& i = *any(live);
        const HttpResult r =
            remove(QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(i.id));
        // A paid invoice and one a credit note covers stay.
        if ((i.due() <= 0 && i.paid > 0) || i.fullNote)
            refused(r, QStringLiteral("deleting %1 (paid or credited)").arg(i.number));
        else if (ok(r))
            i.deleted = true;
        // The model is changed at most by the deleted flag above, so the due shown is the one the
        // server had to judge. Where no rule forces a refusal, such as for a partly paid invoice,
        // the model simply follows the answer.
        return QStringLiteral("delete %1 (due %2): %3")
            .arg(i.number, rupeesText(i.due()))
            .arg(r.status);
    }

    QString restoreInvoice() {
        // Looks among the deleted entries, which the model keeps for this purpose; liveInvoices
        // would leave them out. If there are none it falls back to deleteInvoice, which in turn
        // falls back to invoice.
        QList<Invoice*> deleted;
        for (Invoice& i : m_model.invoices)
            if (i.deleted)
                deleted << &i;
        if (deleted.isEmpty())
            return deleteInvoice();
        Invoice& i = *any(deleted);
        const HttpResult r = post(QStringLiteral("/sales.php?action=restore_invoice"),
                                  {{"id", QString::number(i.id)}});
        // Just the flag changes back: the paid and credited amounts in the model are those from
        // before the deletion, and the restored invoice must have them again.
        if (ok(r))
            i.deleted = false;
        return QStringLiteral("restore %1: %2").arg(i.number).arg(r.status);
    }

    QString deleteBill() {
        const auto live = liveBills([](const Bill&) { return true; });
        if (live.isEmpty())
            return bill();
        Bill& b = *any(live);
        const HttpResult r =
            remove(QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(b.id));
        // Three reasons to stay: money was paid on it, goods came in with it, or a debit note
        // names it. The amount debited returns to 0 when its notes are deleted, after which the
        // bill can go if the other two do not apply.
        if (b.paid > 0 || b.fromReceipt || b.debited != 0)
            refused(r, QStringLiteral("deleting a paid, received or debited bill"));
        else if (ok(r))
            b.deleted = true;
        return QStringLiteral("delete bill: %1").arg(r.status);
    }

    QString goodsReceipt() {
        // The step has two halves: with no order, or in 40 of 100 cases, it places an order for
        // one or two lines of 2 to 9 pieces; otherwise it receives goods on an order placed
        // earlier. Orders alone bring no bill into the model.
        if (m_model.orders.isEmpty() || chance(40)) {
            QJsonArray items;
            for (int n = 1 + pick(2); n > 0; --n)
                items.append(QJsonObject{{"product_id", QString::number(any(m_model.products))},
                                         {"description", ""},
                                         {"quantity", QString::number(2 + pick(8))},
                                         {"price", rupeesText(amount(100, 90000))},
                                         {"gst_rate", QString::number(any(kGstRates))}});
            const HttpResult r = post(QStringLiteral("/purchase.php?action=create_purchase_order"),
                                      {{"vendor_id", QString::number(any(m_model.vendors).id)},
                                       {"date", iso(day())},
                                       {"delivery_date", ""},
                                       {"notes", ""},
                                       {"items", items}});
            if (ok(r))
                m_model.orders << r.json.value("order").toObject().value("id").toInteger();
            return QStringLiteral("purchase order: %1").arg(r.status);
        }
        const qint64 order = any(m_model.orders);
        // What is still to come is asked of the server rather than tracked in the model. Half of
        // the open lines are received whole, the others one piece at a time, so an order can take
        // several receipts.
        const QJsonArray lines =
            m_server
                .get(QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(order),
                     m_token)
                .json.value("items")
                .toArray();
        QJsonArray items;
        for (const QJsonValue& l : lines) {
            const double pending = l.toObject().value("pending_quantity").toDouble();
            if (pending > 0)
                items.append(QJsonObject{{"order_item_id", l.toObject().value("id").toInteger()},
                                         {"quantity", chance(50) ? pending : 1.0}});
        }
        if (items.isEmpty()) {
            // Leaves the list so that later steps do not spend their turn on it. purchaseReturn
            // picks from the same list, so an order dropped here gets no further returns.
            m_model.orders.removeAll(order);
            return QStringLiteral("purchase order fully received");
        }
        // Every mode: on Credit nothing is paid now (an amount is refused);
        // in any other a part, or the whole bill when no amount is given.
        const QString mode = chance(40) ? QStringLiteral("Credit") : any(kPaidModes);
        const bool credit = mode == QLatin1String("Credit");
        // With 1 rupee or none as the choice: on Credit 10 in 100 send the rupee and expect a
        // refusal; in the paid modes 40 in 100 pay that one rupee and the others send 0, which
        // stands for the whole bill.
        const double paid = chance(credit ? 10 : 40) ? 1.0 : 0.0;
        const HttpResult r = post(QStringLiteral("/purchase.php?action=receive_goods"),
                                  {{"order_id", order},
                                   {"date", iso(m_today)},
                                   {"vendor_invoice", ""},
                                   {"payment_mode", mode},
                                   {"payment_date", iso(m_today)},
                                   {"notes", ""},
                                   {"amount_paid", paid},
                                   {"items", items}});
        if (credit && paid > 0) {
            refused(r, QStringLiteral("a receipt on Credit with an amount paid"));
        } else if (ok(r)) {
            // When no amount was given in a paid mode, the bill must come back with nothing due.
            // The check uses the server's own due_amount and comes before the bill enters the
            // model.
            const QJsonObject bill = r.json.value("invoice").toObject();
            if (!credit && paid == 0 && paiseOf(bill.value("due_amount")) != 0)
                m_failure = QStringLiteral("a receipt in %1 left %2 due on %3")
                                .arg(mode, bill.value("due_amount").toVariant().toString(),
                                     bill.value("invoice_number").toString());
            learnBill(bill, true);
        }
        return QStringLiteral("goods receipt in %1 (%2 paid): %3")
            .arg(mode)
            .arg(paid)
            .arg(r.status);
    }

    // Products are picked from the model but nothing is recorded there: what is in stock is read
    // from the server by the stock invariants.
    QString adjustStock() {
        const HttpResult r = post(QStringLiteral("/inventory.php?action=adjust_stock"),
                                  {{"product_id", QString::number(any(m_model.products))},
                                   {"quantity", QString::number(1 + pick(5))},
                                   {"type", chance(50) ? "add" : "reduce"},
                                   {"reason", "Count"}});
        return QStringLiteral("stock adjustment: %1").arg(r.status);
    }

    // Vouchers and payments read from Tally, for known and new parties.
    QString tally() {
        // Kinds 0 to 3 are vouchers and index both `types` and `series`, so those two tables must
        // keep the same order. 4 is a payment and 5 a ledger.
        const int kind = pick(6);
        // New names come from 50 numbers, so a name can return. The first import brings a party
        // the server does not know; a later one with the same name must find it again.
        const bool newParty = chance(20);
        if (kind == 5) {
            // A ledger from Tally with its opening balance, signed as Tally
            // signs it (a debit below zero).
            const bool customer = chance(50);
            // The opening lies between -500.00 and 500.00 rupees. For a known party this sets an
            // opening on an account that already has entries.
            const HttpResult r = post(
                QStringLiteral("/parties.php?action=upsert_from_tally"),
                {{"name",
                  newParty ? QStringLiteral("Tally Ledger %1").arg(pick(50))
                           : (customer ? any(m_model.customers).name : any(m_model.vendors).name)},
                 {"type", customer ? "customer" : "vendor"},
                 {"opening_balance", rupeesText(amount(-50000, 50000))}});
            return QStringLiteral("Tally ledger: %1").arg(r.status);
        }
        if (kind == 4) {
            const bool receipt = chance(50);
            const QString party =
                newParty ? QStringLiteral("Tally Party %1").arg(pick(50))
                         : (receipt ? any(m_model.customers).name : any(m_model.vendors).name);
            const HttpResult r =
                post(QStringLiteral("/accounting.php?action=import_payment_from_tally"),
                     {{"type", receipt ? "receipt" : "payment"},
                      {"party_name", party},
                      {"amount", rupeesText(amount(100, 50000))},
                      {"date", iso(day())},
                      {"payment_mode", chance(50) ? "Cash" : "Bank Transfer"},
                      {"reference", QStringLiteral("T%1").arg(++m_tallyVouchers)}});
            return QStringLiteral("Tally payment: %1").arg(r.status);
        }
        static const QStringList types = {"Sales", "Purchase", "Credit Note", "Debit Note"};
        const QString type = types[kind];
        const bool sale = kind == 0 || kind == 2;
        QString party = newParty ? QStringLiteral("Tally Party %1").arg(pick(50))
                                 : (sale ? any(m_model.customers).name : any(m_model.vendors).name);
        // Integer division drops parts of a paisa, and SGST takes what CGST leaves, so both add up
        // to the tax. A subtotal of 1010 paise gives 181 paise of tax: 90 CGST and 91 SGST. IGST
        // stays 0 unless a document with IGST is picked below.
        qint64 subtotal = amount(1000, 200000);
        qint64 tax = subtotal * 18 / 100;
        qint64 cgst = tax / 2, sgst = tax - tax / 2, igst = 0;
        // A sale or purchase now and then with a discount ledger (off the
        // items before tax); a note either states no GST, or takes back a
        // share of a live document's GST head by head, naming it.
        const qint64 discount = kind < 2 && chance(30) ? amount(1, subtotal / 2) : 0;
        QString reference;
        QString date = iso(day());
        // A note without tax draws a new subtotal and clears the three heads. The reference stays
        // empty, so it names no document.
        if (kind >= 2 && chance(50)) {
            subtotal = amount(1000, 200000);
            cgst = sgst = igst = 0;
        } else if (kind >= 2) {
            SqliteDb db;
            db.open(m_server.dbPath());
            // Candidates are live documents not yet wholly credited or debited. ORDER BY id fixes
            // their order, so that the draw below picks the same one on a replay. If there are
            // none, the figures drawn above stay, with their 18 per cent tax and no reference.
            const auto rows = db.query(
                kind == 2
                    ? QStringLiteral("SELECT invoice_number, party_name, date, subtotal_paise, "
                                     "cgst_paise, sgst_paise, igst_paise FROM sales_invoices WHERE "
                                     "business_id = ? "
                                     "AND deleted_at IS NULL AND invoice_type <> 'PROFORMA' "
                                     "AND total_paise > credited_paise ORDER BY id")
                    : QStringLiteral("SELECT bill_number, party_name, date, subtotal_paise, "
                                     "cgst_paise, sgst_paise, igst_paise FROM purchase_bills WHERE "
                                     "business_id = ? "
                                     "AND deleted_at IS NULL AND total_paise > debited_paise "
                                     "ORDER BY id"),
                {m_businessId});
            if (!rows.isEmpty()) {
                const QVariantMap& document = rows[pick(int(rows.size()))];
                const auto column = [&](const char* name) {
                    return document.value(QLatin1String(name));
                };
                // One percentage applies to the subtotal and to each tax head, rounded down. With
                // 33 per cent of a document of 100000 paise and 9000 CGST, the note takes back
                // 33000 and 2970. The heads thus stay the ones the document was taxed under.
                const qint64 part = 1 + pick(100);  // per cent of the document
                reference = column(kind == 2 ? "invoice_number" : "bill_number").toString();
                // Replaces the name drawn before: the note has to come from the party whose
                // document it names.
                party = column("party_name").toString();
                // Mostly dated on or after it (one dated before is refused).
                if (chance(80))
                    date = std::max(date, column("date").toString());
                subtotal = column("subtotal_paise").toLongLong() * part / 100;
                cgst = column("cgst_paise").toLongLong() * part / 100;
                sgst = column("sgst_paise").toLongLong() * part / 100;
                igst = column("igst_paise").toLongLong() * part / 100;
            }
        }
        // Now and then a number of the app's own series, taken or to come.
        static const char* const series[][2] = {{"INV", "sales_invoices WHERE invoice_number"},
                                                {"PB", "purchase_bills WHERE bill_number"},
                                                {"CN", "credit_notes WHERE credit_number"},
                                                {"DN", "debit_notes WHERE debit_number"}};
        // The counter rises even when the number is replaced below, so a TV number is not handed
        // out twice.
        QString number = QStringLiteral("TV-%1").arg(++m_tallyVouchers);
        // Settled before the import is sent, because afterwards the number would be found in
        // either case.
        bool taken = false;
        if (chance(40)) {
            SqliteDb db;
            db.open(m_server.dbPath());
            // Each entry of `series` is a table, WHERE and a column, so it can be completed with
            // IS NOT NULL for the count or with = ? for the lookup.
            const QString from = QString::fromLatin1(series[kind][1]);
            const qint64 rows =
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 IS NOT NULL AND business_id = ?")
                              .arg(from),
                          {m_businessId})
                    .toLongLong();
            // Draws from 1 to the count plus 5, padded to four digits. With 12 invoices it can be
            // INV-0001 to INV-0017: mostly numbers in use, sometimes one the server would hand out
            // next, which it then has to step over.
            number = QStringLiteral("%1-%2")
                         .arg(QLatin1String(series[kind][0]))
                         .arg(1 + pick(int(rows) + 5), 4, 10, QLatin1Char('0'));
            // A bill keeps a voucher's number as the vendor's, beside one of its own.
            taken =
                kind != 1 && !db.scalar(QStringLiteral("SELECT 1 FROM %1 = ? COLLATE NOCASE AND "
                                                       "business_id = ?")
                                            .arg(from),
                                        {number, m_businessId})
                                  .isNull();
        }
        // The rate is half the item's value in whole paise while the amount is sent in full, so
        // for an odd value they differ: 1001 paise gives a rate of 5.00 and an amount of 10.01.
        // The total is subtotal plus tax, with the discount already out of it.
        const HttpResult r =
            post(QStringLiteral("/sales.php?action=upsert_from_tally"),
                 {{"type", type},
                  {"party", party},
                  {"date", date},
                  {"voucher_no", number},
                  {"narration", ""},
                  {"reference", reference},
                  {"items", QJsonArray{QJsonObject{{"name", "Item 0"},
                                                   {"qty", "2"},
                                                   {"rate", rupeesText((subtotal + discount) / 2)},
                                                   {"amount", rupeesText(subtotal + discount)}}}},
                  {"subtotal", rupeesText(subtotal)},
                  {"discount", rupeesText(discount)},
                  {"cgst", rupeesText(cgst)},
                  {"sgst", rupeesText(sgst)},
                  {"igst", rupeesText(igst)},
                  {"total", rupeesText(subtotal + cgst + sgst + igst)}});
        // The import may answer with success and still say it skipped the voucher. That is the
        // right answer for a number in use, and nothing is learned from it; taking the voucher in
        // would give two documents one number.
        if (taken && ok(r) && !r.json.value("skipped").toBool())
            m_failure =
                QStringLiteral("a voucher numbered %1, a number taken, was imported").arg(number);
        else if (ok(r) && !r.json.value("skipped").toBool()) {
            // The answer is used for its id alone. Invoices and bills are then read back whole, so
            // the model holds what the server made of the voucher and not what was sent.
            const qint64 id = r.json.value("id").toInteger();
            if (kind == 0) {
                learnInvoice({{"id", id}});
            } else if (kind == 1) {
                learnBill({{"id", id}}, false);
            } else if (kind == 3) {
                // Finds the note by the voucher's own number, which the server must therefore have
                // kept as the debit number.
                learnDebitNote(number);
            } else {
                // A note naming an invoice takes its amount off it.
                SqliteDb db;
                db.open(m_server.dbPath());
                // The server decides which invoice the reference means and stores its id; NULL
                // means the note settles none.
                const QVariant invoice = db.scalar(
                    QStringLiteral("SELECT settles_invoice_id FROM credit_notes WHERE id = ?"),
                    {id});
                // Asked before using operator[], which would add an empty invoice for an unknown
                // id. The whole of the note, tax included, counts as credited, as for the app's
                // own notes.
                if (!invoice.isNull() && m_model.invoices.contains(invoice.toLongLong()))
                    m_model.invoices[invoice.toLongLong()].credited +=
                        subtotal + cgst + sgst + igst;
            }
        }
        return QStringLiteral("Tally %1 %2: %3").arg(type, number).arg(r.status);
    }

    // Fixed assets bought with cash, from the bank or brought in as capital,
    // sold or scrapped, the sale undone, deleted.
    QString fixedAsset() {
        if (!m_model.assets.isEmpty() && chance(50)) {
            // The model keeps no word on whether an asset is sold. A sale can therefore meet one
            // already sold, and an undo one that is still held; whatever the server answers, the
            // accounts must agree afterwards.
            const qint64 id = any(m_model.assets);
            const int what = pick(3);
            if (what == 0) {
                // Dropped from the list whether or not the server agrees, so no later step picks
                // it again.
                m_model.assets.removeAll(id);
                return QStringLiteral("delete asset: %1")
                    .arg(post(QStringLiteral("/business_plus.php?action=delete_fixed_asset"),
                              {{"id", id}})
                             .status);
            }
            // An amount of 0 is an asset scrapped without proceeds; an empty date takes the
            // disposal back. The proceeds go up to 600.00 rupees while costs run from 100.00 to
            // 5,000.00, so both gains and losses can arise.
            const QJsonObject body =
                what == 1 ? QJsonObject{{"id", id},
                                        {"disposed_date", iso(m_today)},
                                        {"disposal_amount", rupeesText(amount(0, 60000))}}
                          : QJsonObject{{"id", id}, {"disposed_date", ""}};
            return QStringLiteral("dispose asset: %1")
                .arg(post(QStringLiteral("/business_plus.php?action=dispose_fixed_asset"), body)
                         .status);
        }
        static const QStringList from = {"Cash", "Bank", "Capital"};
        static const QStringList methods = {"WDV", "SLM", "NONE"};
        // The funding source decides which account pays: cash, bank or capital. The rate is sent
        // for each method, including NONE.
        const HttpResult r = post(QStringLiteral("/business_plus.php?action=save_fixed_asset"),
                                  {{"name", QStringLiteral("Asset %1").arg(pick(1000))},
                                   {"category", "Machinery"},
                                   {"purchase_date", iso(day())},
                                   {"cost", rupeesText(amount(10000, 500000))},
                                   {"paid_from", any(from)},
                                   {"depreciation_method", any(methods)},
                                   {"depreciation_rate", 15},
                                   {"salvage_value", "0"},
                                   {"notes", ""}});
        if (ok(r))
            m_model.assets << r.json.value("id").toInteger();
        return QStringLiteral("fixed asset: %1").arg(r.status);
    }

    // --- stock across time ---------------------------------------------------------
    // Products of their own, so the walk's other steps neither sell nor count them.

    QList<qint64> m_stockProducts;

    // The number in the name grows with the list, which nothing shortens, so names do not repeat.
    // No opening stock is sent: what is held comes from the step's own documents, and its value
    // can be worked out exactly.
    qint64 stockProduct(const char* kind) {
        const HttpResult r = post(
            QStringLiteral("/inventory.php?action=add"),
            {{"name",
              QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(m_stockProducts.size() + 1)},
             {"purchase_price", rupeesText(amount(100, 90000))},
             {"sale_price", "2000"},
             {"gst_rate", QString::number(any(kGstRates))}});
        m_stockProducts << r.json.value("product").toObject().value("id").toInteger();
        return m_stockProducts.last();
    }
    // Quantity is passed as text so that values such as "9.75" reach the server as written. The
    // GST rate is drawn, as it should have no effect on what the goods cost.
    QJsonArray itemOf(qint64 product, const char* quantity, qint64 price) {
        return {QJsonObject{{"product_id", QString::number(product)},
                            {"quantity", quantity},
                            {"price", rupeesText(price)},
                            {"gst_rate", QString::number(any(kGstRates))}}};
    }
    // A one-line bill on Credit on a given day, learned if accepted. The whole answer goes back to
    // the caller, who may need the new id or the refusal. The GST type is left to the server,
    // since the vendor may be from either state.
    HttpResult billOn(const QDate& date, qint64 product, const char* quantity, qint64 price) {
        const HttpResult r = post(QStringLiteral("/purchase.php?action=create_invoice"),
                                  {{"vendor_id", QString::number(any(m_model.vendors).id)},
                                   {"date", iso(date)},
                                   {"payment_mode", "Credit"},
                                   {"items", itemOf(product, quantity, price)}});
        if (ok(r))
            learnBill(r.json.value("invoice").toObject(), false);
        return r;
    }
    // The customer is fixed to the first one, who is in the business's own state; is_inter_state
    // can then be "0" without a lookup. The selling price is drawn freely, since the stock checks
    // concern cost.
    HttpResult saleOn(const QDate& date, qint64 product, const char* quantity) {
        const HttpResult r = post(QStringLiteral("/sales.php?action=create_invoice"),
                                  {{"customer_id", QString::number(m_model.customers[0].id)},
                                   {"date", iso(date)},
                                   {"invoice_type", "TAX_INVOICE"},
                                   {"payment_mode", "Credit"},
                                   {"is_inter_state", "0"},
                                   {"items", itemOf(product, quantity, amount(100, 200000))}});
        if (ok(r))
            learnInvoice(r.json.value("invoice").toObject());
        return r;
    }
    // The product's stock value as the stock summary shows it.
    qint64 stockValueOf(qint64 product) {
        // Asks with filter=all so that products with little or no stock are listed too. A product
        // that is not listed counts as worth 0, so a caller expecting stock sees a wrong value and
        // not an error.
        Books books(m_server, m_token);
        for (const QJsonValue& r :
             books.all(QStringLiteral("/inventory.php?action=stock_summary&filter=all")))
            if (r.toObject().value("id").toInteger() == product)
                return paiseOf(r.toObject().value("stock_value"));
        return 0;
    }

    // Ten bought, sold out and ten bought again at another price: in one
    // month and the next, or across a financial year's end, in the years
    // before this one. What is held is worth what the last ten cost; the
    // month or year after (periodsOnlyBuying) only bought and costs nothing
    // (checked with the other stock figures, books_agree_stock.h).
    QString boughtSoldOutBoughtAgain() {
        const QDate year = fyStart(m_today);
        const bool acrossYears = chance(50);
        // With this year starting on 1 April, the case across years buys on 5 March of the year
        // before last and again on 5 December of last year. The other case buys on 5 November and
        // 5 December of the year before last. The sale comes 5 days after the first purchase, so
        // still in the same month.
        const QDate first = acrossYears ? year.addYears(-1).addDays(-27)
                                        : year.addYears(-2).addMonths(7).addDays(4);
        const QDate again = acrossYears ? year.addYears(-1).addMonths(8).addDays(4)
                                        : year.addYears(-2).addMonths(8).addDays(4);
        const qint64 product = stockProduct("Season");
        const qint64 price = amount(100, 50000), later = amount(100, 50000);
        const QString what = QStringLiteral("bought at %1, sold out, bought at %2 %3")
                                 .arg(rupeesText(price), rupeesText(later),
                                      acrossYears ? "across a year's end" : "the month after");
        // A closed period refuses them all alike.
        if (!ok(billOn(first, product, "10", price)) ||
            !ok(saleOn(first.addDays(5), product, "10")) ||
            !ok(billOn(again, product, "10", later)))
            return what + QStringLiteral(": refused");
        // The first ten are gone, so their price must not count. Bought at 50.00, sold out and
        // bought again at 80.00, the ten held are worth 800.00; an average over both purchases
        // would say 650.00.
        if (const qint64 held = stockValueOf(product); held != 10 * later)
            m_failure = QStringLiteral("10 held at %1 are worth %2")
                            .arg(rupeesText(later), rupeesText(held));
        return what;
    }

    // Ten received on an order at one price and ten billed at another, then
    // some of the order's sent back: they leave at the order's price (what
    // the vendor takes back), not at the average, and cost nothing.
    QString returnedAtTheirPrice() {
        const qint64 product = stockProduct("Returned");
        // The billed price is at least 1.00 above the ordered one, so the order's price and the
        // average always differ and a return at the wrong one changes the value.
        const qint64 ordered = amount(100, 50000), billed = ordered + amount(100, 50000);
        // Taken before the order is placed, so the comparison below covers the receipt, the bill
        // and the return together. None of them is a sale, so the cost of goods has to come out
        // the same.
        const qint64 costBefore = costOfGoods(fyStart(m_today));
        const HttpResult order = post(QStringLiteral("/purchase.php?action=create_purchase_order"),
                                      {{"vendor_id", QString::number(any(m_model.vendors).id)},
                                       {"date", iso(m_today)},
                                       {"delivery_date", ""},
                                       {"notes", ""},
                                       {"items", itemOf(product, "10", ordered)}});
        const qint64 orderId = order.json.value("order").toObject().value("id").toInteger();
        // The order has one line; value(0) gives 0 and not a crash when the order was refused, and
        // the receipt then fails in turn.
        const qint64 line = m_server.orderLines(m_token, orderId).value(0);
        const HttpResult received =
            post(QStringLiteral("/purchase.php?action=receive_goods"),
                 {{"order_id", orderId},
                  {"date", iso(m_today)},
                  {"payment_mode", "Credit"},
                  {"items", QJsonArray{QJsonObject{{"order_item_id", line}, {"quantity", 10}}}}});
        if (!ok(order) || !ok(received) || !ok(billOn(m_today, product, "10", billed)))
            return QStringLiteral("return at its price: refused");
        // Learned as a bill from a receipt, so that deleteBill expects it to stay, and so that the
        // return's debit note finds it in the model.
        learnBill(received.json.value("invoice").toObject(), true);
        m_model.orders << orderId;
        const int back = 1 + pick(3);
        const HttpResult r =
            post(QStringLiteral("/purchase.php?action=create_purchase_return"),
                 {{"order_id", orderId},
                  {"date", iso(m_today)},
                  {"reason", "Damaged"},
                  {"items", QJsonArray{QJsonObject{{"order_item_id", line}, {"quantity", back}}}}});
        if (!ok(r))
            return QStringLiteral("return at its price: %1").arg(r.status);
        learnDebitNote(r.json.value("debit_number").toString());
        const qint64 held = stockValueOf(product);
        const qint64 costAfter = costOfGoods(fyStart(m_today));
        // With an order at 20.00, a bill at 30.00 and 2 sent back, 8 × 20.00 + 10 × 30.00 = 460.00
        // must remain. Leaving at the average of 25.00 would give 450.00, and the missing 10.00
        // would turn up as a cost.
        if (held != (10 - back) * ordered + 10 * billed || costAfter != costBefore)
            m_failure = QStringLiteral(
                            "%1 of 10 at %2 sent back beside 10 at %3: held %4, cost "
                            "of goods %5 → %6")
                            .arg(back)
                            .arg(rupeesText(ordered), rupeesText(billed), rupeesText(held),
                                 rupeesText(costBefore), rupeesText(costAfter));
        return QStringLiteral("%1 of the order's sent back at their price").arg(back);
    }

    qint64 costOfGoods(const QDate& from) {
        Books books(m_server, m_token);
        // The namespace is written out because this method has the same name and would hide the
        // function from the header.
        return test_books_agree::costOfGoods(books, from, m_today);
    }

    // What the periods before this one show: no document of this period and
    // no purchase price changed in the product form or in bulk moves them.
    QString laterChangesLeaveEarlierPeriods() {
        const QDate year = fyStart(m_today);
        // Writes the figures of each period as one line of text, so that two snapshots can be
        // compared line by line and a difference of a paisa shows. Called before and after the
        // change with the same periods, hence in the same order.
        const auto figures = [&] {
            Books books(m_server, m_token);
            QStringList out;
            for (const auto& [from, to] : periodsChecked(m_today)) {
                // Keeps to periods that ended before this financial year began; the current ones
                // may well move with today's documents.
                if (to >= year)
                    continue;
                const QString period = QStringLiteral("&from=%1&to=%2").arg(iso(from), iso(to));
                const QJsonObject pl =
                    books.get(QStringLiteral("/accounting.php?action=profit_loss") + period)
                        .value("data")
                        .toObject();
                const QJsonObject bills =
                    books.get(QStringLiteral("/business_plus.php?action=bill_wise_pl") + period)
                        .value("totals")
                        .toObject();
                out << QStringLiteral("%1: sales %2 cost %3 net %4, bill-wise %5 − %6")
                           .arg(period, rupeesText(paiseOf(pl.value("sales"))),
                                rupeesText(paiseOf(pl.value("purchase"))),
                                rupeesText(paiseOf(pl.value("net_profit"))),
                                rupeesText(paiseOf(bills.value("sale_value"))),
                                rupeesText(paiseOf(bills.value("cost"))));
            }
            return out;
        };
        const QStringList before = figures();
        QString what;
        // Products of both kinds, since the walk's own sales and the stock steps both reach into
        // the figures. The value is copied, because the joined list is a temporary.
        const qint64 product = any(m_model.products + m_stockProducts);
        switch (pick(3)) {
            case 0:
                what = QStringLiteral("a purchase price set in the form");
                post(QStringLiteral("/inventory.php?action=update"),
                     {{"id", product}, {"purchase_price", rupeesText(amount(100, 90000))}});
                break;
            case 1:
                what = QStringLiteral("purchase prices set in bulk");
                post(QStringLiteral("/inventory.php?action=bulk_update"),
                     {{"items",
                       QJsonArray{QJsonObject{
                           {"id", product}, {"purchase_price", rupeesText(amount(100, 90000))}}}}});
                break;
            default:
                what = QStringLiteral("a bill and a sale of today");
                // Both documents are dated today, so they belong to the current year: 3 bought at
                // a new price, 2 sold. The new purchase may change what is held now, but not the
                // cost of goods sold in a closed year.
                billOn(m_today, product, "3", amount(100, 90000));
                saleOn(m_today, product, "2");
                break;
        }
        const QStringList after = figures();
        // value(i) gives an empty text when a line is missing, so a period that disappeared counts
        // as changed as well. If several moved, the message tells of the last.
        for (qsizetype i = 0; i < before.size(); ++i)
            if (before[i] != after.value(i))
                m_failure = QStringLiteral("%1 moved an earlier period: %2 → %3")
                                .arg(what, before[i], after.value(i));
        return what;
    }

    // An unpaid invoice edited: other goods, another day of the period.
    QString editInvoice() {
        // Unpaid and uncredited ones only: learnInvoice replaces the entry with a fresh one, so a
        // credit noted in the model would be lost.
        const auto open = liveInvoices(
            [](const Invoice& i) { return i.paid == 0 && i.credited == 0 && !i.fullNote; });
        if (open.isEmpty())
            return invoice();
        Invoice& i = *any(open);
        // The state that decides is_inter_state is known for the parties made in setUp alone. An
        // invoice for a party that came in with a Tally voucher is left as it is.
        const Party* customer = nullptr;
        for (const Party& p : m_model.customers)
            if (p.id == i.customer)
                customer = &p;
        if (!customer)
            return QStringLiteral("edit skipped: a customer from Tally");
        const HttpResult r =
            post(QStringLiteral("/sales.php?action=update_invoice"),
                 {{"id", i.id},
                  {"customer_id", QString::number(i.customer)},
                  {"date", iso(day())},
                  {"invoice_type", "TAX_INVOICE"},
                  {"payment_mode", "Credit"},
                  {"is_inter_state", customer->state == QLatin1String("Maharashtra") ? "0" : "1"},
                  {"items", lines(true)}});
        // Copied first, because learnInvoice overwrites the entry that i refers to, and the
        // description should name the invoice as it was before the edit.
        const QString number = i.number;
        if (ok(r))
            learnInvoice(r.json.value("invoice").toObject());
        return QStringLiteral("edit %1: %2").arg(number).arg(r.status);
    }

    // Goods sold past what is held, now and then of a product never held,
    // and goods bought after the sale or dated before it (typed after it).
    QString sellPastStock() {
        // A new product in 30 of 100 cases, or when there is none; otherwise one from an earlier
        // stock step, which may hold goods or already be short.
        const qint64 product =
            m_stockProducts.isEmpty() || chance(30) ? stockProduct("Short") : any(m_stockProducts);
        static const char* const quantities[] = {"3", "9.75", "12.5"};
        const QDate sold = day();
        const char* quantity = quantities[pick(3)];
        if (!ok(saleOn(sold, product, quantity)))
            return QStringLiteral("sold past the stock: refused");
        const bool before = chance(50);
        // Before means 1 to 10 days earlier, so the purchase changes the history under a sale
        // already booked, perhaps in the previous year. After means 0 to 9 days later, not beyond
        // today, so it can fall on the same day.
        const QDate bought =
            before ? sold.addDays(-1 - pick(10)) : std::min(m_today, sold.addDays(pick(10)));
        // 10 pieces cover a sale of 3 or 9.75 but not of 12.5, and 2.5 cover none of them, so the
        // product may end up with stock or stay short.
        const HttpResult r = billOn(bought, product, chance(50) ? "10" : "2.5", amount(100, 50000));
        return QStringLiteral("%1 sold past the stock, bought %2 it: %3")
            .arg(QLatin1String(quantity), before ? "before" : "after")
            .arg(r.status);
    }

    // A bill and a sale of one day, the sale typed after the bill; then the
    // bill corrected (another price, another quantity) or deleted.
    QString sameDayBillChanged() {
        const qint64 product = any(m_model.products + m_stockProducts);
        const QDate date = day();
        // Ten bought, four sold on the same day: the order in which they were typed decides what
        // the sale draws on. Changing the bill then has to re-cost a sale that is already booked.
        const HttpResult made = billOn(date, product, "10", amount(100, 50000));
        if (!ok(made) || !ok(saleOn(date, product, "4")))
            return QStringLiteral("a bill and a sale of one day: refused");
        const qint64 id = made.json.value("invoice").toObject().value("id").toInteger();
        // This bill is on Credit, came from no receipt and has no debit note, so none of the
        // reasons in deleteBill applies. Unlike there, a refusal here is a failure.
        if (chance(50)) {
            const HttpResult r =
                remove(QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(id));
            if (ok(r))
                m_model.bills[id].deleted = true;
            else
                m_failure = QStringLiteral("a bill of a sale's day could not be deleted: %1")
                                .arg(QString::fromUtf8(r.body.left(200)));
            return QStringLiteral("a bill of a sale's day deleted: %1").arg(r.status);
        }
        // The corrected quantity is 10 or 6, both above the 4 sold, so the day does not run short
        // because of the correction. Vendor and date stay; price and perhaps quantity change.
        const HttpResult r =
            post(QStringLiteral("/purchase.php?action=update_invoice"),
                 {{"id", id},
                  {"vendor_id", QString::number(m_model.bills[id].vendor)},
                  {"date", iso(date)},
                  {"payment_mode", "Credit"},
                  {"items", itemOf(product, chance(50) ? "10" : "6", amount(100, 50000))}});
        if (ok(r))
            learnBill(r.json.value("invoice").toObject(), false);
        else
            m_failure = QStringLiteral("a bill of a sale's day could not be corrected: %1")
                            .arg(QString::fromUtf8(r.body.left(200)));
        return QStringLiteral("a bill of a sale's day corrected: %1").arg(r.status);
    }

    // A credit note that brought an invoice's goods back, deleted: its goods
    // go out again at what they came back at.
    QString deleteSalesReturn() {
        SqliteDb db;
        db.open(m_server.dbPath());
        // Notes that settle an invoice and have item lines are those that brought goods back; a
        // note by amount has none. ORDER BY keeps the choice the same on a replay.
        const auto notes = db.query(
            QStringLiteral("SELECT c.id, c.settles_invoice_id AS invoice FROM credit_notes c "
                           "WHERE c.business_id = ? AND c.settles_invoice_id IS NOT NULL "
                           "AND EXISTS (SELECT 1 FROM credit_note_items i "
                           "WHERE i.credit_note_id = c.id) ORDER BY c.id"),
            {m_businessId});
        if (notes.isEmpty())
            return fullCreditNote();
        const QVariantMap note = notes.at(pick(int(notes.size())));
        const HttpResult r = remove(QStringLiteral("/sales.php?action=delete_credit_note&id=%1")
                                        .arg(note.value("id").toLongLong()));
        Invoice& i = m_model.invoices[note.value("invoice").toLongLong()];
        // Mirrors fullCreditNote: the whole total comes off and the invoice can be credited,
        // edited or deleted again as its other amounts allow. A refusal is a failure.
        if (ok(r)) {
            i.credited -= i.total;
            i.fullNote = false;
        } else {
            m_failure = QStringLiteral("a sales return could not be deleted: %1")
                            .arg(QString::fromUtf8(r.body.left(200)));
        }
        return QStringLiteral("sales return of %1 deleted: %2").arg(i.number).arg(r.status);
    }

    // --- notes around their documents ------------------------------------------------

    // A day for a note naming a document of `documentDate`: now and then
    // before it (the note is refused), else on or after it.
    QDate noteDate(const QString& documentDate) {
        const QDate document = QDate::fromString(documentDate, Qt::ISODate);
        // 1 to 20 days too early in 15 of 100 cases. In the others the later of the two dates is
        // used, and as documents are dated today at the latest, the note does not lie in the
        // future.
        if (chance(15))
            return document.addDays(-1 - pick(20));
        return std::max(document, day());
    }

    // A note dated before the document it names is refused in these words.
    void beforeItsDocument(const HttpResult& r, const QString& message) {
        // When the note was accepted, refused() has already set the failure and returned false, so
        // the message is not compared and the more telling text stays.
        if (refused(r, QStringLiteral("a note dated before its document")) &&
            r.json.value("message").toString() != message)
            m_failure = QStringLiteral("a note dated before its document was refused with \"%1\"")
                            .arg(r.json.value("message").toString());
    }

    // --- the books across a restore -------------------------------------------------

    // What reads the same across a restore: the books lock and every voucher
    // number of the journal with what it numbers, ids aside.
    QStringList acrossRestore() {
        SqliteDb db;
        db.open(m_server.dbPath());
        // The lock comes first as a line of its own, so a lock lost in the restore is reported
        // like any changed voucher.
        QStringList out{
            QStringLiteral("lock ") +
            m_server.get(QStringLiteral("/business_tools.php?action=books_lock"), m_token)
                .json.value("locked_until")
                .toString()};
        // Sorting by the built text and leaving ids out makes the list independent of the order in
        // which the restore wrote the rows. Source, number, date and total all have to return for
        // a line to match.
        for (const QVariantMap& r :
             db.query(QStringLiteral("SELECT source || ' ' || entry_number || ' ' || date || ' ' "
                                     "|| total_paise AS e FROM journal_entries "
                                     "WHERE business_id = ? ORDER BY 1"),
                      {m_businessId}))
            out << r.value("e").toString();
        return out;
    }

    // The business's ids of the tables the model names rows of, in order: a
    // restore gives the rows new ids in the same order.
    QHash<QString, QList<qint64>> idsInOrder() {
        // Has to contain each table that renumber() maps ids of. For one left out, both lists
        // would be empty and renumber() would report rows as missing. Deleted invoices and bills
        // are not filtered out, because the model still names them.
        static const char* const tables[] = {"sales_invoices", "purchase_bills",  "debit_notes",
                                             "credit_notes",   "parties",         "products",
                                             "cheques",        "purchase_orders", "fixed_assets",
                                             "ledger_accounts"};
        SqliteDb db;
        db.open(m_server.dbPath());
        QHash<QString, QList<qint64>> out;
        for (const char* table : tables)
            for (const QVariantMap& r :
                 db.query(QStringLiteral("SELECT id FROM %1 WHERE business_id = ? ORDER BY id")
                              .arg(QLatin1String(table)),
                          {m_businessId}))
                out[QLatin1String(table)] << r.value("id").toLongLong();
        return out;
    }

    // The model's ids as the restore gave them; false when one names no row.
    bool renumber(const QHash<QString, QList<qint64>>& before,
                  const QHash<QString, QList<qint64>>& after) {
        bool whole = true;
        // Translates by position: with 3, 7, 9 before and 21, 22, 23 after, 7 becomes 22. If the
        // counts differ, positions say nothing about which row is which, so the id is kept and the
        // whole result turns false.
        const auto mapped = [&](const char* table, qint64 id) {
            const QList<qint64>& was = before.value(QLatin1String(table));
            const QList<qint64>& is = after.value(QLatin1String(table));
            const qsizetype at = was.indexOf(id);
            if (at < 0 || was.size() != is.size()) {
                whole = false;
                return id;
            }
            return is.at(at);
        };
        // Builds a new map instead of changing ids in place, because the id is also the key: a new
        // id may equal the old id of an invoice not yet handled, and one would overwrite the
        // other.
        QMap<qint64, Invoice> invoices;
        for (Invoice i : std::as_const(m_model.invoices)) {
            i.id = mapped("sales_invoices", i.id);
            i.customer = mapped("parties", i.customer);
            invoices.insert(i.id, i);
        }
        m_model.invoices = invoices;
        QMap<qint64, Bill> bills;
        for (Bill b : std::as_const(m_model.bills)) {
            b.id = mapped("purchase_bills", b.id);
            b.vendor = mapped("parties", b.vendor);
            bills.insert(b.id, b);
        }
        m_model.bills = bills;
        // A debit note holds bill ids as keys, so these have to be translated along with its own
        // id; otherwise deleting the note would give its shares back to the wrong bills.
        for (DebitNote& n : m_model.debitNotes) {
            n.id = mapped("debit_notes", n.id);
            QMap<qint64, qint64> named;
            for (auto it = n.bills.cbegin(); it != n.bills.cend(); ++it)
                named.insert(mapped("purchase_bills", it.key()), it.value());
            n.bills = named;
        }
        for (Party& p : m_model.customers) p.id = mapped("parties", p.id);
        for (Party& p : m_model.vendors) p.id = mapped("parties", p.id);
        for (qint64& id : m_model.products) id = mapped("products", id);
        // Kept outside the model, so easily forgotten: without this line the stock steps would go
        // on with ids from before the restore.
        for (qint64& id : m_stockProducts) id = mapped("products", id);
        for (qint64& id : m_model.creditNotes) id = mapped("credit_notes", id);
        for (qint64& id : m_model.cheques) id = mapped("cheques", id);
        for (qint64& id : m_model.orders) id = mapped("purchase_orders", id);
        for (qint64& id : m_model.assets) id = mapped("fixed_assets", id);
        // The map runs from code to id; the codes stay and the loop changes the ids journalLine
        // sends.
        for (qint64& id : m_model.accounts) id = mapped("ledger_accounts", id);
        return whole;
    }

    // A backup and its restore over the business, now and then with its
    // books closed up to a day of the walk: the lock and every voucher
    // number read the same after, and documents made before it are deleted
    // and edited after it (refused in the closed period). The books open
    // again at the end, so the walk goes on as before.
    QString restoreRoundTrip() {
        // In half of the rounds the books are closed up to a day 0 to 39 days back, so some
        // documents of the walk fall in the closed period and some after it.
        const QString lock = chance(50) ? iso(m_today.addDays(-pick(40))) : QString();
        if (!lock.isEmpty() && !ok(post(QStringLiteral("/business_tools.php?action=set_books_lock"),
                                        {{"locked_until", lock}})))
            m_failure = QStringLiteral("the books could not be closed up to %1").arg(lock);
        // Taken after the lock is set, so that the lock is part of the comparison, and before the
        // restore, while the model's ids still name these rows.
        const QStringList before = acrossRestore();
        const QHash<QString, QList<qint64>> ids = idsInOrder();
        const HttpResult backup =
            m_server.get(QStringLiteral("/settings.php?action=backup"), m_token);
        const HttpResult restored =
            post(QStringLiteral("/settings.php?action=restore"),
                 {{"backup", backup.json.value(QStringLiteral("backup")).toObject()}});
        // renumber() runs only when both requests succeeded, with the ids read anew after the
        // restore. From there on the model speaks in the new ids, which afterRestore needs.
        if (!ok(backup) || !ok(restored))
            m_failure = QStringLiteral("backup %1, restore %2: %3")
                            .arg(backup.status)
                            .arg(restored.status)
                            .arg(QString::fromUtf8(restored.body.left(300)));
        else if (!renumber(ids, idsInOrder()))
            m_failure = QStringLiteral("the restore left rows of the model out");
        const QStringList after = acrossRestore();
        // Goes up to the longer list, so a voucher lost or added also counts. Stops at the first
        // difference, as after a missing line each following one would differ too, and does
        // nothing when an earlier failure is set.
        for (qsizetype k = 0; m_failure.isEmpty() && k < std::max(before.size(), after.size()); ++k)
            if (before.value(k) != after.value(k))
                m_failure = QStringLiteral("across the restore \"%1\" became \"%2\"")
                                .arg(before.value(k), after.value(k));
        // Has to run before the lock is taken off below, since it expects refusals in the closed
        // period.
        const QString done = afterRestore(lock);
        if (!lock.isEmpty())
            post(QStringLiteral("/business_tools.php?action=set_books_lock"),
                 {{"locked_until", ""}});
        return QStringLiteral("backup and restore%1: %2")
            .arg(lock.isEmpty() ? QString() : QStringLiteral(" (books closed up to ") + lock + ')',
                 done);
    }

    // A debit note and an invoice made before the restore deleted, another
    // invoice edited: each refused when dated on or before `lock`, else as
    // before the restore.
    QString afterRestore(const QString& lock) {
        QStringList done;
        // The day of the lock itself is closed. An empty lock closes nothing, and ISO dates
        // compare correctly as text.
        const auto closed = [&](const QString& date) {
            return !lock.isEmpty() && date <= lock;
        };
        if (!m_model.debitNotes.isEmpty()) {
            // Keeps the position instead of taking the note out at once, as deleteDebitNote does:
            // in closed books the refusal is expected and the note stays in the list unchanged.
            const qsizetype at = pick(int(m_model.debitNotes.size()));
            const DebitNote note = m_model.debitNotes.at(at);
            const HttpResult r =
                remove(QStringLiteral("/purchase.php?action=delete_debit_note&id=%1").arg(note.id));
            if (closed(note.date)) {
                // An accepted deletion sets the failure within refused(). In open books it is the
                // other way round: here a refusal is the failure, because nothing but the lock
                // should hold a note back.
                refused(r, QStringLiteral("deleting %1 in closed books").arg(note.number));
            } else if (!ok(r)) {
                m_failure = QStringLiteral("%1 could not be deleted after the restore: %2")
                                .arg(note.number, QString::fromUtf8(r.body.left(200)));
            } else {
                m_model.debitNotes.removeAt(at);
                for (auto it = note.bills.cbegin(); it != note.bills.cend(); ++it)
                    m_model.bills[it.key()].debited -= it.value();
            }
            done << QStringLiteral("delete %1: %2").arg(note.number).arg(r.status);
        }
        // One that asks for payment and has none (one of no total is settled).
        const auto untouched = liveInvoices([](const Invoice& i) {
            // Nothing paid, nothing credited: no rule but the lock can forbid the deletion, so the
            // answer can be predicted from the date.
            return i.total > 0 && i.paid == 0 && i.credited == 0 && !i.fullNote;
        });
        if (!untouched.isEmpty()) {
            Invoice& i = *any(untouched);
            const HttpResult r =
                remove(QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(i.id));
            if (closed(i.date))
                refused(r, QStringLiteral("deleting %1 in closed books").arg(i.number));
            else if (ok(r))
                i.deleted = true;
            else
                m_failure = QStringLiteral("%1 could not be deleted after the restore: %2")
                                .arg(i.number, QString::fromUtf8(r.body.left(200)));
            done << QStringLiteral("delete %1: %2").arg(i.number).arg(r.status);
        }
        // Asked for again after the deletion above, so the invoice just deleted is not picked.
        // Invoices with a total of zero may be edited, unlike in the choice for deletion.
        const auto editable = liveInvoices(
            [](const Invoice& i) { return i.paid == 0 && i.credited == 0 && !i.fullNote; });
        if (!editable.isEmpty()) {
            Invoice& i = *any(editable);
            const Party* c = nullptr;
            for (const Party& p : m_model.customers)
                if (p.id == i.customer)
                    c = &p;
            if (c) {
                // Keeps the invoice's own date and due date, so whether it lies in the closed
                // period is the same before and after the edit. The goods are drawn anew.
                const HttpResult r =
                    post(QStringLiteral("/sales.php?action=update_invoice"),
                         {{"id", i.id},
                          {"customer_id", QString::number(i.customer)},
                          {"date", i.date},
                          {"due_date", i.dueDate},
                          {"invoice_type", "TAX_INVOICE"},
                          {"payment_mode", "Credit"},
                          {"is_inter_state", c->state == QLatin1String("Maharashtra") ? "0" : "1"},
                          {"items", lines(true)}});
                if (closed(i.date))
                    refused(r, QStringLiteral("editing %1 in closed books").arg(i.number));
                else if (ok(r))
                    i.total = paiseOf(r.json.value("invoice").toObject().value("total"));
                else
                    m_failure = QStringLiteral("%1 could not be edited after the restore: %2")
                                    .arg(i.number, QString::fromUtf8(r.body.left(200)));
                done << QStringLiteral("edit %1: %2").arg(i.number).arg(r.status);
            }
        }
        return done.join(QStringLiteral(", "));
    }

    // --- the walk -------------------------------------------------------------------

    struct Step {
        // A share of the sum of weights, not a percentage.
        int weight;
        QString (BooksAgreeTest::*run)();
    };

    QString step() {
        // The order and weights are part of what a seed means: a new row or another weight changes
        // which step each draw leads to, so a seed noted earlier then replays a different walk.
        // The round trip through a backup is not listed, as the loop calls it on its own count.
        static const QList<Step> steps = {
            {14, &BooksAgreeTest::invoice},
            {9, &BooksAgreeTest::receipt},
            {3, &BooksAgreeTest::fullCreditNote},
            {3, &BooksAgreeTest::partialCreditNote},
            {2, &BooksAgreeTest::standaloneCreditNote},
            {9, &BooksAgreeTest::bill},
            {6, &BooksAgreeTest::billPayment},
            {2, &BooksAgreeTest::vendorAdvance},
            {3, &BooksAgreeTest::debitNote},
            {1, &BooksAgreeTest::deleteDebitNote},
            {2, &BooksAgreeTest::purchaseReturn},
            {7, &BooksAgreeTest::formPayment},
            {3, &BooksAgreeTest::namedPayment},
            {5, &BooksAgreeTest::journal},
            {4, &BooksAgreeTest::expense},
            {2, &BooksAgreeTest::cheque},
            {4, &BooksAgreeTest::deleteInvoice},
            {3, &BooksAgreeTest::restoreInvoice},
            {2, &BooksAgreeTest::deleteBill},
            {4, &BooksAgreeTest::goodsReceipt},
            {2, &BooksAgreeTest::adjustStock},
            {4, &BooksAgreeTest::tally},
            {2, &BooksAgreeTest::fixedAsset},
            {1, &BooksAgreeTest::boughtSoldOutBoughtAgain},
            {1, &BooksAgreeTest::returnedAtTheirPrice},
            {1, &BooksAgreeTest::laterChangesLeaveEarlierPeriods},
            {3, &BooksAgreeTest::editInvoice},
            {2, &BooksAgreeTest::sellPastStock},
            {2, &BooksAgreeTest::sameDayBillChanged},
            {2, &BooksAgreeTest::deleteSalesReturn},
        };
        int total = 0;
        for (const Step& s : steps) total += s.weight;
        // The weights add up to 108, and a draw from 0 to 107 is walked down the table. With 20,
        // the 14 of invoice come off, and the remaining 6 is below the 9 of receipt, so receipt
        // runs.
        int at = pick(total);
        for (const Step& s : steps) {
            if (at < s.weight)
                return (this->*s.run)();
            at -= s.weight;
        }
        // Not reached, since the draw is below the total, but the function needs a result on each
        // path.
        return {};
    }

    // The first invariant due after step `n` (0: all of them) that
    // fails, with its figures; empty when all agree.
    QString broken(int n) {
        // A new reader for each call, so failures noted in an earlier step do not count against
        // this one.
        Books books(m_server, m_token);
        Context c{books, m_model, m_today, m_server.dbPath(), m_businessId, &m_server, m_token};
        QList<Invariant> invariants = kInvariants;
        invariants += kGstMonthInvariants;
        invariants += kStockInvariants;
        for (const Invariant& inv : invariants) {
            // An invariant with every = 5 runs after steps 5, 10, 15 and so on. n = 0 skips this
            // test, which is how the check before the walk and the one after the last step take in
            // the whole table.
            if (n > 0 && n % inv.every != 0)
                continue;
            const QString wrong = inv.check(c);
            // Asked before `wrong`: if a read failed, the figures were compared with something
            // missing, and the failed request is the cause to report.
            if (!books.failures().isEmpty())
                return QStringLiteral("%1: %2").arg(QLatin1String(inv.name),
                                                    books.failures().first());
            if (!wrong.isEmpty())
                return QStringLiteral("%1: %2").arg(QLatin1String(inv.name), wrong);
        }
        return {};
    }

private slots:
    void initTestCase() {
        setUp();
        openWithANegativeMonth();
    }

    void booksAgreeAfterEveryStep() {
        // Text that is not a number gives seed 0 through toULongLong(), and likewise 0 steps
        // below; the walk then ends after the first full check.
        const quint64 seed = qEnvironmentVariableIsSet("VELTRONA_BOOKS_SEED")
                                 ? qEnvironmentVariable("VELTRONA_BOOKS_SEED").toULongLong()
                                 : kDefaultSeed;
        const int steps = qEnvironmentVariableIsSet("VELTRONA_BOOKS_STEPS")
                              ? qEnvironmentVariableIntValue("VELTRONA_BOOKS_STEPS")
                              : kDefaultSteps;
        // From here on the draws depend on the seed. Nothing before this line may draw, or the
        // opening state would no longer be the same for all seeds.
        m_rng.seed(seed);
        qInfo("books agree: seed %llu, %d steps (VELTRONA_BOOKS_SEED replays it)",
              static_cast<unsigned long long>(seed), steps);
        // A full check of the opening state, so that a fault from setUp or openWithANegativeMonth
        // is not blamed on the first step.
        const QString before = broken(0);
        QVERIFY2(before.isEmpty(),
                 qPrintable(QStringLiteral("seed %1, before any step: %2").arg(seed).arg(before)));
        for (int n = 1; n <= steps; ++n) {
            const QString what = n % kRestoreEvery == 0 ? restoreRoundTrip() : step();
            // A broken rule noted by the step goes before the invariants: the model may already be
            // out of line with the server, and their messages would be consequences. The last step
            // asks for the full table with 0, whatever its number.
            const QString wrong = m_failure.isEmpty() ? broken(n == steps ? 0 : n) : m_failure;
            // Returns at the first failure with the seed, the step's number and its description,
            // which is what is needed to replay the walk up to that point.
            QVERIFY2(
                wrong.isEmpty(),
                qPrintable(
                    QStringLiteral("seed %1, step %2 (%3): %4").arg(seed).arg(n).arg(what, wrong)));
        }
    }
};

QTEST_GUILESS_MAIN(BooksAgreeTest)

}  // namespace test_books_agree

#include "test_books_agree.moc"
