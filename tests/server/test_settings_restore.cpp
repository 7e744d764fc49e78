// /settings.php invoice settings, restore and settings import, through real
// HTTP: what a save keeps and refuses, who may call what, a restore that
// puts documents, balances, stock and running figures back as they were
// (in one request, or in pieces whatever the backup's size), and the audit
// log a restore leaves alone but for its own row.

#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "store/migrations.h"
#include "support/gzip.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_settings_restore {

namespace {

const QString kGetInvoice = QStringLiteral("/settings.php?action=get_invoice_settings");
const QString kSaveInvoice = QStringLiteral("/settings.php?action=save_invoice_settings");
const QString kBackup = QStringLiteral("/settings.php?action=backup");
const QString kRestore = QStringLiteral("/settings.php?action=restore");
const QString kExport = QStringLiteral("/settings.php?action=export_settings");
const QString kImport = QStringLiteral("/settings.php?action=import_settings");
const QString kGetGeneral = QStringLiteral("/settings.php?action=get_general_settings");
const QString kCreateInvoice = QStringLiteral("/sales.php?action=create_invoice");
// A restore in pieces takes these three in turn: uploads until the whole file is in, one start
// with its size, then the status asked again until the state is done or failed. kStatus ends in an
// open upload_id=, so the id is appended to it; kAuditLog gets its page and limit appended the
// same way.
const QString kUpload = QStringLiteral("/settings.php?action=restore_upload");
const QString kStart = QStringLiteral("/settings.php?action=restore_start");
const QString kStatus = QStringLiteral("/settings.php?action=restore_status&upload_id=");
const QString kAuditLog = QStringLiteral("/settings.php?action=audit_log");

// The smallest PNG file: signature and header chunk of a 1 × 1 image.
QByteArray tinyPng() {
    // The bytes serve twice: as a logo that must be stored unchanged, and as the valid head of one
    // that is too big.
    return QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
        "1f15c4890000000d49444154789c6360000002000100e221bc330000000049454e44ae426082");
}

QJsonObject settingsOf(const HttpResult& r) {
    // A reply without a settings object gives an empty one, whose values read as empty strings.
    // Nothing fails here; the caller's comparison with a non-empty text does.
    return r.json.value(QStringLiteral("settings")).toObject();
}

// Every key of a JSON value, at every depth.
void collectKeys(const QJsonValue& value, QStringList& keys) {
    // Goes down depth first and keeps duplicates: {"a": [{"b": 1}, {"b": 2}]} gives a, b, b. A
    // list adds no key of its own, and a plain value ends the descent.
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            keys << it.key();
            collectKeys(it.value(), keys);
        }
    } else if (value.isArray()) {
        for (const QJsonValue& v : value.toArray()) collectKeys(v, keys);
    }
}

}  // namespace

// The restore tests follow one path: make a shop, keep its backup and its picture, change the
// books, send the backup back, and compare a second picture with the first. The refusal tests
// alter the backup's JSON on the way and expect 422 and an unchanged picture. The tests share one
// server and one database file, and stay apart by making shops of their own. The helpers open that
// file directly for what they do not ask through HTTP.
class SettingsRestoreTest : public QObject {
    Q_OBJECT
private:
    TestServer m_server;
    // Numbers both the shop's name and the e-mail address, and never goes back, so no two shops of
    // a run share either.
    int m_users = 0;

    // The token is for HTTP calls and the id for direct SQL. customer and product stay 0 in a shop
    // from newShop; stockedShop fills them. An id of 0 marks a shop not made yet, which fullShop
    // relies on.
    struct Shop {
        QString token;
        qint64 id = 0;
        qint64 customer = 0;
        qint64 product = 0;
    };

    Shop newShop(const QString& role = QStringLiteral("owner")) {
        Shop shop;
        const QString name = QStringLiteral("Shop %1").arg(++m_users);
        shop.token = m_server.registerAndLogin(QStringLiteral("User"),
                                               QStringLiteral("r%1@example.in").arg(m_users),
                                               QStringLiteral("secret1"), name, role);
        // Looks the business up by its name in the server's own database file, which works because
        // the name is unique. A name that is not found would leave the id at 0.
        SqliteDb db;
        db.open(m_server.dbPath());
        shop.id = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"), {name})
                      .toLongLong();
        return shop;
    }

