/*
 * Runs the dialogs and server calls that carry e-invoice and e-way bill data between sales
 * invoices, JSON files and the portals. The two exports fetch a file from BusinessToolsRepository
 * and hand its bytes to ExportService; the two entry methods read typed values from a dialog and
 * send them to be stored. These coroutines can outlast the widget they started from, so widgets
 * are held in QPointer and tested after a wait. ask() is the shared path through the input
 * dialogs, and an exception from the repository or the export becomes an error message on the
 * screen if that still exists.
 */
#include "features/business/einvoice_actions.h"

#include "core/config/preference_keys.h"
#include "core/export/export_service.h"
#include "core/models/einvoice.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/repositories/business_tools_repository.h"
#include "features/business/einvoice_dialogs.h"
#include "l10n/ui_text.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/message_bar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace {

const QString kDefaultPortalHost = QStringLiteral("ewaybillgst.gov.in");

// The window can close while an operation waits; the message is then dropped.
void showSuccess(const QPointer<QWidget>& window, const QString& text) {
    if (window)
        MessageBar::show(window, text, QColor::fromRgba(MessageBar::kGreen));
}

// Runs `dialog` and answers whether it closed through its confirm button
// while `context` still exists. The dialog is deleted afterwards; `read`
// takes what is needed from it first.
template <typename Dialog, typename Read>
QCoro::Task<bool> ask(QPointer<QWidget> context, Dialog* dialog, Read read) {
    // Callers parent the dialog to the context screen, so both can be destroyed during the wait.
    // The QPointer then reads null, and neither the read nor the deletion below touches a dead
    // object.
    QPointer<Dialog> guard(dialog);
    const int result = co_await awaitDialog(dialog);
    const bool accepted = result == QDialog::Accepted && guard && context;
    if (accepted)
        read(*guard);
    // Deletion is deferred because this code may be running inside a signal the dialog is still
    // emitting.
    if (guard)
        guard->deleteLater();
    co_return accepted;
}

}  // namespace

QString EInvoiceActions::stamp() {
    return einvoice::stamp(Clock::now());
}

QString EInvoiceActions::ewayBillPortalHost() {
    // Trimming comes before the empty check, so a preference holding only spaces falls back to the
    // default just as an unset one does.
    const QString host = Preferences::instance()
                             .getString(QString(PreferenceKeys::ewayBillPortalHost))
                             .value_or(QString())
                             .trimmed();
    return host.isEmpty() ? kDefaultPortalHost : host;
}

