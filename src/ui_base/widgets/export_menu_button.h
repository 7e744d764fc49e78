#pragma once

#include "core/export/export_format.h"
#include "core/export/export_service.h"
#include "core/models/table_model.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class SpinnerRing;

// The download button of a list or report screen: the user picks "Excel
// (.xlsx)", "CSV" or "PDF", the screen's table model (the one its view
// shows) is written and the save dialog asks where it goes. While an export runs the
// button gives way to a small ring, the rows gathered so far and a stop
// button, so a second export cannot start from it.
class ExportMenuButton : public QWidget {
    Q_OBJECT
public:
    // Called once a format is picked; reports its page fetches to the
    // progress it is given (pass it on to ExportService::fetchAllPages) and
    // answers the model to write, or none when there is nothing to export.
    // The model must live until the export ends (the screen's own model).
    using Loader = std::function<QCoro::Task<QPointer<const TableModel>>(QPointer<ExportProgress>)>;

    ExportMenuButton(QString title, Loader loader, QWidget* parent = nullptr);
    // Writes the screen's model as it stands.
    ExportMenuButton(QString title, const TableModel* model, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    QToolButton* stopButton() const { return m_stop; }
    QLabel* progressLabel() const { return m_progressLabel; }

    // What picking a menu entry starts; finishes when the export has ended
    // in any way (the failure, if any, shown in the message bar).
    QCoro::Task<> exportAs(bool asXlsx);
    // The table printed as a PDF: the title, the line `subtitle` gives (the
    // period) and the columns the screen shows.
    QCoro::Task<> exportPdf();
    void setSubtitle(std::function<QString()> subtitle) { m_subtitle = std::move(subtitle); }
    // The title files are named after, when it follows what is shown (a
    // period, a year).
    void setTitle(const QString& title) { m_title = title; }
    const QString& title() const { return m_title; }

private:
    enum class Format { Xlsx, Csv, Pdf };
    QCoro::Task<> exportTo(Format format);
    void setBusy(bool busy);

    QString m_title;
    Loader m_loader;
    std::function<QString()> m_subtitle;
    bool m_busy = false;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    SpinnerRing* m_spinner = nullptr;
    QLabel* m_progressLabel = nullptr;
    QToolButton* m_stop = nullptr;
    QPointer<ExportProgress> m_progress;
};
