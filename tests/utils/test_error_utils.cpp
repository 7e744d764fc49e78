/*
 * Checks that failures of many kinds become one plain sentence for the user, and that a message
 * bar in the window shows that sentence. The table test carries each failure as a
 * std::exception_ptr, built by the small helpers at the top, and compares the sentence from
 * friendlyError with the expected text. The widget tests go through showErrorSnackBar with a real
 * window and inspect the bar through MessageBar. Each of them builds its own window, so no bar
 * carries over from one test to the next.
 */
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "core/utils/money.h"
#include "ui_base/widgets/message_bar.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

// Lets a test table hold exception pointers in a column. The macro specialises a global Qt
// template, so it stands outside the namespace and ahead of its first use.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace test_error_utils {

namespace {

// The type is deduced from the argument, so the stored exception keeps its exact class, and a
// plain int or QString can be thrown too.
template <typename E>
std::exception_ptr failure(E e) {
    return std::make_exception_ptr(std::move(e));
}

// The default body is Undefined, meaning no body at all, which differs from a body holding JSON
// null.
std::exception_ptr http(HttpFailureKind kind, std::optional<int> status = std::nullopt,
                        QJsonValue body = QJsonValue(QJsonValue::Undefined)) {
    return failure(HttpClientError(kind, status, std::move(body)));
}

// Takes a QJsonValue and not a string, so rows can also send a number or null as the message.
QJsonValue withMessage(QJsonValue message) {
    return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

// Sentences that several rows share; texts expected only once are written out in their row.
const QString kTooLong = QStringLiteral("The server took too long to respond. Please try again.");
const QString kNetwork = QStringLiteral("Network error. Please try again.");
const QString kCannotConnect =
    QStringLiteral("Cannot connect to server. Check your internet connection.");
const QString kGeneral = QStringLiteral("Something went wrong. Please try again.");

}  // namespace

class ErrorUtilsTest : public QObject {
    Q_OBJECT
private slots:
    void friendlyErrorGivesOneSentence_data() {
        using K = HttpFailureKind;
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");

        QTest::newRow("connect time-out") << http(K::ConnectTimeout) << kTooLong;
        QTest::newRow("send time-out") << http(K::SendTimeout) << kTooLong;
        QTest::newRow("receive time-out") << http(K::ReceiveTimeout) << kTooLong;
        QTest::newRow("bad certificate") << http(K::BadCertificate) << kNetwork;
        QTest::newRow("cancelled") << http(K::Cancelled) << "Request was cancelled.";
        QTest::newRow("connection error") << http(K::ConnectionError) << kCannotConnect;
        QTest::newRow("unknown") << http(K::Unknown) << kNetwork;

        // A non-empty text in the body's message field goes before the sentence for the status
        // code.
        QTest::newRow("server message wins")
            << http(K::BadResponse, 422, withMessage("Quantity must be positive"))
            << "Quantity must be positive";
        // The spaces around the text must survive, so trimming it would break this row.
        QTest::newRow("server message not trimmed")
            << http(K::BadResponse, 400, withMessage("  Stock low ")) << "  Stock low ";
        QTest::newRow("server message beats 401")
            << http(K::BadResponse, 401, withMessage("Wrong password")) << "Wrong password";
        // An empty message counts as none, and the sentence falls back to the status code.
        QTest::newRow("empty message")
            << http(K::BadResponse, 422, withMessage("")) << "Request failed (422).";
        // A message that is not a string is ignored, not converted: the user must not see a bare
        // "5".
        QTest::newRow("number message")
            << http(K::BadResponse, 400, withMessage(5)) << "Request failed (400).";
        QTest::newRow("null message") << http(K::BadResponse, 403, withMessage(QJsonValue::Null))
                                      << "You do not have permission to do this.";
        // The body is a JSON string and not an object, so there is no message to look up and the
        // page's markup stays hidden.
        QTest::newRow("html page")
            << http(K::BadResponse, 502, QJsonValue("<html>Bad gateway</html>"))
            << "Server error (502). Please try again shortly.";
        QTest::newRow("401") << http(K::BadResponse, 401)
                             << "Your session has expired. Please log in again.";
        QTest::newRow("403") << http(K::BadResponse, 403)
                             << "You do not have permission to do this.";
        QTest::newRow("404") << http(K::BadResponse, 404) << "The requested record was not found.";
        QTest::newRow("500") << http(K::BadResponse, 500)
                             << "Server error (500). Please try again shortly.";
        // A code without a sentence of its own is named in brackets; the next row has no code and
        // drops the brackets.
        QTest::newRow("418") << http(K::BadResponse, 418) << "Request failed (418).";
        QTest::newRow("no status") << http(K::BadResponse) << "Request failed.";

        // The technical text of a socket, time-out or parse failure is dropped in favour of a
        // fixed sentence.
        QTest::newRow("socket") << failure(SocketError("ECONNRESET")) << kCannotConnect;
        QTest::newRow("time-out") << failure(TimeoutError("5 s"))
                                  << "The operation timed out. Please try again.";
        QTest::newRow("parse") << failure(ParseError("not JSON"))
                               << "Received an unexpected response from the server.";

        QTest::newRow("lead-in removed") << failure(AppError("Exception: Invoice not found (id=7)"))
                                         << "Invoice not found (id=7)";
        // "Exception: " goes first and "Bad state: " is then found at the new start, which leaves
        // "No element".
        QTest::newRow("two lead-ins in order")
            << failure(AppError("Exception: Bad state: No element")) << "No element";
        // "Exception: " is tested first and does not match at the start. "Error: " is then
        // removed, and the first test is not repeated, so "Exception: x" stays.
        QTest::newRow("lead-ins tested once, in order")
            << failure(AppError("Error: Exception: x")) << "Exception: x";
        // Fixes the order of the tests: Exception, Error, StateError, Bad state.
        QTest::newRow("all four") << failure(
                                         AppError("Exception: Error: StateError: Bad state: gone"))
                                  << "gone";
        QTest::newRow("nothing left") << failure(AppError("Exception: ")) << kGeneral;
        QTest::newRow("empty") << failure(AppError("")) << kGeneral;
        QTest::newRow("own sentence") << failure(AppError("Choose the item and both godowns."))
                                      << "Choose the item and both godowns.";
        QTest::newRow("money") << failure(MoneyError("The amount is too large to calculate."))
                               << "The amount is too large to calculate.";
        // Texts of standard library exceptions are written for programmers, so the general
        // sentence replaces them, unlike the texts of AppError.
        QTest::newRow("runtime error")
            << failure(std::runtime_error("vector::_M_range_check")) << kGeneral;
        QTest::newRow("thrown text")
            << failure(QStringLiteral("Exception: Saved text")) << "Saved text";
        QTest::newRow("thrown int") << failure(42) << kGeneral;
        // A null pointer must be handled before any rethrow, since std::rethrow_exception requires
        // a non-null one.
        QTest::newRow("no failure") << std::exception_ptr() << kGeneral;
    }
    void friendlyErrorGivesOneSentence() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(friendlyError(error), expected);
    }

