// The delivery challan and credit note screens with their server calls
// stood in: the one-time create dialog of "open_create_form", the dialog's
// checks, failures kept in the open dialog, the dialog held while its note
// is on its way, Save & New, Mark Delivered, paging, and the detail's card,
// PDF rows and delete.

#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "features/challans/note_create_dialog.h"
#include "features/challans/note_detail_screen.h"
#include "features/challans/note_list_screen.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"

#include <qcoro/qcorosignal.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace test_note_screens {

namespace {

// The limit, 30 seconds, that each waitUntil call in these tests passes.
constexpr int kWaitMs = 30000;

// The server as the list sees it: pages of `total` rows, customers, and the
// writes it was handed.
struct FakeServer {
    // Must match the kind of the screen under test, as it shapes both the listed rows and the
    // request bodies.
    NoteKind kind = NoteKind::Challan;
    // With 0 the first page comes back empty, which brings the list screen to its Empty view.
    int total = 1;
    QList<int> pagesAsked;
    QList<QJsonObject> created;  // the request bodies the drafts make
    QList<QString> delivered;
    // Asked once per create and replaceable between two sends. It may also throw, and the
    // exception then reaches the dialog through the awaited task, as a failed request would.
    std::function<NoteWriteReply(const QJsonObject&)> answer = [](const QJsonObject&) {
        return NoteWriteReply{true, QString(), QStringLiteral("C-1")};
    };

    // The lambdas for page, create and markDelivered keep a pointer to this object, so it must
    // outlive the screen that holds them. The slots see to that by declaring the server before the
    // Shown that owns the widgets.
    NoteListDeps deps() {
        NoteListDeps d;
        d.page = [this](int page) -> QCoro::Task<PaginatedResult<SimpleNote>> {
            pagesAsked << page;
            PaginatedResult<SimpleNote> r;
            // Ids count from 1 and pages hold 50 rows. With a total of 120, page 3 runs i from 100
            // to 119 and gives ids 101 to 120; a page past the end gives no rows.
            for (int i = (page - 1) * 50; i < std::min(total, page * 50); ++i)
                r.data << SimpleNote::fromJson(
                    kind, QJsonObject{{"id", i + 1},
                                      {"challan_number", QStringLiteral("DC-%1").arg(i + 1)},
                                      {"customer_name", "Asha"}});
            r.total = total;
            r.page = page;
            r.limit = 50;
            co_return r;
        };
        d.customers = []() -> QCoro::Task<QList<NoteCustomer>> {
            co_return QList<NoteCustomer>{{"4", "Asha"}, {"9", "Ravi"}};
        };
        // The draft is taken by value, so the coroutine has its own copy. The body is recorded
        // before the answer is asked for, so sends that are refused or that throw are counted too.
        d.create = [this](NoteDraft draft) -> QCoro::Task<NoteWriteReply> {
            const QJsonObject body = simple_note::createBody(kind, draft);
            created << body;
            co_return answer(body);
        };
        d.markDelivered = [this](QString id) -> QCoro::Task<NoteWriteReply> {
            delivered << id;
            co_return NoteWriteReply{true, {}, {}};
        };
        return d;
    }
};

// Members are destroyed from the last to the first, so the navigator goes before the stack it was
// given. `screen` is a QPointer because the page may be deleted while the test still looks at it;
// it then reads as null.
struct Shown {
    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<Navigator> nav;
    QPointer<QWidget> screen;
};

// Puts the screen above a home page, so there is a page to return to when it closes. The two
// detail routes lead to plain labels, which keeps a list test from building a real detail screen.
Shown show(QWidget* screen, const QString& route, const QVariant& argument) {
    Shown s;
    s.stack = std::make_unique<QStackedWidget>();
    RouteTable routes;
    for (const char* detail : {"/delivery-challans/detail", "/credit-notes/detail"})
        routes.insert(QString::fromLatin1(detail),
                      [](const RouteSettings&) -> QWidget* { return new QLabel("detail"); });
    s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
    s.nav->setRootPage(new QLabel("home"), {QStringLiteral("/dashboard"), {}});
    s.screen = screen;
    // A QCoro task starts running at the call, so the push is under way without waiting here for
    // the page's result.
    const QCoro::Task<QVariant> pushed = s.nav->pushPage(screen, {route, argument});
    s.stack->resize(1000, 740);
    s.stack->show();
    return s;
}

// Counts the text only while the label is visible, so text left in a hidden label reads as no
// error. isVisible is also false while the dialog itself is not shown.
QString dialogError(NoteCreateDialog* d) {
    auto* l = d->findChild<QLabel*>(QStringLiteral("dialogError"));
    return l->isVisible() ? l->text() : QString();
}

// A field left to fill is said in the plain message bar over the dialog,
// not as a failure inside it.
QString stillToFill(NoteCreateDialog* d) {
    // An error inside the dialog, or a bar of another colour, gives an empty string, so a caller's
    // comparison fails even if the bar's words would have matched.
    if (!dialogError(d).isEmpty() ||
        MessageBar::currentColour(d) != QColor::fromRgba(MessageBar::kPlain))
        return {};
    return MessageBar::currentText(d);
}

}  // namespace

