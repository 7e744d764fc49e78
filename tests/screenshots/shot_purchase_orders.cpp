// Draws the purchase order list of a seeded business at 1366 × 768, the order
// form sheet with two lines, and the detail sheet of an order that was partly
// received (a linked bill with something due), and saves each as a PNG into
// the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_purchase_orders /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "features/purchase/purchase_order_detail.h"
#include "features/purchase/purchase_order_form.h"
#include "features/purchase/purchase_orders_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Leaves seven orders behind, the last of them partly received. No id is returned, so shotPage
// finds that order by its place in the list, which depends on the dates given here.
void seed(test::TestServer& server, const QString& token) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    QList<qint64> products;
    const auto product = [&](const char* name, int paise, int gst) {
        // The sale price is simply twice the purchase price. GST is stored multiplied by
        // Money::kScale, with a cast so that the multiplication is done in 64 bits.
        db.execute(
            QStringLiteral("INSERT INTO products (business_id, name, unit, "
                           "purchase_price_paise, sale_price_paise, gst_rate_micro) "
                           "VALUES (?, ?, 'Pcs', ?, ?, ?)"),
            {business, QString::fromUtf8(name), paise, paise * 2, qint64(gst) * Money::kScale});
        products << db.lastInsertRowId();
    };
    // 899900 paise is ₹8,999.00 and 245000 is ₹2,450.00, the same prices the orders below send as
    // text. The order matters: index 0 of products is the almirah and index 1 the chair.
    product("Steel Almirah", 899900, 18);
    product("Office Chair", 245000, 12);
    QList<qint64> vendors;
    for (const char* name :
         {"Godrej Interio Distributors", "Pune Office Supplies", "Shree Ganesh Traders"}) {
        const test::HttpResult r =
            server.post(QStringLiteral("/parties.php?action=add"),
                        {{"type", "vendor"}, {"name", QString::fromUtf8(name)}}, token);
        // Kept in the order of creation, because the orders pick their vendor by index.
        vendors << r.json.value(QStringLiteral("vendor")).toObject().value("id").toInteger();
    }
    for (int i = 0; i < 7; ++i) {
        // Even i orders almirahs and odd i chairs, so id, description, price and rate all have to
        // switch on the same i % 2. Quantities rise from 2.0 for the first order to 8.0 for the
        // last.
        const QJsonArray items{
            QJsonObject{{"product_id", QString::number(products[i % 2])},
                        {"description", i % 2 ? "Office Chair" : "Steel Almirah"},
                        {"quantity", QString::number(2 + i) + ".0"},
                        {"price", i % 2 ? "2450.0" : "8999.0"},
                        {"gst_rate", i % 2 ? "12.0" : "18.0"}}};
        // Each further order is dated one day earlier, so the order with the highest id has the
        // earliest date.
        const QDate day = QDate::currentDate().addDays(-i);
        // The delivery date is seven days after the order date, except for i = 0, 3 and 6, which
        // are sent without one.
        server.post(QStringLiteral("/purchase.php?action=create_purchase_order"),
                    {{"vendor_id", QString::number(vendors[i % 3])},
                     {"date", day.toString(Qt::ISODate)},
                     {"delivery_date", i % 3 ? day.addDays(7).toString(Qt::ISODate) : QString()},
                     {"notes", i == 0 ? "Deliver to the Kothrud godown, before noon." : ""},
                     {"items", items}},
                    token);
    }
    // The newest order partly received, with a bill still due.
    const qint64 order =
        db.scalar(QStringLiteral("SELECT MAX(id) FROM purchase_orders")).toLongLong();
    // An order was created with a single line, so the smallest item id is that line. Goods are
    // received against the line's id, not the product's.
    const qint64 line = db.scalar(QStringLiteral("SELECT MIN(id) FROM purchase_order_items "
                                                 "WHERE order_id = ?"),
                                  {order})
                            .toLongLong();
    // The last order created is i = 6, for 8 almirahs, and receiving 1 leaves 7 open. That one
    // costs 8999.00 plus 18 percent GST of 1619.82, together 10618.82, so 5000 paid leaves part of
    // the bill due.
    server.post(QStringLiteral("/purchase.php?action=receive_goods"),
                {{"order_id", order},
                 {"date", QDate::currentDate().toString(Qt::ISODate)},
                 {"vendor_invoice", "GI-2231"},
                 {"payment_mode", "Cash"},
                 {"payment_date", QDate::currentDate().toString(Qt::ISODate)},
                 {"notes", ""},
                 {"amount_paid", 5000},
                 {"items", QJsonArray{QJsonObject{{"order_item_id", line}, {"quantity", 1}}}}},
                token);
}

}  // namespace

