/*
 * Renders a document, then hands the bytes to the outlet that the action names. Every outcome
 * where the screen survives passes through the same setBusy(false), after which come the error,
 * the note or the preview page.
 */
#include "ui_base/widgets/pdf_action.h"

#include "core/pdf/pdf_service.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_preview_page.h"

#include <QPointer>
#include <QWidget>
#include <exception>

namespace {

// Print and Share leave the switch for the common prefix below it.
QString failurePrefix(PdfAction action) {
    switch (action) {
        case PdfAction::Preview:
            return QStringLiteral("Preview error: ");
        case PdfAction::WhatsApp:
            return QStringLiteral("Error: ");
        case PdfAction::Print:
        case PdfAction::Share:
            break;
    }
    return QStringLiteral("PDF error: ");
}

}  // namespace

QCoro::Task<> runPdfAction(QWidget* screen, PdfAction action, QString name,
                           std::function<QCoro::Task<QByteArray>()> render,
                           std::function<void(bool)> setBusy) {
    QPointer<QWidget> self(screen);
    setBusy(true);
    // Kept until after the try block, so that success and failure share one check of the screen
    // and one end of the busy state.
    std::exception_ptr failure;
    QByteArray bytes;
    QString note;  // where a printed or shared document was saved as a file
    try {
        QCoro::Task<QByteArray> rendering = render();
        bytes = co_await std::move(rendering);
        if (!self)
            co_return;
        // Preview matches no branch here: its note stays empty and its bytes wait for the page
        // below.
        if (action == PdfAction::Print)
            note = co_await PdfService::printPdf(bytes, name);
        else if (action == PdfAction::Share)
            note = co_await PdfService::sharePdf(bytes, name);
        else if (action == PdfAction::WhatsApp)
            note = co_await PdfService::shareOnWhatsApp(bytes, name);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked a second time because the screen can also go during the print or share await;
    // setBusy is then not called again.
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        showErrorSnackBar(self, failure, failurePrefix(action));
        co_return;
    }
    if (!note.isEmpty())
        MessageBar::show(self, note, QColor::fromRgba(MessageBar::kGreen));
    if (action != PdfAction::Preview)
        co_return;
    Navigator* nav = Navigator::of(self);
    if (!nav)
        co_return;
    co_await nav->pushPage(new PdfPreviewPage(name, bytes));
}