// Title and problems are taken by value so that the coroutine owns them across the wait. The title
// is translated here, so callers pass the untranslated text.
QCoro::Task<> EInvoiceActions::showProblems(QWidget* context, QString title, QStringList problems) {
    if (!context)
        co_return;
    auto* dialog = new ProblemsDialog(translateUiText(title), problems, context);
    QPointer<ProblemsDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

QCoro::Task<> EInvoiceActions::exportEInvoiceJson(QWidget* context, QList<int> ids) {
    QPointer<QWidget> self(context);
    // The window is looked up before the first wait, while context is known to be valid; later the
    // screen may be gone although its window is still open.
    QPointer<QWidget> window(context ? context->window() : nullptr);
    try {
        auto request = BusinessToolsRepository::instance().getEInvoiceJson(ids);
        const einvoice::JsonFile file = co_await std::move(request);
        // Problems do not end this export: after the dialog closes, or when the screen is gone and
        // none is shown, whatever bytes came back are still delivered.
        if (!file.problems.isEmpty() && self) {
            auto shown =
                showProblems(self, QStringLiteral("Fix before e-invoicing"), file.problems);
            co_await std::move(shown);
        }
        // Without bytes there is no file to save, for instance when the problems left no document
        // to build.
        if (!file.bytes)
            co_return;
        const QString name = einvoice::einvoiceFileName(Clock::now());
        auto deliver = ExportService::deliverFile(*file.bytes, name);
        const std::optional<QString> saved = co_await std::move(deliver);
        if (saved)
            showSuccess(window,
                        QString::number(file.documents) +
                            translateUiText(QStringLiteral(
                                " e-invoice(s) ready. Upload on the IRP portal (Bulk Upload), "
                                "then enter the IRN here.")));
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
    }
}

QCoro::Task<> EInvoiceActions::exportEwayBillJson(QWidget* context, QList<int> ids) {
    QPointer<QWidget> self(context);
    QPointer<QWidget> window(context ? context->window() : nullptr);
    if (!context)
        co_return;
    einvoice::Transport transport;
    // The lambda fills transport by reference. That holds because transport lives in this
    // coroutine's frame, which stays alive while ask() is awaited.
    auto asked = ask(self, new TransportDialog(context), [&](TransportDialog& d) {
        transport.distance = d.distanceField()->text();
        transport.vehicleNo = d.vehicleField()->text();
        transport.transporterName = d.transporterNameField()->text();
        transport.transporterId = d.transporterIdField()->text();
    });
    if (!co_await std::move(asked))
        co_return;
    try {
        auto request = BusinessToolsRepository::instance().getEwayBillJson(ids, transport);
        const einvoice::JsonFile file = co_await std::move(request);
        // Unlike the e-invoice export, any problem ends the operation here, even if bytes came too
        // and even if the screen is gone and the list cannot be shown.
        if (!file.problems.isEmpty()) {
            if (self) {
                auto shown = showProblems(
                    self, QStringLiteral("Fix before creating the e-way bill"), file.problems);
                co_await std::move(shown);
            }
            co_return;
        }
        if (!file.bytes)
            co_return;
        const QString name = einvoice::ewayBillFileName(Clock::now());
        auto deliver = ExportService::deliverFile(*file.bytes, name);
        const std::optional<QString> saved = co_await std::move(deliver);
        if (saved)
            showSuccess(window,
                        translateUiText(QStringLiteral("E-way bill JSON ready. Upload it on ")) +
                            ewayBillPortalHost() +
                            translateUiText(QStringLiteral(
                                " (Bulk Generation), then enter the EWB number here.")));
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
    }
}

QCoro::Task<bool> EInvoiceActions::enterIrn(QWidget* context, int id) {
    QPointer<QWidget> self(context);
    QPointer<QWidget> window(context ? context->window() : nullptr);
    if (!context)
        co_return false;
    QString pasted, irn, ack;
    auto asked = ask(self, new IrnDialog(context), [&](IrnDialog& d) {
        pasted = d.pasteField()->toPlainText();
        irn = d.irnField()->text();
        ack = d.ackField()->text();
    });
    if (!co_await std::move(asked))
        co_return false;
    // An empty result means the input could not be turned into a request, so nothing is sent to
    // the server.
    const std::optional<einvoice::IrnRequest> request = einvoice::irnRequest(id, pasted, irn, ack);
    if (!request) {
        // self needs no test here: ask() answered true only with the screen alive, and nothing has
        // been awaited since.
        showErrorSnackBar(self, translateUiText(QStringLiteral(
                                    "That is not valid JSON — paste the full IRP response.")));
        co_return false;
    }
    try {
        auto save = BusinessToolsRepository::instance().saveEInvoice(*request);
        co_await std::move(save);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return false;
    }
    showSuccess(window,
                translateUiText(QStringLiteral("IRN saved — it now prints on the invoice")));
    co_return true;
}

QCoro::Task<bool> EInvoiceActions::enterEwayBill(QWidget* context, int id) {
    QPointer<QWidget> self(context);
    if (!context)
        co_return false;
    QString number, valid;
    auto asked = ask(self, new EwayBillDialog(context), [&](EwayBillDialog& d) {
        number = d.numberField()->text();
        valid = d.validField()->text();
    });
    if (!co_await std::move(asked))
        co_return false;
    // Number and validity go to the repository exactly as typed. Success is reported only through
    // the return value, with no message as in enterIrn().
    try {
        auto save = BusinessToolsRepository::instance().saveEwayBill(id, number, valid);
        co_await std::move(save);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return false;
    }
    co_return true;
}
