// The godowns screen, the batch expiry report and the serial picker,
// offscreen against a running veltrona-server: what a person does and sees.

#include "base/server_config.h"
#include "core/models/stock_places.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "features/business/expiry_report_screen.h"
#include "features/business/godown_dialogs.h"
#include "features/business/godowns_screen.h"
#include "features/business_plus/serial_numbers_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "ui_base/app_stores.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/report_table.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace test_stock_places_screens {

namespace {

// signIn uses it twice, to register over HTTP and to log in through AuthService, so both must take
// the same text.
const QString kPassword = QStringLiteral("secret pass 1");
// Noon UTC on 15 June 2026.
constexpr qint64 kNow = 1781524800;

// Polls the top-level widgets for a visible one with this object name. If the name fits but the
// type is not T, the cast gives null and the wait goes on, so the caller gets null in the end and
// must check for it.
template <typename T = QDialog>
T* openDialog(const QString& objectName) {
    T* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == objectName && w->isVisible())
                found = qobject_cast<T*>(w);
        return found != nullptr;
    });
    return found;
}

// The texts a person reads in a report table: its shown columns, row by row.
QList<QStringList> shownCells(ReportTable* report) {
    // No model, or the empty text showing, gives an empty list, so callers check the size before
    // they index into it.
    QList<QStringList> rows;
    const QAbstractItemModel* model = report->view()->model();
    if (!model || report->showsEmptyText())
        return rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        // Hidden columns are left out, so an index into a returned row counts the shown columns
        // and can differ from the model's column number.
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            if (!report->view()->isColumnHidden(c))
                row << model->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

}  // namespace