    // A shop with a customer and a product of 50 in stock.
    Shop stockedShop() {
        Shop shop = newShop();
        const HttpResult added =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{QStringLiteral("type"), QStringLiteral("customer")},
                           {QStringLiteral("name"), QStringLiteral("Asha Traders")}},
                          shop.token);
        // A refused request has no customer object, and the id then reads as 0 without a failure
        // here.
        shop.customer =
            added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
        SqliteDb db;
        db.open(m_server.dbPath());
        // The product is written by SQL and not through a form, so it gets just these figures: a
        // purchase price in paise and a stock of 50 times Money::kScale. The qint64 keeps that
        // multiplication in 64 bits.
        db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                                  "purchase_price_paise, stock_micro, track_stock) "
                                  "VALUES (?, 'Widget', '8471', 'Pcs', 5000, ?, 1)"),
                   {shop.id, qint64(50) * Money::kScale});
        // SQLite keeps the last row id per connection, so it has to be read from the db that did
        // the insert, before another insert on it.
        shop.product = db.lastInsertRowId();
        return shop;
    }

    // Makes one line of the shop's product at a fixed price and rate; callers vary the quantity
    // and the date. Returns the new invoice's id, or 0 when the server refuses, as the reply then
    // has no invoice object. restoreIntoClosedBooks depends on that 0.
    qint64 createInvoice(const Shop& shop, const char* qty, const char* date) {
        const QJsonObject item{{QStringLiteral("product_id"), QString::number(shop.product)},
                               {QStringLiteral("quantity"), QLatin1String(qty)},
                               {QStringLiteral("unit_used"), QStringLiteral("Pcs")},
                               {QStringLiteral("price"), QStringLiteral("100.0")},
                               {QStringLiteral("discount"), QStringLiteral("0.0")},
                               {QStringLiteral("gst_rate"), QStringLiteral("18.0")}};
        const QJsonObject body{{QStringLiteral("customer_id"), QString::number(shop.customer)},
                               {QStringLiteral("date"), QLatin1String(date)},
                               {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
                               {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
                               {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                               {QStringLiteral("items"), QJsonArray{item}}};
        const HttpResult r = m_server.post(kCreateInvoice, body, shop.token);
        // A refusal is logged and not made a failure, since a caller may expect one. A caller that
        // must have the invoice has to check the id.
        if (r.status != 200)
            qWarning("create_invoice: %s", r.body.constData());
        return r.json.value(QStringLiteral("invoice")).toObject().value("id").toInteger();
    }

    // What the business's books look like: its documents, balances, stock
    // and every running figure the triggers keep (rows of zeros left out).
    QString picture(qint64 businessId) {
        // The result is one line of text per table, so two pictures can be compared with a single
        // QCOMPARE and a difference shows as text. It is read from the file, past the server, so
        // it shows what is stored and not what a reply makes of it.
        SqliteDb db;
        db.open(m_server.dbPath());
        QStringList out;
        // deleted_at is among the columns, so a deleted invoice that should have come back shows
        // as a difference.
        const QList<QPair<QString, QString>> reads = {
            {QStringLiteral("invoices"),
             QStringLiteral("SELECT id, invoice_number, total_paise, paid_paise, cost_paise, "
                            "deleted_at FROM sales_invoices WHERE business_id = ? ORDER BY id")},
            {QStringLiteral("balances"),
             QStringLiteral("SELECT id, balance_paise FROM parties WHERE business_id = ? "
                            "ORDER BY id")},
            {QStringLiteral("stock"), QStringLiteral("SELECT id, stock_micro FROM products "
                                                     "WHERE business_id = ? ORDER BY id")},
        };
        QList<QPair<QString, QString>> all = reads;
        // These tables are read with SELECT *, so a column added to one of them enters the
        // comparison by itself. The query gives their rows no fixed order, which the sort below
        // makes up for.
        for (const char* derived :
             {"live_counts", "sales_month_totals", "book_day_figures", "stock_move_values",
              "stock_value_days", "sales_day_customers", "gst_month_figures", "hsn_month_figures",
              "payment_list_totals"}) {
            all.append(
                {QLatin1String(derived), QStringLiteral("SELECT * FROM %1 WHERE business_id = ?")
                                             .arg(QLatin1String(derived))});
        }
        for (const auto& [name, sql] : all) {
            QStringList rows;
            // A QVariantMap runs through its keys in sorted order, so equal rows give equal text
            // whatever the order of the columns in the query.
            for (const QVariantMap& row : db.query(sql, {businessId})) {
                QStringList cells;
                bool anyFigure = false;
                // An invoice keeps cost_paise, deleted_at, invoice_number, paid_paise and
                // total_paise; balances and stock come down to their figure alone. updated_at is
                // left out as well, since it depends on when a row was written. business_id is the
                // one name ending in _id that stays.
                for (auto it = row.begin(); it != row.end(); ++it) {
                    // Rows come back under new ids: what they name, not the number.
                    if (it.key() == QLatin1String("id") ||
                        it.key() == QLatin1String("updated_at") ||
                        (it.key().endsWith(QLatin1String("_id")) &&
                         it.key() != QLatin1String("business_id")))
                        continue;
                    cells << it.key() + QLatin1Char('=') + it.value().toString();
                    const QString& key = it.key();
                    // A column is taken for a figure by its name. A running table that gets a
                    // count under another name needs that name here, or its rows drop out of the
                    // picture whenever the known figures are 0.
                    const bool figure =
                        key.endsWith(QLatin1String("paise")) ||
                        key.endsWith(QLatin1String("micro")) || key == QLatin1String("invoices") ||
                        key == QLatin1String("sales_invoices") || key == QLatin1String("bills") ||
                        key == QLatin1String("lines");
                    // One figure other than 0 is enough to keep the row. A table that still holds
                    // a row counted down to zeros and one that never had the row therefore give
                    // the same picture.
                    if (figure)
                        anyFigure = anyFigure || it.value().toLongLong() != 0;
                }
                // Documents always count; a running figure only when not all zero.
                if (anyFigure || name == QLatin1String("invoices") ||
                    name == QLatin1String("balances") || name == QLatin1String("stock"))
                    rows << cells.join(QLatin1Char(' '));
            }
            // With the ids gone the order of reading means nothing, so the rows are ordered by
            // their text. Equal rows stay in as duplicates, so a document stored twice still
            // shows.
            rows.sort();
            out << name + QStringLiteral(": ") + rows.join(QStringLiteral(" | "));
        }
        return out.join(QLatin1Char('\n'));
    }

    // Sends `bytes` in pieces of `pieceBytes` (the second piece twice, as
    // when an answer is lost), then starts the restore; its id.
    QString sendInPieces(const Shop& shop, const QByteArray& bytes, bool gzip,
                         qsizetype pieceBytes) {
        // Empty until the first reply. That marks the first piece, which names the encoding and
        // opens the upload; the later ones carry the id the server gave instead.
        QString id;
        // n is the piece's number from 0. With pieces of 1048576 bytes, 2500000 bytes go out at
        // offsets 0, 1048576 and 2097152, the last piece with the 402848 bytes left, as mid stops
        // at the end.
        for (qsizetype offset = 0, n = 0; offset < bytes.size(); offset += pieceBytes, ++n) {
            QJsonObject body{
                {"offset", offset},
                {"data", QString::fromLatin1(bytes.mid(offset, pieceBytes).toBase64())}};
            if (id.isEmpty())
                body.insert("encoding", gzip ? "gzip" : "identity");
            else
                body.insert("upload_id", id);
            // The repeat has the same offset and id as the first sending, and the received count
            // below must come out the same both times: a server that appended the bytes again
            // would report a piece too many. An upload of one piece has no repeat.
            for (int times = n == 1 ? 2 : 1; times > 0; --times) {
                const HttpResult r = m_server.post(kUpload, body, shop.token);
                if (r.status != 200) {
                    qWarning("restore_upload: %s", r.body.constData());
                    return {};
                }
                id = r.json.value("upload_id").toString();
                // The expected count is the end of the piece just sent: 1048576, 2097152 and then
                // 2500000 in the example above, where min keeps the short last piece from being
                // counted as a whole one.
                if (r.json.value("received").toInteger() !=
                    std::min<qint64>(offset + pieceBytes, bytes.size()))
                    return {};
            }
        }
        // The size is that of the bytes as sent, so for gzip the packed size.
        // restoreInPiecesRefusesWhatDoesNotFit shows the other case, where a size beyond what was
        // received gets a 409.
        const HttpResult started =
            m_server.post(kStart, {{"upload_id", id}, {"size", bytes.size()}}, shop.token);
        if (started.status != 200)
            qWarning("restore_start: %s", started.body.constData());
        // An id means that the restore was accepted, not that it succeeded; that comes from
        // waitForEnd. An empty string stands for a failure at either step, upload or start.
        return started.status == 200 ? id : QString();
    }

    // The restore's last status, once it has ended (done or failed).
    QJsonObject waitForEnd(const Shop& shop, const QString& id) {
        QJsonObject status;
        // qWaitFor asks again and again, with events processed in between, until the state is
        // final or 120 seconds are over. Its result can be ignored: after a timeout the status
        // still holds the last reply, and the caller's comparison of the state fails.
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] {
                status = m_server.get(kStatus + id, shop.token).json;
                const QString state = status.value("state").toString();
                return state == QLatin1String("done") || state == QLatin1String("failed");
            },
            120000);
        return status;
    }

    // Every row of the business's audit log, newest first, read page after
    // page of `limit` as the client would; checks the pages against the total.
    QList<QJsonObject> auditRows(const Shop& shop, int limit = 500) {
        QList<QJsonObject> rows;
        qint64 total = -1;
        // The loop has no bound of its own: it ends at a page with fewer rows than the limit. When
        // the rows fill the last page exactly, one more is read, so 4 rows at a limit of 2 come as
        // pages of 2, 2 and 0.
        for (int page = 1;; ++page) {
            const HttpResult r = m_server.get(
                kAuditLog + QStringLiteral("&page=%1&limit=%2").arg(page).arg(limit), shop.token);
            // An error gives an empty list, the same as a total that does not match. Callers
            // therefore have to check the size before two equal logs mean anything.
            if (r.status != 200)
                return {};
            // The total is taken from the first page; -1 stands for not yet read, as 0 is a real
            // total.
            if (total < 0)
                total = r.json.value("total").toInteger();
            const QJsonArray data = r.json.value("data").toArray();
            for (const QJsonValue& row : data) rows << row.toObject();
            if (data.size() < limit)
                break;
        }
        if (rows.size() != total)
            qWarning("the log counts %lld events and its pages hold %lld", total,
                     qint64(rows.size()));
        // Row count and total have to agree before a caller sees any row. That is how the audit
        // tests check the stored count without naming it: a count of 235 over 4 rows gives an
        // empty list here.
        return rows.size() == total ? rows : QList<QJsonObject>();
    }

    // A shop with a row in every table whose columns the forms fill with a
    // date, a kind or a status, and its backup; made once.
    Shop m_full;
    // Filled once by fullShop and shared by the data rows of valuesNoFormOffersAreRefused, which
    // edit copies of it. It stays true to the shop because those restores are expected to be
    // refused.
    QJsonObject m_fullBackup;
    const Shop& fullShop() {
        // Building the shop takes many requests, so later calls reuse the first one. Whoever uses
        // the shop must leave it unchanged, or it no longer matches m_fullBackup.
        if (m_full.id != 0)
            return m_full;
        Shop s = stockedShop();
        // Sends one form and hands back the reply, from which the ids are read. A refused form is
        // logged and the build goes on; the gap shows later, when a test finds no row in the table
        // it wants to edit.
        const auto post = [&](const char* path, const QJsonObject& body) {
            const HttpResult r = m_server.post(QLatin1String(path), body, s.token);
            if (r.status != 200)
                qWarning("%s: %s", path, r.body.constData());
            return r.json;
        };
        const qint64 vendor = m_server.addParty(s.token, QStringLiteral("vendor"), "Kiran Mills");
        // Used for sales and purchases alike, so both kinds of line exist in the backup.
        const QJsonArray items{QJsonObject{{"product_id", QString::number(s.product)},
                                           {"quantity", "2"},
                                           {"price", "100"},
                                           {"gst_rate", "18"}}};
        // The fields shared by invoice, quotation and order. Each of those takes a copy and adds
        // its own date, so due_date, valid_until and delivery_date are filled in somewhere.
        const QJsonObject sale{
            {"customer_id", QString::number(s.customer)}, {"date", "2026-04-02"}, {"items", items}};
        QJsonObject invoice = sale;
        invoice.insert("due_date", "2026-05-02");
        invoice.insert("payment_mode", "Credit");
        const qint64 invoiceId = post("/sales.php?action=create_invoice", invoice)
                                     .value("invoice")
                                     .toObject()
                                     .value("id")
                                     .toInteger();
        // The payment names the invoice by id, so it has to come after it. It gives
        // invoice_payments the row whose date, mode and amount the tests replace.
        post("/sales.php?action=record_payment", {{"invoice_id", QString::number(invoiceId)},
                                                  {"amount", "50"},
                                                  {"mode", "Cash"},
                                                  {"payment_date", "2026-04-03"}});
        post("/sales.php?action=create_credit_note", {{"customer_id", QString::number(s.customer)},
                                                      {"date", "2026-04-04"},
                                                      {"amount", "25"}});
        QJsonObject quotation = sale;
        quotation.insert("valid_until", "2026-04-30");
        post("/sales.php?action=create_quotation", quotation);
        QJsonObject order = sale;
        order.insert("delivery_date", "2026-04-20");
        post("/sales.php?action=create_order", order);
        post("/sales.php?action=create_delivery_challan",
             {{"customer_id", QString::number(s.customer)}, {"date", "2026-04-05"}});
        // The purchase side mirrors the sale, with the vendor in the customer's place. A copy with
        // a delivery date added becomes the purchase order below.
        const QJsonObject bill{{"vendor_id", QString::number(vendor)},
                               {"date", "2026-04-02"},
                               {"due_date", "2026-05-02"},
                               {"payment_mode", "Credit"},
                               {"items", items}};
        const qint64 billId = post("/purchase.php?action=create_invoice", bill)
                                  .value("invoice")
                                  .toObject()
                                  .value("id")
                                  .toInteger();
        post("/purchase.php?action=record_payment", {{"invoice_id", billId},
                                                     {"amount", "5"},
                                                     {"mode", "Cash"},
                                                     {"payment_date", "2026-04-03"}});
        post("/purchase.php?action=create_debit_note",
             {{"vendor_id", QString::number(vendor)}, {"date", "2026-04-04"}, {"amount", "20"}});
        QJsonObject purchaseOrder = bill;
        purchaseOrder.insert("delivery_date", "2026-04-25");
        post("/purchase.php?action=create_purchase_order", purchaseOrder);
        post("/purchase.php?action=add_expense", {{"amount", "150"},
                                                  {"category", "Rent"},
                                                  {"payment_mode", "Cash"},
                                                  {"date", "2026-04-06"}});
        post("/accounting.php?action=add_payment", {{"type", "receipt"},
                                                    {"party_id", s.customer},
                                                    {"party_type", "customer"},
                                                    {"party_name", "Asha Traders"},
                                                    {"amount", 30},
                                                    {"payment_mode", "Cash"},
                                                    {"date", "2026-04-07"}});
        // Creates a chart account and returns its id, which the journal lines refer to; both
        // accounts must exist before the entry that names them.
        const auto account = [&](const char* name, const char* type) {
            return post("/accounting.php?action=create_account", {{"name", name}, {"type", type}})
                .value("id")
                .toInteger();
        };
        const qint64 rent = account("Shop Rent", "EXPENSE");
        const qint64 capital = account("Capital A", "EQUITY");
        // The entry balances, 500 on the debit side and 500 on the credit side, as double entry
        // requires.
        post("/accounting.php?action=create_journal_entry",
             {{"date", "2026-04-08"},
              {"narration", "Rent"},
              {"lines",
               QJsonArray{
                   QJsonObject{{"account_id", rent}, {"entry_type", "DEBIT"}, {"amount", 500}},
                   QJsonObject{
                       {"account_id", capital}, {"entry_type", "CREDIT"}, {"amount", 500}}}}});
        post("/inventory.php?action=adjust_stock",
             {{"product_id", s.product}, {"quantity", "1"}, {"type", "add"}});
        post("/business_tools.php?action=save_godown", {{"name", "Back room"}});
        // The transfer runs from the first godown in the list to the last, so the list has to hold
        // two for the ends to differ. It is read after the save, so that the new one is part of
        // it.
        const QJsonArray godowns =
            m_server.get(QStringLiteral("/business_tools.php?action=godowns"), s.token)
                .json.value("data")
                .toArray();
        post("/business_tools.php?action=transfer_stock",
             {{"product_id", s.product},
              {"from_godown_id", godowns.first().toObject().value("id")},
              {"to_godown_id", godowns.last().toObject().value("id")},
              {"quantity", "1"}});
        post("/cheques.php?action=add", {{"type", "received"},
                                         {"party_name", "Asha Traders"},
                                         {"party_id", s.customer},
                                         {"cheque_no", "100200"},
                                         {"amount", "300"},
                                         {"cheque_date", "2026-04-09"}});
        post("/business_plus.php?action=save_fixed_asset", {{"name", "Van"},
                                                            {"purchase_date", "2026-04-01"},
                                                            {"cost", "10000"},
                                                            {"paid_from", "Bank"},
                                                            {"depreciation_method", "WDV"},
                                                            {"depreciation_rate", 15}});
        // Starts from the invoice, with its due date and payment mode, and adds the schedule.
        // next_date and end_date are both columns of recurring_templates that the tests overwrite.
        QJsonObject recurring = invoice;
        recurring.insert("title", "Rent");
        recurring.insert("frequency", "monthly");
        recurring.insert("next_date", "2026-07-01");
        recurring.insert("end_date", "2027-03-31");
        post("/recurring.php?action=create", recurring);
        // Comes after the last form, or the rows made later would be missing from the file.
        m_fullBackup = m_server.get(kBackup, s.token).json.value("backup").toObject();
        // Set last: the id in m_full is what tells the next call that shop and backup are both
        // there.
        m_full = s;
        return m_full;
    }

    qint64 addExpense(const Shop& shop, const char* amount) {
        // Returns the status alone. The audit tests use the call for its log entry: three accepted
        // expenses are expected to leave three rows of entity type expense.
        return m_server
            .post(QStringLiteral("/purchase.php?action=add_expense"),
                  {{"amount", amount},
                   {"category", "Rent"},
                   {"description", "Shop"},
                   {"payment_mode", "Cash"},
                   {"date", "2024-06-02"}},
                  shop.token)
            .status;
    }

private slots:
    void invoiceSettingsDefaultsAndSave() {
        const Shop shop = stockedShop();
        // Read before anything is saved, so these are the values the server gives for a new
        // business.
        const QJsonObject defaults = settingsOf(m_server.get(kGetInvoice, shop.token));
        QCOMPARE(defaults.value(QStringLiteral("invoice_prefix")).toString(),
                 QStringLiteral("INV"));
        QCOMPARE(defaults.value(QStringLiteral("invoice_template")).toString(),
                 QStringLiteral("classic"));
        QCOMPARE(defaults.value(QStringLiteral("bank_name")).toString(), QString());

        // The outer blanks of the prefix and the IFSC have to go, and the IFSC has to come back in
        // capitals: sbin0001234 is read below as SBIN0001234. The template's mixed case must
        // survive, so the capitals belong to that field and are no general rule.
        const QJsonObject body{
            {QStringLiteral("invoice_prefix"), QStringLiteral(" GST- ")},
            {QStringLiteral("invoice_terms"), QString(300, QLatin1Char('t'))},
            {QStringLiteral("bank_ifsc"), QStringLiteral(" sbin0001234 ")},
            {QStringLiteral("invoice_template"), QStringLiteral("gstPro")},
            {QStringLiteral("logo_base64"), QString::fromLatin1(tinyPng().toBase64())}};
        const HttpResult saved = m_server.post(kSaveInvoice, body, shop.token);
        QCOMPARE(saved.status, 200);
        const QJsonObject s = settingsOf(m_server.get(kGetInvoice, shop.token));
        QCOMPARE(s.value(QStringLiteral("invoice_prefix")).toString(), QStringLiteral("GST-"));
        QCOMPARE(s.value(QStringLiteral("bank_ifsc")).toString(), QStringLiteral("SBIN0001234"));
        QCOMPARE(s.value(QStringLiteral("invoice_template")).toString(), QStringLiteral("gstPro"));
        // The body had no quotation_prefix, so this shows that a save leaves a field it was not
        // sent at its default.
        QCOMPARE(s.value(QStringLiteral("quotation_prefix")).toString(), QStringLiteral("QUO"));

        // The prefix numbers the next invoice; the logo became the business's.
        createInvoice(shop, "1", "2024-04-01");
        // Two effects are read from the database and not from a settings reply: the number given
        // to an invoice made after the save, and the stored image. The number is matched by its
        // start alone, so what follows the prefix is left open.
        SqliteDb db;
        db.open(m_server.dbPath());
        QVERIFY(db.scalar(QStringLiteral("SELECT invoice_number FROM sales_invoices "
                                         "WHERE business_id = ?"),
                          {shop.id})
                    .toString()
                    .startsWith(QStringLiteral("GST-")));
        // The logo went in as Base64 text and must be stored as the decoded bytes, equal to the
        // original byte for byte.
        QCOMPARE(db.scalar(QStringLiteral("SELECT data FROM business_images WHERE business_id = "
                                          "? AND kind = 'logo'"),
                           {shop.id})
                     .toByteArray(),
                 tinyPng());
    }

    void refusedSavesTakeNothing_data() {
        QTest::addColumn<QJsonObject>("body");
        // 2097152 zero bytes behind a valid PNG head: the type is right, so the size is what gets
        // it refused. The 2 MB are the decoded size; the Base64 text is about a third longer.
        const QString big =
            QString::fromLatin1((tinyPng() + QByteArray(2 * 1024 * 1024, '\0')).toBase64());
        QTest::newRow("2 MB logo") << QJsonObject{{QStringLiteral("logo_base64"), big}};
        QTest::newRow("text as logo")
            << QJsonObject{{QStringLiteral("logo_base64"),
                            QString::fromLatin1(QByteArray("hello, not an image").toBase64())}};
        // Starts with a real image signature, so the row shows that looking like an image is not
        // enough; the type has to be one the server takes.
        QTest::newRow("gif logo") << QJsonObject{
            {QStringLiteral("logo_base64"),
             QString::fromLatin1(QByteArray("GIF89a\1\0\1\0").toBase64())}};
        QTest::newRow("not base64")
            << QJsonObject{{QStringLiteral("logo_base64"), QStringLiteral("***")}};
        QTest::newRow("unknown template")
            << QJsonObject{{QStringLiteral("invoice_template"), QStringLiteral("Violet")}};
    }
    void refusedSavesTakeNothing() {
        QFETCH(QJsonObject, body);
        const Shop shop = newShop();
        // A good prefix goes along with the bad field. If the fields were saved one by one, NEW
        // could already be stored when the other is refused; the final INV shows that a refused
        // save takes none of them.
        body.insert(QStringLiteral("invoice_prefix"), QStringLiteral("NEW"));
        QCOMPARE(m_server.post(kSaveInvoice, body, shop.token).status, 422);
        QCOMPARE(settingsOf(m_server.get(kGetInvoice, shop.token))
                     .value(QStringLiteral("invoice_prefix"))
                     .toString(),
                 QStringLiteral("INV"));
    }

    void rolesOfTheActions() {
        const Shop owner = newShop();
        const QJsonObject backup =
            m_server.get(kBackup, owner.token).json.value(QStringLiteral("backup")).toObject();
        // The manager belongs to another shop than the backup. The 403 on the restore therefore
        // also shows that the role is checked first: an owner who sends a foreign backup gets 422,
        // as refusedRestoresChangeNothing expects.
        const Shop manager = newShop(QStringLiteral("manager"));
        QCOMPARE(m_server.get(kBackup, manager.token).status, 403);
        QCOMPARE(m_server.get(kExport, manager.token).status, 403);
        QCOMPARE(
            m_server.post(kRestore, {{QStringLiteral("backup"), backup}}, manager.token).status,
            403);
        QCOMPARE(m_server.post(kImport, {{QStringLiteral("config"), QJsonObject()}}, manager.token)
                     .status,
                 403);
        // The roles come in steps: a manager may save invoice settings but not back up, export,
        // restore or import, and staff may read the invoice settings but not save them.
        QCOMPARE(m_server
                     .post(kSaveInvoice, {{QStringLiteral("bank_name"), QStringLiteral("SBI")}},
                           manager.token)
                     .status,
                 200);
        const Shop staff = newShop(QStringLiteral("staff"));
        QCOMPARE(m_server.get(kGetInvoice, staff.token).status, 200);
        QCOMPARE(m_server
                     .post(kSaveInvoice, {{QStringLiteral("bank_name"), QStringLiteral("SBI")}},
                           staff.token)
                     .status,
                 403);
    }

    void restorePutsTheBooksBack() {
        const Shop shop = stockedShop();
        createInvoice(shop, "2", "2024-04-01");
        // The second invoice falls in another month than the first, so the month tables have two
        // sets of figures to bring back. Its id is kept for the deletion below, hence the check
        // that it was made.
        const qint64 doomed = createInvoice(shop, "3", "2024-05-10");
        QVERIFY(doomed > 0);
        QCOMPARE(m_server
                     .post(QStringLiteral("/settings.php?action=save_general_settings"),
                           {{QStringLiteral("upi_id"), QStringLiteral("old@upi")}}, shop.token)
                     .status,
                 200);
        // Taken straight before the backup with no write in between, so picture and file describe
        // the same books.
        const QString before = picture(shop.id);
        const HttpResult backup = m_server.get(kBackup, shop.token);
        QCOMPARE(backup.status, 200);
        const QJsonObject file = backup.json.value(QStringLiteral("backup")).toObject();

        // Nothing secret under any key.
        QStringList keys;
        // The keys of the whole file are searched, those of the table rows included, in upper or
        // lower case. A new column in the backup with password, hash or token in its name fails
        // here whatever it holds.
        collectKeys(file, keys);
        for (const QString& key : keys) {
            for (const char* word : {"password", "hash", "token"})
                QVERIFY2(!key.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(key));
        }

        // Then the books move on: a new invoice, one deleted, a setting changed.
        QVERIFY(createInvoice(shop, "5", "2024-06-01") > 0);
        // The restore has to undo three kinds of change: a row to remove, a row to bring back and
        // a value to reset. The new invoice is in June, a month the backup has no invoice for, so
        // the figures of that month must go as well.
        QCOMPARE(m_server
                     .request(QStringLiteral("DELETE"),
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(doomed),
                              {}, shop.token)
                     .status,
                 200);
        QCOMPARE(m_server
                     .post(QStringLiteral("/settings.php?action=save_general_settings"),
                           {{QStringLiteral("upi_id"), QStringLiteral("new@upi")}}, shop.token)
                     .status,
                 200);
        // Without this the last comparison would prove nothing: a picture blind to the changes
        // would be equal before and after the restore too.
        QVERIFY(picture(shop.id) != before);

        const HttpResult restored =
            m_server.post(kRestore, {{QStringLiteral("backup"), file}}, shop.token);
        QCOMPARE(restored.status, 200);
        QCOMPARE(restored.json.value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(picture(shop.id), before);
        // Every running figure is what the documents make, the journal too.
        QCOMPARE(test::runningFiguresDrift(m_server.dbPath(), shop.id), QStringList());
        // The picture has no settings in it, so the third change is checked by itself.
        QCOMPARE(settingsOf(m_server.get(kGetGeneral, shop.token))
                     .value(QStringLiteral("upi_id"))
                     .toString(),
                 QStringLiteral("old@upi"));
        // The token still works: users and sessions are never written.
        QCOMPARE(m_server.get(kGetInvoice, shop.token).status, 200);
    }

    // The books lock guards edits; a restore puts the closed periods back
    // too, and the lock stands as it was afterwards.
    void restoreIntoClosedBooks() {
        const Shop shop = stockedShop();
        QVERIFY(createInvoice(shop, "2", "2024-04-01") > 0);
        const QString before = picture(shop.id);
        const HttpResult backup = m_server.get(kBackup, shop.token);
        QCOMPARE(backup.status, 200);
        const QJsonObject file = backup.json.value(QStringLiteral("backup")).toObject();
        // Dated inside the period that is about to be closed and missing from the backup, so the
        // restore has to remove a document from closed books.
        QVERIFY(createInvoice(shop, "3", "2024-04-02") > 0);
        // The lock is set after the backup was taken, so the file cannot carry this date. Finding
        // 2024-12-31 afterwards shows that the restore did not put the lock back to its state at
        // the time of the backup.
        const QString lock = QStringLiteral("/business_tools.php?action=set_books_lock");
        QCOMPARE(m_server.post(lock, {{QStringLiteral("locked_until"), "2024-12-31"}}, shop.token)
                     .status,
                 200);

        const HttpResult restored =
            m_server.post(kRestore, {{QStringLiteral("backup"), file}}, shop.token);
        QCOMPARE(restored.status, 200);
        QCOMPARE(picture(shop.id), before);
        const HttpResult locked =
            m_server.get(QStringLiteral("/business_tools.php?action=books_lock"), shop.token);
        QCOMPARE(locked.json.value(QStringLiteral("locked_until")).toString(),
                 QStringLiteral("2024-12-31"));
        // ... and still refuses a new document in the closed period.
        QCOMPARE(createInvoice(shop, "1", "2024-04-03"), 0);
    }

    void refusedRestoresChangeNothing_data() {
        // change names the edit the test makes to the file. An empty message means that the status
        // and the unchanged books are checked, but not the wording.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("another business")
            << "business" << QStringLiteral("This backup belongs to another business.");
        QTest::newRow("other format") << "format"
                                      << QStringLiteral(
                                             "This file is not a Veltrona "
                                             "backup.");
        QTest::newRow("newer schema") << "schema" << QString();
        QTest::newRow("table not a list") << "table" << QString();
        QTest::newRow("row of another business") << "row" << QString();
        QTest::newRow("invoice naming another business's customer") << "customer" << QString();
        QTest::newRow("id of another business's row") << "clash" << QString();
    }
    void refusedRestoresChangeNothing() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        // Two shops of the same make, each with its own customer and one invoice, so the file of
        // one can be given ids that really exist in the other.
        const Shop shop = stockedShop();
        const Shop other = stockedShop();
        createInvoice(shop, "1", "2024-04-01");
        createInvoice(other, "1", "2024-04-01");
        // For the business row the other shop's file is sent with its contents unaltered. The
        // remaining rows start from the shop's own file and spoil one thing in it.
        QJsonObject file =
            m_server.get(kBackup, (change == QLatin1String("business") ? other : shop).token)
                .json.value(QStringLiteral("backup"))
                .toObject();
        // QJsonObject and QJsonArray are values, and what value() returns is a copy. An edited row
        // has to be put back into its list, the list into the tables and the tables into the file,
        // or the edit is lost.
        QJsonObject tables = file.value(QStringLiteral("tables")).toObject();
        if (change == QLatin1String("format"))
            file.insert(QStringLiteral("format"), QStringLiteral("other"));
        if (change == QLatin1String("schema"))
            file.insert(QStringLiteral("schema_version"), 100000);
        if (change == QLatin1String("table"))
            tables.insert(QStringLiteral("parties"), QStringLiteral("x"));
        // The file as a whole still belongs to the right business and one party inside it says
        // otherwise, so a check of the file's head is not enough to catch it.
        if (change == QLatin1String("row")) {
            QJsonArray parties = tables.value(QStringLiteral("parties")).toArray();
            QJsonObject party = parties.at(0).toObject();
            party.insert(QStringLiteral("business_id"), other.id);
            parties.replace(0, party);
            tables.insert(QStringLiteral("parties"), parties);
        }
        // Two ways to reach into the other shop through an invoice: naming its customer, or
        // bearing the id of its invoice, which a plain replace by id would overwrite.
        if (change == QLatin1String("customer") || change == QLatin1String("clash")) {
            QJsonArray invoices = tables.value(QStringLiteral("sales_invoices")).toArray();
            QJsonObject invoice = invoices.at(0).toObject();
            if (change == QLatin1String("customer")) {
                invoice.insert(QStringLiteral("customer_id"), other.customer);
            } else {
                // The other shop has a single invoice at this point, so the query needs no order
                // to find it.
                SqliteDb db;
                db.open(m_server.dbPath());
                invoice.insert(QStringLiteral("id"),
                               db.scalar(QStringLiteral("SELECT id FROM sales_invoices WHERE "
                                                        "business_id = ?"),
                                         {other.id})
                                   .toLongLong());
            }
            invoices.replace(0, invoice);
            tables.insert(QStringLiteral("sales_invoices"), invoices);
        }
        file.insert(QStringLiteral("tables"), tables);
        // The books move on after the backup. Were the file restored after all, this invoice would
        // vanish and the picture would change; without it a wrongly accepted restore could leave
        // the same picture.
        createInvoice(shop, "4", "2024-04-02");
        const QString before = picture(shop.id);
        // The other shop is watched too, since the customer and clash rows aim at its data.
        const QString otherBefore = picture(other.id);
        const HttpResult r =
            m_server.post(kRestore, {{QStringLiteral("backup"), file}}, shop.token);
        QCOMPARE(r.status, 422);
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        QCOMPARE(picture(shop.id), before);
        QCOMPARE(picture(other.id), otherBefore);
    }

    // A backup holds no value a form would refuse: a text beyond its
    // field's limit, a word where an amount goes, a list for a value. Each is
    // refused in words naming the table, the row and the column (a word in
    // an amount was once a 500, "CHECK constraint failed", from the ledger),
    // and changes nothing.
    void valuesNoFormTakesAreRefused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QJsonValue>("value");
        // The words after the column's name; the test builds the part in front of them from the
        // row's number, table and id.
        QTest::addColumn<QString>("message");
        // One character past the limit, 201 against 200, so a check that is off by one shows. The
        // limit depends on the table as well as the column: further down a unit's name is refused
        // at 21.
        QTest::newRow("a name one character too long")
            << "parties"
            << "name" << QJsonValue(QString(201, QLatin1Char('n')))
            << "holds 201 characters; it may hold at most 200.";
        QTest::newRow("a word for an amount")
            << "sales_invoices"
            << "paid_paise" << QJsonValue("abc") << "must be a whole number.";
        QTest::newRow("a fraction of a paisa")
            << "sales_invoice_items"
            << "price_micro" << QJsonValue(10.5) << "must be a whole number.";
        // 1e16 is a whole number and exact as a double, so it is not refused like the two rows
        // above but for its size.
        QTest::newRow("beyond the largest figure")
            << "sales_invoices"
            << "total_paise" << QJsonValue(1e16) << "is beyond what the books hold.";
        QTest::newRow("a list for a note")
            << "sales_invoices"
            << "notes" << QJsonValue(QJsonArray{"a"}) << "is a list, not a value.";
        QTest::newRow("a unit name beyond its form's")
            << "units"
            << "name" << QJsonValue(QString(21, QLatin1Char('u')))
            << "holds 21 characters; it may hold at most 20.";
    }
    void valuesNoFormTakesAreRefused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        const Shop shop = stockedShop();
        createInvoice(shop, "1", "2024-04-01");
        // units needs a row from this shop, since the test edits one from whichever table the data
        // row names.
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=units"),
                           {{"sub_action", "add"}, {"name", "Box"}, {"symbol", "bx"}}, shop.token)
                     .status,
                 200);
        QJsonObject file = m_server.get(kBackup, shop.token).json.value("backup").toObject();
        QJsonObject tables = file.value(QStringLiteral("tables")).toObject();
        QJsonArray rows = tables.value(table).toArray();
        QVERIFY2(!rows.isEmpty(), qPrintable(table));
        // The last row is the one edited, so the row number in the message equals the size of the
        // list, counted from 1. Where a table has several rows, a message that named the first
        // would not match.
        QJsonObject row = rows.last().toObject();
        row.insert(column, value);
        rows.replace(rows.size() - 1, row);
        tables.insert(table, rows);
        file.insert(QStringLiteral("tables"), tables);
        const QString before = picture(shop.id);
        const HttpResult r = m_server.post(kRestore, {{"backup", file}}, shop.token);
        QCOMPARE(r.status, 422);
        // For a single party with id 7 and a name of 201 letters, the text ends in: row 1 of
        // parties (id 7), name holds 201 characters; it may hold at most 200. The data row's words
        // are added after the last arg, so a percent sign in them would stay as it is.
        QCOMPARE(r.json.value("message").toString(),
                 QStringLiteral("The backup cannot be restored: row %1 of %2 (id %3), %4 ")
                         .arg(rows.size())
                         .arg(table)
                         .arg(row.value("id").toInteger())
                         .arg(column) +
                     message);
        QCOMPARE(picture(shop.id), before);
    }

    // A backup takes only what the forms take, column by column: a date
    // that is no date ("abc", 1e308) in any date column, a kind or status no
    // form offers, money paid "on Credit" or of nothing, nothing where a
    // line's price or rate must be. Each is refused in words naming the table,
    // the row and the column, and nothing is stored; each was once restored
    // (a date "abc" left the books disagreeing) or refused without its
    // column ("does not fit this business's data").
    void valuesNoFormOffersAreRefused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("why");  // the refusal's words after the column's name
        const QString date = QStringLiteral("must be a date (YYYY-MM-DD)");
        // The date columns, written as table and column. Some, such as expiry_date and
        // clearance_date, get no value from fullShop's forms; it is enough that the backup has the
        // column, since the test replaces whatever is there.
        const char* const dates[][2] = {
            {"sales_invoices", "date"},
            {"sales_invoices", "due_date"},
            {"invoice_payments", "date"},
            {"credit_notes", "date"},
            {"quotations", "date"},
            {"quotations", "valid_until"},
            {"sales_orders", "date"},
            {"sales_orders", "delivery_date"},
            {"delivery_challans", "date"},
            {"purchase_bills", "date"},
            {"purchase_bills", "due_date"},
            {"purchase_bill_items", "expiry_date"},
            {"vendor_payments", "date"},
            {"debit_notes", "date"},
            {"purchase_orders", "date"},
            {"purchase_orders", "delivery_date"},
            {"expenses", "date"},
            {"payments", "date"},
            {"journal_entries", "date"},
            {"stock_moves", "date"},
            {"stock_transfers", "date"},
            {"cheques", "cheque_date"},
            {"cheques", "clearance_date"},
            {"fixed_assets", "purchase_date"},
            {"fixed_assets", "disposed_date"},
            {"recurring_templates", "start_date"},
            {"recurring_templates", "next_date"},
            {"recurring_templates", "end_date"},
        };
        // Two rows for each of the 28 columns, 56 in all, with names like cheques.cheque_date abc.
        // 1e308 is a finite double and so a valid JSON number, which arrives as a number where a
        // text is due.
        for (const auto& [table, column] : dates) {
            for (const QJsonValue& value : {QJsonValue("abc"), QJsonValue(1e308)})
                QTest::addRow("%s.%s %s", table, column, value.isString() ? "abc" : "1e308")
                    << table << column << value << date;
        }
        QTest::newRow("a moment that is none") << "sales_invoices"
                                               << "created_at" << QJsonValue("abc")
                                               << "must be a date and time (YYYY-MM-DDTHH:MM:SSZ)";
        // Shaped somewhat like a date, but with 31 where the month goes and without a time, so it
        // fails the pattern on more than one count.
        QTest::newRow("an acknowledgement date the portal never writes")
            << "sales_invoices"
            << "ack_date" << QJsonValue("31-31-2026")
            << "must be a date and time as the GST portal writes it (yyyy-MM-dd HH:mm:ss)";
        // The start of the sentence. The server goes on with the kinds it takes, which are not
        // spelt out here; the test compares up to this point.
        const QString unknown = QStringLiteral("is \"unknown\", not one of ");
        const char* const kinds[][2] = {
            {"sales_invoices", "invoice_type"},
            {"parties", "type"},
            {"parties", "price_level"},
            {"vendor_payments", "kind"},
            {"payments", "direction"},
            {"purchase_orders", "status"},
            {"delivery_challans", "status"},
            {"journal_entries", "source"},
            {"journal_entries", "cash_activity"},
            {"journal_lines", "entry_type"},
            {"ledger_accounts", "account_type"},
            {"stock_moves", "kind"},
            {"cheques", "type"},
            {"cheques", "status"},
            {"fixed_assets", "paid_from"},
            {"fixed_assets", "depreciation_method"},
            {"recurring_templates", "frequency"},
        };
        for (const auto& [table, column] : kinds)
            QTest::addRow("%s.%s unknown", table, column)
                << table << column << QJsonValue("unknown") << unknown;
        // Credit is a good payment mode for an invoice, and fullShop's own invoice has it. A
        // payment is money that has moved, so the same word is refused there.
        QTest::newRow("a payment on credit")
            << "invoice_payments"
            << "mode" << QJsonValue("Credit") << "cannot be Credit: the money was received or paid";
        QTest::newRow("a chart head no posting knows")
            << "ledger_accounts"
            << "system_key" << QJsonValue("unknown") << unknown;
        const char* const amounts[][2] = {{"cheques", "amount_paise"},
                                          {"invoice_payments", "amount_paise"},
                                          {"vendor_payments", "amount_paise"},
                                          {"payments", "amount_paise"},
                                          {"expenses", "amount_paise"}};
        // Nothing and less than nothing are separate cases: a check for amounts below 0 would let
        // the 0 through.
        for (const auto& [table, column] : amounts) {
            for (const int paise : {0, -100})
                QTest::addRow("%s.%s %d", table, column, paise)
                    << table << column << QJsonValue(paise) << "must be more than 0";
        }
        // QJsonValue() is null and not undefined, which matters: inserting an undefined value
        // would take the key out of the object, and the row would lack the column instead of
        // having it empty.
        for (const char* column : {"price_micro", "gst_rate_micro", "quantity_micro"})
            QTest::addRow("a line's %s null", column)
                << "sales_invoice_items" << column << QJsonValue() << "must have a value";
    }
    void valuesNoFormOffersAreRefused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QJsonValue, value);
        QFETCH(QString, why);
        // Has to run before m_fullBackup is read on the next line, as the first call is what fills
        // it.
        const Shop& shop = fullShop();
        // A copy, cheap because Qt shares the data until it is changed. The edits below leave
        // m_fullBackup as it is for the next data row.
        QJsonObject file = m_fullBackup;
        QJsonObject tables = file.value(QStringLiteral("tables")).toObject();
        QJsonArray rows = tables.value(table).toArray();
        QVERIFY2(!rows.isEmpty(), qPrintable(table));
        QJsonObject row = rows.first().toObject();
        // insert would add a missing column without a word, and the refusal could then be about
        // something else. The check makes sure that the edit hits a column the backup has.
        QVERIFY2(row.contains(column), qPrintable(column));
        row.insert(column, value);
        rows.replace(0, row);
        tables.insert(table, rows);
        file.insert(QStringLiteral("tables"), tables);
        const QString before = picture(shop.id);
        const HttpResult r = m_server.post(kRestore, {{"backup", file}}, shop.token);
        QCOMPARE(r.status, 422);
        // The part up to the column's name follows from the edit: the first row is row 1, and its
        // id comes from the file.
        const QString named =
            QStringLiteral("The backup cannot be restored: row 1 of %1 (id %2), %3 ")
                .arg(table)
                .arg(row.value("id").toInteger())
                .arg(column);
        const QString message = r.json.value("message").toString();
        // Comparing the start alone lets the list of known kinds grow without a change here. The
        // server's message is printed when it does not fit.
        QVERIFY2(message.startsWith(named + why), qPrintable(message));
        QCOMPARE(picture(shop.id), before);
    }

    // A party name of 60 MB (a few hundred KB of gzip, well within what a
    // compressed upload may unpack to) is refused in words; the business
    // is as it was.
    void aSixtyMegabyteNameIsRefused() {
        const Shop shop = stockedShop();
        QJsonObject file = m_server.get(kBackup, shop.token).json.value("backup").toObject();
        QJsonObject tables = file.value(QStringLiteral("tables")).toObject();
        QJsonArray parties = tables.value(QStringLiteral("parties")).toArray();
        QJsonObject party = parties.first().toObject();
        // 16384 random letters, repeated 60 × 64 = 3840 times, make 62914560 characters. The
        // repeat lies within the 32 KB that deflate looks back, so the name packs to very little
        // although a single block does not.
        QByteArray block(16 * 1024, Qt::Uninitialized);
        for (char& c : block) c = char('a' + QRandomGenerator::global()->bounded(26));
        const QString name = QString::fromLatin1(block.repeated(60 * 64));
        party.insert(QStringLiteral("name"), name);
        parties.replace(0, party);
        tables.insert(QStringLiteral("parties"), parties);
        file.insert(QStringLiteral("tables"), tables);
        const QByteArray packed = test::gzipped(QJsonDocument(file).toJson(QJsonDocument::Compact));
        // Makes sure the file is small as sent, so that the refusal is about the unpacked name and
        // not about the size of the upload.
        QVERIFY(packed.size() < 2 * 1024 * 1024);
        const QString before = picture(shop.id);
        const QString id = sendInPieces(shop, packed, true, 1 << 20);
        // The upload and the start are accepted. The fault comes out when the restore reads the
        // file, so it is in the status and not in a reply with 422.
        QVERIFY(!id.isEmpty());
        const QJsonObject status = waitForEnd(shop, id);
        QCOMPARE(status.value("state").toString(), QStringLiteral("failed"));
        // 62914560 with its digits grouped the Indian way, three at the end and pairs before them:
        // 6,29,14,560.
        QCOMPARE(status.value("error").toString(),
                 QStringLiteral("The backup cannot be restored: row 1 of parties (id %1), name "
                                "holds 6,29,14,560 characters; it may hold at most 200.")
                     .arg(party.value("id").toInteger()));
        QCOMPARE(picture(shop.id), before);
    }

    // A backup beyond the request cap restores in pieces (as sent or gzip),
    // each piece an ordinary request, a piece sent twice taken once; the
    // business ends exactly as backed up.
    void aBackupOfAnySizeRestoresInPieces_data() {
        QTest::addColumn<bool>("gzip");
        QTest::newRow("as it is") << false;
        QTest::newRow("gzip") << true;
    }
    void aBackupOfAnySizeRestoresInPieces() {
        QFETCH(bool, gzip);
        const Shop shop = stockedShop();
        createInvoice(shop, "2", "2024-04-01");
        {
            // Parties with addresses as long as the form takes that do not
            // compress: 6 MB of them.
            SqliteDb db;
            db.open(m_server.dbPath());
            // One transaction around the 12000 inserts, so SQLite commits once and not 12000
            // times.
            db.transaction([&] {
                // 375 bytes make 500 Base64 characters, so the addresses alone come to 6000000.
                // Base64 carries 6 bits in a character of 8, so gzip can save about a quarter and
                // the packed file still needs several pieces of 1 MB, which brings the repeated
                // second piece into both data rows.
                for (int i = 0; i < 12000; ++i) {
                    QByteArray noise(375, Qt::Uninitialized);
                    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()),
                                                          noise.size() / 4);
                    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, "
                                              "address) VALUES (?, 'vendor', ?, ?)"),
                               {shop.id, QStringLiteral("Vendor %1").arg(i),
                                QString::fromLatin1(noise.toBase64())});
                }
            });
        }
        const QString before = picture(shop.id);
        const HttpResult backup = m_server.get(kBackup, shop.token);
        QCOMPARE(backup.status, 200);
        const QJsonObject file = backup.json.value(QStringLiteral("backup")).toObject();
        const QByteArray text = QJsonDocument(file).toJson(QJsonDocument::Indented);
        // Makes sure the test is still about a big file: with more than 6291456 bytes the plain
        // upload takes at least seven pieces.
        QVERIFY(text.size() > 6 * 1024 * 1024);

        // An invoice and a party that the backup does not know; both have to be gone at the end.
        // The check below proves that the picture has changed before the restore is asked to
        // change it back.
        createInvoice(shop, "5", "2024-06-01");
        m_server.addParty(shop.token, QStringLiteral("customer"), QStringLiteral("Later"));
        QVERIFY(picture(shop.id) != before);
        const QString id = sendInPieces(shop, gzip ? test::gzipped(text) : text, gzip, 1 << 20);
        QVERIFY(!id.isEmpty());
        const QJsonObject status = waitForEnd(shop, id);
        QCOMPARE(status.value("state").toString(), QStringLiteral("done"));
        // Both count the progress of the same restore, so at the end they have to meet. The rows
        // must come to more than the 12000 vendors alone.
        QCOMPARE(status.value("done"), status.value("total"));
        QVERIFY(status.value("rows").toInteger() > 12000);
        QCOMPARE(picture(shop.id), before);
        QCOMPARE(test::runningFiguresDrift(m_server.dbPath(), shop.id), QStringList());
        // Its file is gone from beside the database.
        QCOMPARE(QDir(m_server.dbPath() + QStringLiteral("-restore")).entryList(QDir::Files),
                 QStringList());
    }

    // Pieces out of turn, strangers and broken uploads are refused, and a
    // backup the server refuses leaves the business as it was, with the
    // reason in the status.
    void restoreInPiecesRefusesWhatDoesNotFit() {
        const Shop shop = stockedShop();
        const Shop stranger = stockedShop();
        createInvoice(shop, "1", "2024-04-01");
        const QByteArray text =
            QJsonDocument(m_server.get(kBackup, shop.token).json.value("backup").toObject())
                .toJson();
        // Sends one piece with a free choice of sender, id and offset, which sendInPieces does not
        // allow. Without an id it opens a new upload; it never names an encoding.
        const auto piece = [&](const Shop& who, const QString& id, qint64 offset,
                               const QByteArray& bytes) {
            QJsonObject body{{"offset", offset}, {"data", QString::fromLatin1(bytes.toBase64())}};
            if (!id.isEmpty())
                body.insert("upload_id", id);
            return m_server.post(kUpload, body, who.token);
        };
        // The upload stands at 100 bytes from here on. The refusals below are built around that
        // number, and since none of them adds to this upload it holds down to the last.
        const HttpResult first = piece(shop, {}, 0, text.left(100));
        QCOMPARE(first.status, 200);
        const QString id = first.json.value("upload_id").toString();
        // The unknown id below is 32 characters long as well, so it is refused for being unknown
        // and not for its length.
        QCOMPARE(id.size(), 32);

        // Holds a reply already received: the requests go out while the array is being filled,
        // from top to bottom, and the loop afterwards looks at the results.
        struct Refusal {
            const char* name;
            HttpResult result;
            int status;
        };
        // 150 is a gap because 100 is next. The stranger's piece has the right offset and a real
        // id, so the sender is what is wrong, and it gets the same 404 as an id that does not
        // exist. The early start names the full size with 100 bytes received: 409, like the gap.
        const Refusal refusals[] = {
            {"a gap", piece(shop, id, 150, text.mid(150, 10)), 409},
            {"a stranger's piece", piece(stranger, id, 100, text.mid(100)), 404},
            {"an unknown id", piece(shop, QStringLiteral("f").repeated(32), 100, text), 404},
            {"not Base64",
             m_server.post(kUpload, {{"upload_id", id}, {"offset", 100}, {"data", "***"}},
                           shop.token),
             422},
            {"a start before the end",
             m_server.post(kStart, {{"upload_id", id}, {"size", text.size()}}, shop.token), 409},
            {"a stranger's status", m_server.get(kStatus + id, stranger.token), 404},
            {"an unfinished gzip",
             m_server.post(kStart,
                           {{"upload_id",
                             [&] {
                                 // A separate upload with the first 200 bytes of a gzip stream.
                                 // The start gives 200 as the size, so the count is in order and
                                 // the broken stream is what gets the 422.
                                 const QByteArray zipped = test::gzipped(text);
                                 const HttpResult r = m_server.post(
                                     kUpload,
                                     {{"offset", 0},
                                      {"encoding", "gzip"},
                                      {"data", QString::fromLatin1(zipped.left(200).toBase64())}},
                                     shop.token);
                                 return r.json.value("upload_id").toString();
                             }()},
                            {"size", 200}},
                           shop.token),
             422},
        };
        // The name goes into the message because one line checks the whole array; without it a
        // failure would not say which case it was.
        for (const Refusal& r : refusals) {
            QVERIFY2(r.result.status == r.status,
                     qPrintable(QStringLiteral("%1: %2").arg(r.name).arg(r.result.status)));
            QCOMPARE(r.result.json.value("success"), QJsonValue(false));
        }

        // A backup of another business, sent whole: the restore fails and
        // says why; nothing changed.
        const QString before = picture(shop.id);
        // The stranger's file is whole and is sent by the shop's own user, so upload and start go
        // through. The sentence that refuses such a file in a single request arrives here as the
        // error in the status.
        const QByteArray foreign =
            QJsonDocument(m_server.get(kBackup, stranger.token).json.value("backup").toObject())
                .toJson();
        const QString refusedId = sendInPieces(shop, foreign, false, 1 << 20);
        QVERIFY(!refusedId.isEmpty());
        const QJsonObject status = waitForEnd(shop, refusedId);
        QCOMPARE(status.value("state").toString(), QStringLiteral("failed"));
        QCOMPARE(status.value("error").toString(),
                 QStringLiteral("This backup belongs to another business."));
        QCOMPARE(picture(shop.id), before);
    }

    // The log a restore finds stays whole: every event before it, the ones
    // made after the backup among them, plus one row for the restore saying
    // what came back and who did it.
    void aRestoreAddsOneAuditRowAndRemovesNone() {
        const Shop shop = stockedShop();
        createInvoice(shop, "2", "2024-04-01");
        const QJsonObject file = m_server.get(kBackup, shop.token).json.value("backup").toObject();
        // Made after the backup: the restore takes them out of the books, which makes their log
        // entries the ones at risk.
        for (const char* amount : {"100", "200", "300"}) QCOMPARE(addExpense(shop, amount), 200);
        const QList<QJsonObject> before = auditRows(shop);
        // auditRows gives an empty list on an error, so this makes sure there is a real log to
        // compare before the restore runs.
        QVERIFY(before.size() >= 5);

        QCOMPARE(m_server.post(kRestore, {{"backup", file}}, shop.token).status, 200);
        const QList<QJsonObject> after = auditRows(shop);
        QCOMPARE(after.size(), before.size() + 1);
        // The log is newest first, so the restore's own row is at the front and the rest has to
        // equal the old log, value by value.
        QCOMPARE(after.mid(1), before);
        const QJsonObject restored = after.first();
        QCOMPARE(restored.value("action_type").toString(), QStringLiteral("restore"));
        QCOMPARE(restored.value("user_name").toString(), QStringLiteral("User"));
        // The counts are those of the file: the one invoice made above, and the customer and
        // product of stockedShop.
        QVERIFY2(restored.value("description")
                     .toString()
                     .contains(QStringLiteral("restored: 1 invoice, 1 party, 1 product")),
                 qPrintable(restored.value("description").toString()));
        // The three expenses are gone from the books, not from the log.
        int expenses = 0;
        for (const QJsonObject& row : after)
            expenses += row.value("entity_type").toString() == QLatin1String("expense") ? 1 : 0;
        QCOMPARE(expenses, 3);
    }

    // A backup whose log was edited ("FORGED" rows, a count of 235) changes
    // no live row: the restore never reads the file's log, and the log's
    // count is the number of rows its pages hold, at any page size.
    void aForgedLogInABackupChangesNoLiveRow() {
        const Shop shop = stockedShop();
        createInvoice(shop, "1", "2024-04-01");
        QCOMPARE(addExpense(shop, "100"), 200);
        QJsonObject file = m_server.get(kBackup, shop.token).json.value("backup").toObject();
        QJsonObject tables = file.value("tables").toObject();
        QJsonArray log = tables.value("audit_log").toArray();
        QVERIFY(!log.isEmpty());
        // Marks the text of the log rows in the file, so a single one that reached the live log
        // would be seen.
        for (qsizetype i = 0; i < log.size(); ++i) {
            QJsonObject row = log.at(i).toObject();
            row.insert("description", QStringLiteral("FORGED %1").arg(i));
            log.replace(i, row);
        }
        // A further row under an id of its own, numbered 235 to agree with the count set below, so
        // the altered file offers rows to add as well as rows to change.
        QJsonObject extra = log.first().toObject();
        extra.insert("id", 999999);
        extra.insert("seq", 235);
        log.append(extra);
        tables.insert("audit_log", log);
        tables.insert("audit_log_counts",
                      QJsonArray{QJsonObject{{"business_id", shop.id}, {"events", 235}}});
        file.insert("tables", tables);
        const QList<QJsonObject> before = auditRows(shop);

        QCOMPARE(m_server.post(kRestore, {{"backup", file}}, shop.token).status, 200);
        // A limit of 1 gives each row a page to itself, while 200 leaves room for the whole log on
        // one. A wrong count or a gap in the numbering could show at one size and not at another.
        for (const int limit : {1, 2, 200}) {
            const QList<QJsonObject> rows = auditRows(shop, limit);
            QCOMPARE(rows.size(), before.size() + 1);
            QCOMPARE(rows.mid(1), before);
            for (const QJsonObject& row : rows)
                QVERIFY(!row.value("description").toString().contains(QLatin1String("FORGED")));
        }
        // Nor can any other write: the log only grows.
        SqliteDb db;
        db.open(m_server.dbPath());
        // These run on a direct connection, past the server, so no HTTP handler can be what
        // refuses them. They cover both tables, the rows and the count, for change and for
        // removal.
        for (const char* sql : {"UPDATE audit_log SET description = 'FORGED' WHERE business_id = ?",
                                "DELETE FROM audit_log WHERE business_id = ?",
                                "UPDATE audit_log_counts SET events = 1 WHERE business_id = ?",
                                "DELETE FROM audit_log_counts WHERE business_id = ?"})
            QVERIFY_THROWS_EXCEPTION(SqliteError, db.execute(QLatin1String(sql), {shop.id}));
        QCOMPARE(auditRows(shop).size(), before.size() + 1);
    }

    // A log an older restore left numbered with gaps and a count of 235 is
    // numbered afresh by the upgrade: its count is its rows, page by page.
    void anUpgradeMendsALogAnOlderRestoreLeftOut() {
        const Shop shop = stockedShop();
        QCOMPARE(addExpense(shop, "100"), 200);
        const QList<QJsonObject> before = auditRows(shop);
        QVERIFY(!before.isEmpty());
        // The server is stopped before its file is changed from outside, and started again on the
        // result.
        m_server.stop();
        {
            // The block ends this connection's life before the server starts. In the last
            // statement the version is counted from 1 while the list from all() is indexed from 0,
            // hence the 1 taken off.
            SqliteDb db;
            db.open(m_server.dbPath());
            // 700 and 701 are far beyond the numbers a log this short would reach, which leaves
            // the gap. With the count set to 235 below, neither the numbers nor the count fits the
            // rows.
            for (const int seq : {700, 701})
                db.execute(QStringLiteral("INSERT INTO audit_log (business_id, action_type, "
                                          "entity_type, description, created_at, seq) VALUES "
                                          "(?, 'update', 'product', 'Old', "
                                          "'2026-01-01T00:00:00Z', ?)"),
                           {shop.id, seq});
            db.execute(QStringLiteral("UPDATE audit_log_counts SET events = 235 WHERE "
                                      "business_id = ?"),
                       {shop.id});
            // The upgrade's step, as a server of that version runs it (the
            // steps after it change the schema and run once).
            db.exec(QString::fromUtf8(
                srv::Migrations::all()
                    [size_t(srv::Migrations::versionWith("audit log numbered afresh") - 1)]
                        .sql));
        }
        m_server.start();
        for (const int limit : {1, 3, 200}) {
            // auditRows returns nothing unless the total equals the rows on the pages, so a size
            // of two more than before also proves that the 235 is gone. The two added rows come
            // first, and the older ones must be unchanged behind them.
            const QList<QJsonObject> rows = auditRows(shop, limit);
            QCOMPARE(rows.size(), before.size() + 2);
            QCOMPARE(rows.mid(2), before);
        }
    }

    void importTakesKnownKeysOnly() {
        const Shop shop = newShop();
        // Saved first so that the export has a value to show: the default for bank_name is empty,
        // which a missing key would also read as.
        QCOMPARE(m_server
                     .post(kSaveInvoice, {{QStringLiteral("bank_name"), QStringLiteral("HDFC")}},
                           shop.token)
                     .status,
                 200);
        QJsonObject config =
            m_server.get(kExport, shop.token).json.value(QStringLiteral("config")).toObject();
        // An export carries the invoice settings and imports as it is.
        QCOMPARE(config.value(QStringLiteral("bank_name")).toString(), QStringLiteral("HDFC"));
        // upi_id is read back through the general settings, while bank_name was saved with the
        // invoice settings: one config carries both kinds.
        config.insert(QStringLiteral("upi_id"), QStringLiteral("shop@upi"));
        QCOMPARE(m_server.post(kImport, {{QStringLiteral("config"), config}}, shop.token).status,
                 200);
        QCOMPARE(settingsOf(m_server.get(kGetGeneral, shop.token))
                     .value(QStringLiteral("upi_id"))
                     .toString(),
                 QStringLiteral("shop@upi"));

        // A known key with a new value goes along with the unknown one. upi_id is still shop@upi
        // at the end, so the import is refused as a whole and not key by key.
        config.insert(QStringLiteral("upi_id"), QStringLiteral("other@upi"));
        config.insert(QStringLiteral("colour"), QStringLiteral("blue"));
        const HttpResult refused =
            m_server.post(kImport, {{QStringLiteral("config"), config}}, shop.token);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Unknown setting: colour"));
        QCOMPARE(settingsOf(m_server.get(kGetGeneral, shop.token))
                     .value(QStringLiteral("upi_id"))
                     .toString(),
                 QStringLiteral("shop@upi"));
    }
};

QTEST_GUILESS_MAIN(SettingsRestoreTest)

}  // namespace test_settings_restore

#include "test_settings_restore.moc"
