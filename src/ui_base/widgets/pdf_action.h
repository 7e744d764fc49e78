#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

// What a document screen does with its PDF.
enum class PdfAction { Preview, Print, Share, WhatsApp };

// Makes a document's PDF with `render` and hands it on under `name`: pushed
// as a preview page on the screen's navigator, printed, shared, or sent to
// WhatsApp. `setBusy(true)` comes first and `setBusy(false)` once the work
// ends; for a preview that is before the page opens, so the screen's actions
// are usable again when it closes. A failure shows in the snack bar over
// `screen`, after "Preview error: ", "Error: " (WhatsApp) or "PDF error: ".
// Nothing touches `screen` once it is gone.
QCoro::Task<> runPdfAction(QWidget* screen, PdfAction action, QString name,
                           std::function<QCoro::Task<QByteArray>()> render,
                           std::function<void(bool)> setBusy);