// The tests share one server, one AuthService and one ProductsProvider, and each signs in to a
// shop of its own. Data is set up over HTTP with m_token, then a screen is opened on the shared
// stores and driven through its widgets.
class StockPlacesScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Declared after the server and the environment, so it is destroyed before them and the stores
    // never outlive what they talk to.
    std::unique_ptr<AppStores> m_stores;
    AuthService* m_auth = nullptr;
    ProductsProvider* m_products = nullptr;
    // Belongs to the shop of the latest signIn; addProduct and the direct posts write to that
    // shop, so signIn has to come first.
    QString m_token;

    // Logs in twice: registerAndLogin yields the token for direct requests, and AuthService gives
    // the screens their session. A value from login is the refusal text, an empty optional means
    // success. The products are reloaded because the provider is shared with the other tests.
    void signIn(const QString& tag) {
        const QString email = tag + QStringLiteral("@example.in");
        m_token = m_server->registerAndLogin(tag, email, kPassword, tag + " Traders");
        const std::optional<QString> refused = test::run(m_auth->login(email, kPassword));
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        test::run(m_products->loadAll(false));
    }

    // Finds the new id with a second request that searches the first 50 products by name, and
    // returns 0 when the name is not among them.
    qint64 addProduct(const QJsonObject& body) {
        const auto r = m_server->post("/inventory.php?action=add", body, m_token);
        // QCOMPARE leaves its function with a bare return, which does not compile in one that
        // returns a value; hence the void lambda. A failure is recorded, but addProduct still goes
        // on to the lookup.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        const auto list = m_server->get("/inventory.php?action=products&page=1&limit=50", m_token);
        for (const QJsonValue& v : list.json.value("data").toArray())
            if (v.toObject().value("name").toString() == body.value("name").toString())
                return v.toObject().value("id").toInteger();
        return 0;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        // Stops the server's clock at kNow, so the day counts in the expiry test stay the same
        // whenever it is run.
        m_server = std::make_unique<test::TestServer>([](srv::ServerConfig& c) {
            c.clock = [] {
                return kNow;
            };
        });
        // The client needs the server's address before the stores exist, so this comes ahead of
        // creating them.
        m_env->connectClient(m_server->baseUrl());
        m_stores = std::make_unique<AppStores>();
        m_auth = m_stores->add(new AuthService);
        m_products = m_stores->add(new ProductsProvider);
    }

    void transfersAreCheckedAndRefusalsShown() {
        signIn(QStringLiteral("godowns-ui"));
        const qint64 rice = addProduct({{"name", "Rice"}, {"opening_stock", "12"}});
        // signIn loaded the products before Rice was added; without a second load
        // products().first() below would have nothing to return.
        test::run(m_products->loadAll(false));
        GodownsScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(test::waitUntil([&] { return !screen.isLoading(); }));
        // The shop has one godown without any being created, and the opening stock of 12 lies in
        // it.
        QCOMPARE(screen.godowns().size(), 1);
        const auto subtitles = screen.godownList()->findChildren<QLabel*>("godownSubtitle");
        QCOMPARE(subtitles.size(), 1);
        QCOMPARE(subtitles.first()->text(),
                 QStringLiteral("Main — sales & purchases post here • Qty: 12.0"));

        // No item chosen: nothing is sent.
        screen.transfer();
        auto* dialog = openDialog<TransferDialog>(QStringLiteral("transferDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->fromBox()->currentText(), QStringLiteral("Main Godown"));
        dialog->findChild<QPushButton*>("transferButton")->click();
        QVERIFY(test::waitUntil([&] {
            return MessageBar::currentText(&screen) ==
                   QStringLiteral("Choose the item and both godowns.");
        }));

        // From a godown to itself: the server's refusal shows.
        screen.transfer();
        dialog = openDialog<TransferDialog>(QStringLiteral("transferDialog"));
        QVERIFY(dialog);
        QVERIFY(!dialog->chosenItem());  // a new dialog starts without an item
        // Rice is the shop's one product, so first() is enough to find it.
        dialog->chooseItem(m_products->products().first());
        QCOMPARE(dialog->unitLabel()->text(), QStringLiteral("Pcs"));
        // Index 0 is the main godown, which the source box shows too, so both ends of the transfer
        // are the same.
        dialog->toBox()->setCurrentIndex(0);
        dialog->quantityField()->setText(QStringLiteral("2"));
        dialog->findChild<QPushButton*>("transferButton")->click();
        QVERIFY(test::waitUntil([&] {
            return MessageBar::currentText(&screen) ==
                   QStringLiteral("Choose two different godowns.");
        }));
        // Asks the server itself: the refused transfer must not have been recorded.
        QVERIFY(m_server->get("/business_tools.php?action=transfers", m_token)
                    .json.value("data")
                    .toArray()
                    .isEmpty());
        Q_UNUSED(rice);

        // A second godown, then 5 moved into it: the stock table splits.
        QCOMPARE(
            m_server->post("/business_tools.php?action=save_godown", {{"name", "Back"}}, m_token)
                .status,
            200);
        // The godown was added over HTTP, which the open screen does not know about; it has to
        // load again before a new dialog can offer it.
        test::run(screen.load());
        screen.transfer();
        dialog = openDialog<TransferDialog>(QStringLiteral("transferDialog"));
        dialog->chooseItem(m_products->products().first());
        dialog->toBox()->setCurrentIndex(1);
        // The blanks around the 5 are deliberate: the quantity must be accepted as 5.
        dialog->quantityField()->setText(QStringLiteral(" 5 "));
        dialog->findChild<QPushButton*>("transferButton")->click();
        QVERIFY(test::waitUntil([&] {
            return MessageBar::currentText(&screen) == QStringLiteral("Stock transferred");
        }));
        // The success message can show before the tables are refilled, so this waits for loading
        // to end and for the row to have four shown cells before any is read.
        QVERIFY(test::waitUntil([&] {
            const QList<QStringList> stock = shownCells(screen.stockTable());
            return !screen.isLoading() && stock.size() == 1 && stock[0].size() == 4;
        }));
        const QStringList stock = shownCells(screen.stockTable())[0];
        QCOMPARE(stock[0], QStringLiteral("Rice (Pcs)"));
        // 12 − 5 = 7 stay in the main godown, and the 5 moved are in Back.
        QCOMPARE(stock[2], QStringLiteral("7.0"));
        QCOMPARE(stock[3], QStringLiteral("5.0"));
        // value() gives an empty default for a missing row or cell, so an empty table fails the
        // comparison instead of stopping the run on a bad index.
        QCOMPARE(shownCells(screen.transferTable()).value(0).value(2), QStringLiteral("5.0 Pcs"));
    }

    void expiredBatchesShowOnRedRows() {
        signIn(QStringLiteral("expiry-ui"));
        // Opening stock is 0, so the two batches bought below are the product's whole stock.
        const qint64 syrup =
            addProduct({{"name", "Syrup"}, {"opening_stock", "0"}, {"track_batch", "1"}});
        const qint64 vendor =
            m_server
                ->post("/parties.php?action=add", {{"type", "vendor"}, {"name", "Pharma"}}, m_token)
                .json.value("vendor")
                .toObject()
                .value("id")
                .toInteger();
        // The two lines are alike but for batch number and expiry date, so any difference between
        // their report rows comes from the date.
        const auto line = [&](const char* batch, const char* expiry) {
            return QJsonObject{{"product_id", QString::number(syrup)},
                               {"quantity", "10"},
                               {"qty_display", "10"},
                               {"unit_used", "Pcs"},
                               {"price", "50"},
                               {"gst_rate", "0"},
                               {"batch_no", batch},
                               {"expiry_date", expiry}};
        };
        const auto bill = m_server->post(
            "/purchase.php?action=create_invoice",
            {{"vendor_id", QString::number(vendor)},
             {"date", "2026-06-01"},
             {"due_date", ""},
             {"vendor_invoice", "P-1"},
             {"payment_mode", "Credit"},
             {"is_inter_state", "0"},
             {"is_inter_state_manual", "0"},
             {"round_off", "0"},
             {"notes", ""},
             {"items", QJsonArray{line("OLD", "2026-06-12"), line("NEW", "2026-06-15")}}},
            m_token);
        QCOMPARE(bill.status, 200);

        ExpiryReportScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(test::waitUntil([&] { return !screen.isLoading(); }));
        // With the clock at 15 June, OLD (12 June) is 3 days past and NEW (15 June) has 0 days
        // left. A batch still counts as good on its expiry day, hence one expired batch and not
        // two.
        QCOMPARE(screen.expiredTile()->findChildren<QLabel*>().first()->text(),
                 QStringLiteral("Already expired (1 batches)"));
        const QList<QStringList> rows = shownCells(screen.table());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][3], QStringLiteral("Expired 3d ago"));
        QCOMPARE(rows[1][3], QStringLiteral("0"));
        // The expired batch's row is tinted red, the other one not.
        QTableView* view = screen.table()->view();
        // Grabs the viewport and not the whole view, because visualRect gives its rectangles in
        // viewport coordinates.
        const QImage shot = view->viewport()->grab().toImage();
        const auto pixelOf = [&](int row) {
            const QRect cell = view->visualRect(view->model()->index(row, 0));
            // Two pixels in from the cell's left edge, to hit the row's background and not its
            // text.
            return shot.pixelColor(cell.left() + 2, cell.center().y());
        };
        const QColor expired = pixelOf(0), fresh = pixelOf(1);
        // Asks for more red than blue and a difference from the other row, not for an exact shade,
        // so a change of theme colours need not break the test.
        QVERIFY2(expired.red() > expired.blue() && expired != fresh,
                 qPrintable(expired.name() + " " + fresh.name()));
        // The tone behind the colour is read from the model as well; a row without one returns an
        // invalid value.
        QCOMPARE(view->model()->index(0, 3).data(TableModel::RowToneRole).toInt(),
                 int(StatusTone::Danger));
        QVERIFY(!view->model()->index(1, 3).data(TableModel::RowToneRole).isValid());

        screen.chooseWindow(30);
        QVERIFY(screen.chips()[0]->isChecked());
        QVERIFY(!screen.chips()[2]->isChecked());
    }

    // Ctrl+F puts the cursor in the screen's search field, bringing its tab
    // forward when another tab shows.
    void ctrlFFocusesTheSearchField() {
        signIn(QStringLiteral("find-keys"));
        // Shortcuts fire in the active window, so the screen is activated first. Focus then goes
        // to the screen itself, so that the search field cannot pass by having had it already.
        const auto pressFind = [](QWidget* screen) {
            screen->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(screen));
            screen->setFocus();
            QTest::keyClick(screen, Qt::Key_F, Qt::ControlModifier);
        };
        GodownsScreen godowns;
        godowns.resize(1366, 768);
        godowns.show();
        QVERIFY(test::waitUntil([&] { return !godowns.isLoading(); }));
        // Starts from the first tab; the check after the key press then asks that the current tab
        // is the one holding the search field.
        godowns.tabs()->setCurrentIndex(0);
        pressFind(&godowns);
        QVERIFY(test::waitUntil([&] { return godowns.stockSearch()->hasFocus(); }));
        QCOMPARE(godowns.tabs()->currentWidget(), godowns.stockSearch()->parentWidget());
        // Closed before the next screen opens, so that one can become the active window and take
        // the keys.
        godowns.close();

        SerialNumbersScreen serials;
        serials.resize(1366, 768);
        serials.show();
        QVERIFY(test::waitUntil([&] { return !serials.isLoading(); }));
        pressFind(&serials);
        QVERIFY(test::waitUntil(
            [&] { return serials.findChild<QLineEdit*>("serialSearchField")->hasFocus(); }));
    }

    void pickerMergesPreselectedAndScans() {
        signIn(QStringLiteral("picker-ui"));
        const qint64 phone =
            addProduct({{"name", "Phone"}, {"opening_stock", "0"}, {"track_serial", "1"}});
        // Serials go in as one text, one per line. Opening stock is 0, so these three are the
        // product's serials on the server.
        QCOMPARE(m_server
                     ->post("/business_plus.php?action=add_serials",
                            {{"product_id", phone}, {"serials", "X\nY\nAB-12"}}, m_token)
                     .status,
                 200);
        QWidget caller;
        caller.show();
        Product product;
        product.id = int(phone);
        product.name = QStringLiteral("Phone");
        // The returned task stays pending while the picker is open. The test keeps it, works the
        // dialog, and collects the result from it after Done.
        auto picking = pickSerials(&caller, product, 3, {QStringLiteral("A"), QStringLiteral("B")});
        auto* dialog = openDialog<SerialPickerDialog>(QStringLiteral("serialPickerDialog"));
        QVERIFY(dialog);
        QStringList listed;
        for (int i = 0; i < dialog->list()->count(); ++i) listed << dialog->list()->item(i)->text();
        // A and B are not among the server's serials, yet they must be listed since the caller had
        // them selected. They stand in front, B before A, followed by the server's three in sorted
        // order.
        QCOMPARE(listed, (QStringList{"B", "A", "AB-12", "X", "Y"}));
        QCOMPARE(dialog->countLabel()->text(), QStringLiteral("Select 3 (selected 2)"));
        // Lower case with blanks around it must still find AB-12, as a scanner or a person may
        // enter it.
        QTest::keyClicks(dialog->searchField(), QStringLiteral(" ab-12 "));
        QTest::keyClick(dialog->searchField(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());  // Enter selects; it does not close the dialog
        QCOMPARE(dialog->countLabel()->text(), QStringLiteral("Select 3 (selected 3)"));
        dialog->findChild<QPushButton*>("doneButton")->click();
        const std::optional<QStringList> picked = test::run(std::move(picking));
        QVERIFY(picked.has_value());
        // The result keeps the caller's order, A then B, and appends the new pick; it does not
        // follow the order of the list.
        QCOMPARE(*picked, (QStringList{"A", "B", "AB-12"}));
    }
};

QTEST_MAIN(StockPlacesScreensTest)

}  // namespace test_stock_places_screens

#include "test_stock_places_screens.moc"
