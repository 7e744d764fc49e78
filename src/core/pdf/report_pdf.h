#pragma once

#include "core/pdf/pdf_layout.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

class TableModel;

// A report's table printed on A4: the title and a line under it (the
// period), then the table with its header repeated on every page, and the
// page number at the foot. It prints the columns the screen shows, each cell
// as the screen shows it, taken from the same TableModel as the view and the
// CSV and XLSX files.
namespace ReportPdf {

// The document of the model's shown columns, each cell as the screen shows
// it. Built on the UI thread (it reads the model); its blocks never change
// afterwards, so laying it out may happen on another thread.
pdf::Document build(const QString& title, const QString& subtitle, const TableModel& model);

// The PDF bytes, laid out off the UI thread. The model is read before this
// returns.
QCoro::Task<QByteArray> render(const TableModel& model, QString title, QString subtitle);

}  // namespace ReportPdf
