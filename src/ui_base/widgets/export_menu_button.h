#pragma once

#include "core/export/export_format.h"
#include "core/export/export_service.h"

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
// (.xlsx)" or "CSV", the screen's loader builds the table, the file is
// written and the save dialog asks where it goes. While an export runs the
// button gives way to a small ring, the rows gathered so far and a stop
// button, so a second export cannot start from it.
class ExportMenuButton : public QWidget {
    Q_OBJECT
public:
    // Called once a format is picked; reports its page fetches to the
    // progress it is given (pass it on to ExportService::fetchAllPages) and
    // answers the table, or none when there is nothing to export.
    using Loader =
        std::function<QCoro::Task<std::optional<ExportTableData>>(QPointer<ExportProgress>)>;

    ExportMenuButton(QString title, Loader loader, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    QToolButton* stopButton() const { return m_stop; }
    QLabel* progressLabel() const { return m_progressLabel; }

    // What picking a menu entry starts; finishes when the export has ended
    // in any way (the failure, if any, shown in the message bar).
    QCoro::Task<> exportAs(bool asXlsx);

private:
    void setBusy(bool busy);

    QString m_title;
    Loader m_loader;
    bool m_busy = false;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    SpinnerRing* m_spinner = nullptr;
    QLabel* m_progressLabel = nullptr;
    QToolButton* m_stop = nullptr;
    QPointer<ExportProgress> m_progress;
};