// One screen stays open for the whole run, and the form and detail sheets are opened from it in
// turn. The first sheet must be closed before the second is opened, and a failed save is counted
// without ending the run.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_purchase_orders", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Anil Kulkarni"), QStringLiteral("anil@example.in"),
                     QStringLiteral("Kulkarni Furniture House"));
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    QStackedWidget stack;
    Navigator nav(&stack);
    auto* screen = new PurchaseOrdersScreen;
    nav.setRootPage(screen, {QStringLiteral("/purchase-orders"), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    // The list alone is not enough: the order form opened next picks a vendor from its box, so the
    // vendors must be loaded as well.
    waitFor([&] {
        return screen->view() == PurchaseOrdersScreen::View::List && !screen->vendors().isEmpty();
    });
    settle(200);
    if (!shots::save(&stack, out, QStringLiteral("purchase_order_list.png")))
        ++failures;

    // The returned object is kept while the sheet is open and not waited for, since the code below
    // has to fill in and close the form itself. The form is reached through openForm() as soon as
    // that is not null.
    auto forming = screen->showOrderForm();
    waitFor([&] { return screen->openForm() != nullptr; });
    if (PurchaseOrderForm* form = screen->openForm()) {
        // The picture is taken of the window around the form, so the frame of the sheet is
        // included.
        QWidget* sheet = form->window();
        form->vendorBox()->setCurrentIndex(1);
        // Row 0 is there from the start, but row 1 exists only after addItem(), so the second pick
        // has to follow it.
        form->pickProduct(0, screen->products().at(0));
        form->addItem();
        form->pickProduct(1, screen->products().at(1));
        // Written straight into the line's data, which sends no signal. Picking the same product
        // again afterwards makes the form go through row 1 once more with the 4 in place.
        form->lines()[1].qtyText = QStringLiteral("4");
        form->pickProduct(1, screen->products().at(1));
        settle(200);
        if (!shots::save(sheet, out, QStringLiteral("purchase_order_form.png")))
            ++failures;
        // Only the width changes. The same filled form is drawn a second time, now narrow enough
        // for cards, so this comes after the wide picture.
        sheet->resize(700, sheet->height());
        settle(200);
        if (!shots::save(sheet, out, QStringLiteral("purchase_order_form_cards.png")))
            ++failures;
        // Closes the sheet without saving, so no eighth order is added and the row opened below
        // stays the right one.
        qobject_cast<QDialog*>(sheet)->reject();
    }
    settle(100);

    // That order was created last but dated six days ago, the earliest of the seven, so it stands
    // at the bottom of a list running from the newest date down. Changing the dates in seed() or
    // the sorting would open a different order.
    screen->openRow(screen->model()->rowCount() - 1);  // the partly received one
    // The sheet may not exist yet when the first check runs, so the pointer is tested before its
    // state is read.
    waitFor([&] {
        return screen->openDetail() &&
               screen->openDetail()->state() == PurchaseOrderDetailSheet::State::Loaded;
    });
    settle(200);
    if (PurchaseOrderDetailSheet* sheet = screen->openDetail()) {
        if (!shots::save(sheet, out, QStringLiteral("purchase_order_detail.png")))
            ++failures;
        // Closes the sheet while the screen it was opened from is still alive.
        sheet->reject();
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
