/*
 * Runs an export from a menu click to the final message as one coroutine. The three menu entries
 * all lead to exportTo(), which asks the loader for a table model, writes it in the chosen format
 * and reports the outcome. setBusy() switches the widget between its menu button and the progress
 * display, and m_busy keeps a second run from starting. The button may be destroyed at any
 * suspension, so the coroutine works from local copies and checks a QPointer before touching
 * members again.
 */
#include "ui_base/widgets/export_menu_button.h"

#include "core/pdf/report_pdf.h"
#include "core/platform/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

const QColor kPlainBar = QColor::fromRgba(MessageBar::kPlain);

// The window's message bar host outlives this button's export when the
// screen is closed meanwhile.
QPointer<QWidget> barHost(QWidget* w) {
    // Taken while the widget still exists; the QPointer turns null if the window itself is
    // destroyed later.
    QWidget* top = w->window();
    return QPointer<QWidget>(top ? top : w);
}

}  // namespace

ExportMenuButton::ExportMenuButton(QString title, Loader loader, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_loader(std::move(loader)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    const QColor ink = QColor::fromRgba(AppTheme::toneRgb(AppTheme::Tone::Muted));
    m_button = new QToolButton(this);
    m_button->setIcon(glyphs::icon(Glyph::ArrowDown, ink));
    m_button->setToolTip(QStringLiteral("Export"));
    m_button->setAccessibleName(QStringLiteral("Export"));
    m_button->setAutoRaise(true);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_button);
    QAction* xlsx =
        m_menu->addAction(glyphs::icon(Glyph::ListBullets, ink), QStringLiteral("Excel (.xlsx)"));
    QAction* csv = m_menu->addAction(glyphs::icon(Glyph::Document, ink), QStringLiteral("CSV"));
    QAction* pdf = m_menu->addAction(glyphs::icon(Glyph::Document, ink), QStringLiteral("PDF"));
    m_button->setMenu(m_menu);
    connect(xlsx, &QAction::triggered, this, [this] { exportAs(true); });
    connect(csv, &QAction::triggered, this, [this] { exportAs(false); });
    connect(pdf, &QAction::triggered, this, [this] { exportPdf(); });
    row->addWidget(m_button);

    m_spinner = new SpinnerRing(20, 2, QColor(), this);
    m_spinner->setFixedSize(20, 20);
    row->addWidget(m_spinner);
    m_progressLabel = new QLabel(this);
    m_progressLabel->setTextFormat(Qt::PlainText);
    row->addWidget(m_progressLabel);
    m_stop = new QToolButton(this);
    m_stop->setIcon(glyphs::icon(Glyph::Close, ink, 16));
    m_stop->setToolTip(QStringLiteral("Stop export"));
    m_stop->setAccessibleName(QStringLiteral("Stop export"));
    m_stop->setAutoRaise(true);
    row->addWidget(m_stop);
    connect(m_stop, &QToolButton::clicked, this, [this] {
        if (m_progress)
            m_progress->cancel();
    });
    setBusy(false);
}

// Wraps a ready model as a loader, so both constructors share one export path. The QPointer
// becomes null if the model is destroyed before the user picks a format, and exportTo() then
// reports that there is nothing to export.
ExportMenuButton::ExportMenuButton(QString title, const TableModel* model, QWidget* parent)
    : ExportMenuButton(
          std::move(title),
          [model = QPointer<const TableModel>(model)](QPointer<ExportProgress>)
              -> QCoro::Task<QPointer<const TableModel>> { co_return model; },
          parent) {}

// Swaps the menu button for the ring, row count and stop button, or back. The label is cleared
// both ways, so a new run never starts with the previous run's count.
void ExportMenuButton::setBusy(bool busy) {
    m_busy = busy;
    m_button->setVisible(!busy);
    m_spinner->setSpinning(busy);
    m_progressLabel->setVisible(busy);
    m_progressLabel->clear();
    m_stop->setVisible(busy);
}

QCoro::Task<> ExportMenuButton::exportAs(bool asXlsx) {
    return exportTo(asXlsx ? Format::Xlsx : Format::Csv);
}

QCoro::Task<> ExportMenuButton::exportPdf() {
    return exportTo(Format::Pdf);
}

QCoro::Task<> ExportMenuButton::exportTo(Format format) {
    if (m_busy)
        co_return;
    // Title, subtitle and message host are read here, before the first co_await, because the
    // members may be gone afterwards. This also keeps one run consistent if setTitle() is called
    // while it is under way.
    QPointer<ExportMenuButton> self(this);
    const QPointer<QWidget> host = barHost(this);
    const QString title = m_title;
    const QString subtitle =
        m_subtitle ? m_subtitle() : QStringLiteral("As on ") + showDate(isoDate(Clock::today()));
    setBusy(true);
    // A child of the button, so it is destroyed with it; the loader receives it as a QPointer for
    // that reason.
    auto* progress = new ExportProgress(this);
    m_progress = progress;
    connect(progress, &ExportProgress::progressed, this, [this](int done, int total) {
        m_progressLabel->setText(QStringLiteral("%1 of %2 rows").arg(done).arg(total));
    });
    const QPointer<ExportProgress> watched(progress);
    // Puts the button back and releases the progress object. It does nothing once the button is
    // gone, so each exit path may call it without a check of its own.
    const auto finish = [&] {
        if (self) {
            setBusy(false);
            if (watched)
                watched->deleteLater();
        }
    };

    QPointer<const TableModel> table;
    try {
        // A local copy, since the loader may be a lambda coroutine whose captures live in the
        // closure object. Calling m_loader directly would leave the suspended coroutine with
        // dangling captures if the button were destroyed meanwhile.
        const Loader loader = m_loader;
        table = co_await loader(watched);
        // A loader may return normally with partial rows after a stop. Throwing here sends that
        // case down the same silent exit as a loader that throws ExportCancelled itself.
        if (watched && watched->isCancelled())
            throw ExportCancelled();
    } catch (const ExportCancelled&) {
        finish();
        co_return;
    } catch (...) {
        if (self) {
            finish();
            showErrorSnackBar(self, std::current_exception(), QStringLiteral("Export failed: "));
        }
        co_return;
    }
    // A missing model and one with zero rows are treated alike, so no empty file is written.
    if (!table || table->rowCount() == 0) {
        finish();
        MessageBar::show(host, QStringLiteral("Nothing to export yet."), kPlainBar);
        co_return;
    }
    try {
        // Stays empty when the export ends without a saved file; no message is shown then.
        std::optional<QString> path;
        if (format == Format::Pdf) {
            // The model is passed by reference across the suspension, which is why it has to
            // outlive the export.
            const QByteArray bytes = co_await ReportPdf::render(*table, title, subtitle);
            const auto fileName = ExportFormat::fileStem(title) + QLatin1Char('_') +
                                  ExportService::today() + QStringLiteral(".pdf");
            path = co_await ExportService::deliverFile(bytes, fileName);
        } else {
            path = co_await ExportService::saveTable(*table, title, format == Format::Xlsx);
        }
        if (path)
            MessageBar::show(host, QStringLiteral("Saved ") + *path, kPlainBar);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception(), QStringLiteral("Export failed: "));
    }
    finish();
}