    // The same rules hold when a text or an exception object is passed directly, without an
    // exception pointer.
    void friendlyErrorTakesTextsAndExceptions() {
        QCOMPARE(friendlyError(QStringLiteral("That file is not valid JSON.")),
                 QStringLiteral("That file is not valid JSON."));
        QCOMPARE(friendlyError(QStringLiteral("Exception: ")), kGeneral);
        QCOMPARE(friendlyError(HttpClientError(HttpFailureKind::Cancelled)),
                 QStringLiteral("Request was cancelled."));
    }

    void errorSnackBarShowsThePlainSentenceInRed() {
        QWidget window;
        window.resize(600, 400);
        // The bar is requested through a child and looked up through both widgets, so either must
        // lead to the same window.
        auto* child = new QWidget(&window);
        window.show();

        showErrorSnackBar(child, http(HttpFailureKind::BadResponse, 403), "Export failed: ");
        QCOMPARE(MessageBar::currentText(&window),
                 QStringLiteral("Export failed: You do not have permission to do this."));
        QCOMPARE(MessageBar::currentColour(child), QColor::fromRgba(MessageBar::kRed));

        // Server text is never read as markup.
        showErrorSnackBar(child, QStringLiteral("<b>Stock</b> low"));
        auto* label = MessageBar::current(&window)->findChild<QLabel*>();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>Stock</b> low"));

        // A newer message replaces the older one and goes away by itself.
        MessageBar::show(&window, QStringLiteral("Saved"), QColor::fromRgba(MessageBar::kGreen));
        // findChildren also returns hidden children, so the older bar must have left the window,
        // not just have been hidden.
        QCOMPARE(window.findChildren<QFrame*>(QStringLiteral("veltronaMessageBar")).size(), 1);
        QCOMPARE(MessageBar::currentText(&window), QStringLiteral("Saved"));
        QVERIFY(MessageBar::current(&window)->geometry().bottom() < window.height());
        // Keeps the event loop running so that the bar's timer can fire; the extra 2000 ms allow
        // for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(MessageBar::current(&window) == nullptr,
                                 MessageBar::kDisplayMs + 2000);

        showErrorSnackBar(nullptr, QStringLiteral("nowhere to show"));  // no window: nothing
    }

    void retryActionRunsOnceAndClosesTheBar() {
        QWidget window;
        window.resize(600, 400);
        window.show();
        int retries = 0;
        showErrorSnackBar(&window, failure(TimeoutError("t")),
                          "GSTR-1 export failed: ", [&] { ++retries; });
        QWidget* bar = MessageBar::current(&window);
        QVERIFY(bar);
        QCOMPARE(
            MessageBar::currentText(&window),
            QStringLiteral("GSTR-1 export failed: The operation timed out. Please try again."));
        auto* retry = bar->findChild<QPushButton*>();
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        // The click is handled before this call returns, so the checks below need no waiting: one
        // retry has run and the bar is gone.
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retries, 1);
        QVERIFY(MessageBar::current(&window) == nullptr);
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(ErrorUtilsTest)

}  // namespace test_error_utils

#include "test_error_utils.moc"