// Each slot builds its own fake calls and widgets; the slots share only the environment and the
// currency settings. The list tests drive the real screen and dialog through clicks, then compare
// what FakeServer recorded with what the user would see.
class NoteScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        // The amounts expected below, such as ₹0.00, depend on this setting.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void openCreateFormOpensTheDialogOnceAfterTheFirstLoad() {
        FakeServer server;
        auto* screen = new NoteListScreen(NoteKind::Challan, QStringLiteral("open_create_form"),
                                          server.deps());
        Shown s = show(screen, "/delivery-challans", QStringLiteral("open_create_form"));
        QVERIFY(test::waitUntil([&] { return screen->openDialog(); }, kWaitMs));
        // By the time the dialog is open, page 1 has been asked for once and the list is showing.
        QCOMPARE(server.pagesAsked, QList<int>{1});
        QCOMPARE(screen->view(), NoteListScreen::View::List);
        NoteCreateDialog* dialog = screen->openDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New Delivery Challan"));

        // Without a customer nothing is sent and the dialog stays.
        dialog->referenceField()->setText("  SO-1 ");
        dialog->saveButton()->click();
        QCOMPARE(stillToFill(dialog), QStringLiteral("Select a customer"));
        QVERIFY(server.created.isEmpty());
        QVERIFY(dialog->isVisible());

        // Index 1 is Ravi, whose id "9" must appear in the request body.
        dialog->customerBox()->setCurrentIndex(1);
        dialog->setDate(QDate(2025, 3, 5));
        // The box shows the date day first without padding, 5/3/2025, while the body below carries
        // 2025-03-05.
        QCOMPARE(dialog->dateBox()->text(), QStringLiteral("5/3/2025"));
        dialog->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return !screen->openDialog(); }, kWaitMs));
        QCOMPARE(server.created.size(), 1);
        // The reference typed as "  SO-1 " is sent trimmed, and the untouched notes go as an empty
        // string. The extra parentheses keep the commas of the braced list from splitting the
        // macro's argument.
        QVERIFY(server.created[0] == (QJsonObject{{"customer_id", "9"},
                                                  {"date", "2025-03-05"},
                                                  {"invoice_ref", "SO-1"},
                                                  {"notes", ""}}));
        QCOMPARE(MessageBar::currentText(s.stack.get()), QStringLiteral("Challan C-1 created"));
        QCOMPARE(MessageBar::currentColour(s.stack.get()), QColor::fromRgba(MessageBar::kGreen));
        // The list reloads; the argument opens no second dialog.
        QVERIFY(test::waitUntil([&] { return server.pagesAsked.size() == 2; }, kWaitMs));
        QVERIFY(
            test::waitUntil([&] { return screen->view() == NoteListScreen::View::List; }, kWaitMs));
        QVERIFY(!screen->openDialog());
    }

    void creditNoteChecksAndKeepsFailuresInTheDialog() {
        FakeServer server;
        server.kind = NoteKind::CreditNote;
        server.total = 0;
        // The empty argument asks for no dialog, so here it opens only through the empty state's
        // button.
        auto* screen = new NoteListScreen(NoteKind::CreditNote, QVariant(), server.deps());
        Shown s = show(screen, "/credit-notes", QVariant());
        QVERIFY(test::waitUntil([&] { return screen->view() == NoteListScreen::View::Empty; },
                                kWaitMs));
        QCOMPARE(screen->emptyState()->titleLabel()->text(), QStringLiteral("No credit notes yet"));
        // In the Empty view the add button is hidden, and the empty state's own button opens the
        // dialog.
        QVERIFY(!screen->addButton()->isVisible());
        screen->emptyState()->actionButton()->click();
        QVERIFY(test::waitUntil([&] { return screen->openDialog(); }, kWaitMs));
        NoteCreateDialog* dialog = screen->openDialog();
        dialog->customerBox()->setCurrentIndex(0);
        dialog->amountField()->setText(" 250 ");

        // An empty reason: "Fill all required fields", nothing sent.
        dialog->saveButton()->click();
        // The customer and the amount are filled in, so the empty reason is what stops the save.
        QCOMPARE(stillToFill(dialog), QStringLiteral("Fill all required fields"));
        QVERIFY(server.created.isEmpty());

        // A refusal and a failure stay in the open dialog with what was typed.
        dialog->reasonField()->setPlainText("Damaged");
        server.answer = [](const QJsonObject&) {
            return NoteWriteReply{false, QStringLiteral("Enter a valid amount above 0"), {}};
        };
        dialog->saveButton()->click();
        // Waits for the dialog to be idle as well as for the text, because a click on a busy
        // dialog sends nothing.
        QVERIFY(test::waitUntil([&] { return !dialogError(dialog).isEmpty() && !dialog->isBusy(); },
                                kWaitMs));
        QCOMPARE(dialogError(dialog), QStringLiteral("Enter a valid amount above 0"));
        server.answer = [](const QJsonObject&) -> NoteWriteReply {
            throw AppError(QStringLiteral("Cannot connect to server."));
        };
        dialog->saveButton()->click();
        // Waits for this exact text, since the earlier refusal may still be showing when the click
        // returns.
        QVERIFY(test::waitUntil(
            [&] { return dialogError(dialog) == QStringLiteral("Cannot connect to server."); },
            kWaitMs));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->amountField()->text(), QStringLiteral(" 250 "));
        // The refusal and the exception each count as one send; the save without a reason added
        // none.
        QCOMPARE(server.created.size(), 2);
        // Unlike the reference, the amount is sent just as it was typed, spaces included.
        QCOMPARE(server.created.last().value("amount").toString(), QStringLiteral(" 250 "));

        // Save & New: the message, then a fresh empty dialog.
        server.answer = [](const QJsonObject&) {
            return NoteWriteReply{true, {}, QStringLiteral("CN-0002")};
        };
        // Becomes null when the old dialog is deleted. The wait below needs that as well as a
        // visible new dialog, so it cannot take the old one for the fresh one. `dialog` must not
        // be used after this wait.
        QPointer<NoteCreateDialog> first = dialog;
        dialog->saveAndNewButton()->click();
        QVERIFY(test::waitUntil(
            [&] { return !first && screen->openDialog() && screen->openDialog()->isVisible(); },
            kWaitMs));
        QCOMPARE(MessageBar::currentText(s.stack.get()),
                 QStringLiteral("Credit Note CN-0002 created"));
        NoteCreateDialog* fresh = screen->openDialog();
        // An index of -1 means that no customer is selected.
        QCOMPARE(fresh->customerBox()->currentIndex(), -1);
        QVERIFY(fresh->amountField()->text().isEmpty());
        fresh->reject();
        QVERIFY(test::waitUntil([&] { return !screen->openDialog(); }, kWaitMs));
    }

    // While its request is on its way the dialog holds: no second send, no
    // Cancel, Escape or close; the answer closes it.
    void aNoteOnItsWayHoldsTheDialogUntilItsAnswer() {
        // Stands for the server's reply time. The timer is not started yet, so the request stays
        // open until the test decides to let it finish.
        QTimer answer;
        answer.setSingleShot(true);
        int sent = 0;
        // The timer, the counter and this function are declared before the dialog, so they outlive
        // it.
        const NoteCreateDialog::Submit submit = [&](NoteDraft) -> QCoro::Task<NoteWriteReply> {
            ++sent;
            co_await qCoro(&answer, &QTimer::timeout);
            co_return NoteWriteReply{true, {}, QStringLiteral("C-7")};
        };
        NoteCreateDialog dialog(NoteKind::Challan, {{"4", "Asha"}}, submit);
        dialog.show();
        dialog.customerBox()->setCurrentIndex(0);
        dialog.saveButton()->click();
        // The click runs the submit function up to its co_await before it returns, so the busy
        // state can be checked without waiting.
        QVERIFY(dialog.isBusy());
        QCOMPARE(dialog.saveButton()->text(), QStringLiteral("Saving…"));
        QVERIFY(!dialog.customerBox()->isEnabled());

        // Tries each way out or second send in turn: the other button, Ctrl+S, Escape, reject()
        // and close().
        dialog.saveAndNewButton()->click();
        QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.reject();
        dialog.close();
        // Lets queued events run first, so a close that was only posted would show in the checks
        // below.
        QApplication::processEvents();
        QVERIFY(dialog.isVisible());
        QCOMPARE(sent, 1);

        // Fires on the next pass of the event loop, which resumes the waiting submit function.
        answer.start(0);
        QVERIFY(test::waitUntil([&] { return !dialog.isVisible(); }, kWaitMs));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.reply().number, QStringLiteral("C-7"));
        // The click on Save & New during the wait left no trace: the dialog closes as a plain
        // save.
        QVERIFY(!dialog.andNew());
    }

    void markDeliveredAndPaging() {
        FakeServer server;
        // Three pages of 50, 50 and 20 rows.
        server.total = 120;
        auto* screen = new NoteListScreen(NoteKind::Challan, QVariant(), server.deps());
        Shown s = show(screen, "/delivery-challans", QVariant());
        QVERIFY(
            test::waitUntil([&] { return screen->view() == NoteListScreen::View::List; }, kWaitMs));
        QVERIFY(screen->addButton()->isVisible());
        // The first call brings page 2 and the second page 3. The third asks for nothing, as all
        // 120 rows are already loaded.
        for (int i = 0; i < 3; ++i) test::run(screen->loadMore());
        QCOMPARE(server.pagesAsked, (QList<int>{1, 2, 3}));
        QCOMPARE(screen->model()->rowCount(), 120);

        // Takes a row index, not an id: row 4 is DC-5 with id 5. The task stops at the confirm
        // dialog, so it is kept here and run to its end only after the button has been clicked.
        QCoro::Task<> mark = screen->markDelivered(4);
        QPointer<QDialog> confirm;
        QVERIFY(test::waitUntil(
            [&] {
                // Looked up again on each poll, because the dialog may not exist yet when the wait
                // begins.
                confirm = s.stack->findChild<QDialog*>(QStringLiteral("confirmDialog"));
                return confirm && confirm->isVisible();
            },
            kWaitMs));
        QCOMPARE(confirm->findChild<QLabel*>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Mark challan DC-5 as Delivered?"));
        confirm->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        test::run(std::move(mark));
        QCOMPARE(server.delivered.size(), 1);
        QCOMPARE(server.delivered[0], QStringLiteral("5"));
        QCOMPARE(server.pagesAsked.last(), 1);  // reloaded
    }

    void challanDetailShowsAndPrintsItsRows() {
        const QJsonObject row{{"id", 3},
                              {"challan_number", "DC-0003"},
                              {"customer_name", "Asha"},
                              {"date", "2025-03-05"},
                              {"invoice_ref", "SO-9"}};
        // Only the role is filled in, as this slot neither deletes nor saves anything.
        NoteDetailDeps deps;
        deps.role = [] {
            return std::optional<QString>("staff");
        };
        auto* screen = new NoteDetailScreen(NoteKind::Challan, QVariant::fromValue(row), deps);
        Shown s = show(screen, "/delivery-challans/detail", QVariant::fromValue(row));
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Delivery Challan Detail"));
        // The row has no status, and the screen shows that as PENDING.
        QCOMPARE(screen->headerRight()->text(), QStringLiteral("PENDING"));
        // Each entry is a label and its value joined by a bar. The row has no notes, so no entry
        // for them appears.
        QCOMPARE(screen->infoTexts(),
                 (QStringList{"Customer|Asha", "Date|2025-03-05", "Invoice Ref|SO-9"}));
        // The role is "staff", for which the delete action does not exist.
        QVERIFY(!screen->action(QStringLiteral("deleteNote")));
        const QByteArray pdf = test::run(screen->buildBytes());
        const auto pages = test::pdfprobe::pages(pdf);
        // Reading the text needs the pdftotext tool. The screen checks come first, so they run
        // even where it is missing.
        if (!pages)
            QSKIP("pdftotext is not installed");
        const QString text = pages->join('\n');
        for (const char* part : {"Delivery Challan\n", "Delivery Challan No", "DC-0003", "Status",
                                 "PENDING", "Invoice Reference", "SO-9", "Asha"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        // Without notes the printed challan leaves out the label too.
        QVERIFY(!text.contains("Notes"));
    }

    void creditNoteDetailPrintsAmountAndReasonAndDeletes() {
        // The id is a string here, while the delete call must receive the number 12. Amount and
        // reason are left out on purpose, to show what the screen and the PDF do without them.
        const QJsonObject row{{"id", "12"},
                              {"credit_number", "CN-0012"},
                              {"customer_name", "Ravi"},
                              {"date", "2025-04-01"}};
        // Declared before the widgets, because the remove function writes to it by reference.
        QList<int> removed;
        NoteDetailDeps deps;
        deps.remove = [&removed](int id) -> QCoro::Task<> {
            removed << id;
            co_return;
        };
        deps.role = [] {
            return std::optional<QString>("owner");
        };
        auto* screen = new NoteDetailScreen(NoteKind::CreditNote, QVariant::fromValue(row), deps);
        Shown s = show(screen, "/credit-notes/detail", QVariant::fromValue(row));
        QCOMPARE(screen->headerRight()->text(), QStringLiteral("₹0.00"));
        // The info card skips the missing reason, while the PDF below still prints its "Reason"
        // label.
        QCOMPARE(screen->infoTexts(), (QStringList{"Customer|Ravi", "Date|2025-04-01"}));
        const auto pages = test::pdfprobe::pages(test::run(screen->buildBytes()));
        // A plain condition in place of QSKIP, so the delete steps below run even without
        // pdftotext.
        if (pages) {
            const QString text = pages->join('\n');
            for (const char* part : {"Credit Note\n", "CN-0012", "Amount", "₹0.00", "Reason"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), part);
            QVERIFY(!text.contains("Invoice Reference"));
        }

        screen->action(QStringLiteral("deleteNote"))->click();
        QPointer<QDialog> confirm;
        QVERIFY(test::waitUntil(
            [&] {
                confirm = s.stack->findChild<QDialog*>(QStringLiteral("confirmDialog"));
                return confirm && confirm->isVisible();
            },
            kWaitMs));
        QCOMPARE(confirm->windowTitle(), QStringLiteral("Delete Credit Note"));
        confirm->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        // The QPointer turns null once the page has been closed and destroyed, so the raw `screen`
        // pointer must not be used from here on.
        QVERIFY(test::waitUntil([&] { return !s.screen; }, kWaitMs));
        // One call, with the string "12" turned into a number.
        QCOMPARE(removed, QList<int>{12});
    }
};

QTEST_MAIN(NoteScreensTest)

}  // namespace test_note_screens

#include "test_note_screens.moc"
