/*
 * Lets the user choose a portal JSON file, has the server match it and shows the outcome as tiles
 * and a filtered table. pickAndMatch drives the whole run: dialog, background read, server call,
 * then m_result and showResult. Tapping a tile changes m_filter and calls showResult again, so
 * filtering works on the stored result without another request. The status tiles, the counts in
 * the reply and kMatchStatuses are paired by index, so their orders must agree.
 */
#include "features/gst_tools/gstr2b_tab.h"

#include "core/platform/file_dialogs.h"
#include "core/repositories/business_tools_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/in_background.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <qcoro/qcorofuture.h>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes an index into kMatchStatuses, not a status name. The tone is dereferenced directly, so a
// status added to that list needs a tone as well.
QColor statusColour(qsizetype status) {
    return ui::toneColor(*gst_tools::statusTone(gst_tools::kMatchStatuses[status]));
}

// The file's bytes, decoded: read and parsed away from the UI thread, as a
// portal file for a large business runs to megabytes.
QJsonValue readPortalFileAt(const QString& path) {
    // Widgets must not be touched from this function, since Qt ties them to the UI thread. A
    // failure leaves as an exception instead of being shown from here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The file could not be opened: %1").arg(file.errorString()));
    return gst_tools::readPortalFile(file.readAll());
}

}  // namespace

Gstr2bTab::Gstr2bTab(QWidget* parent) : ReportScreen(QStringLiteral("GSTR-2B Matching"), parent) {
    setObjectName(QStringLiteral("Gstr2bTab"));
    setEmbedded();

    m_choose = new QPushButton(translateUiText(QStringLiteral("Choose GSTR-2B JSON")));
    m_choose->setObjectName(QStringLiteral("chooseGstr2bButton"));
    AppTheme::setButtonVariant(m_choose, AppTheme::ButtonVariant::Filled);
    m_choose->setIcon(glyphs::icon(Glyph::Upload, AppTheme::current().onPrimary, 18));
    m_choose->setDefault(true);
    // A QCoro task starts at once and runs on after its Task object is destroyed, so letting the
    // local go out of scope does not cancel the match.
    connect(m_choose, &QPushButton::clicked, this,
            [this] { const QCoro::Task<> started = pickAndMatch(); });
    m_spinner = new SpinnerRing(16, 2, AppTheme::tone(AppTheme::Tone::Brand));
    m_spinner->setObjectName(QStringLiteral("gstr2bProgress"));
    m_spinner->setSpinning(false);
    m_spinner->hide();
    addControl(m_choose);
    addControl(m_spinner);
    ExportMenuButton* exporter = enableExport(gst_tools::matchExportTitle(QString()));
    // There is nothing to export before the first match; showResult brings the button back.
    exporter->hide();

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    setBody(body);  // first: the table it takes below stays shown
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* hint = ui::plainLabel(
        translateUiText(QStringLiteral(
            "GST portal → Returns → GSTR-2B → Download JSON. The app matches it with your "
            "purchase bills by supplier GSTIN and invoice number.")),
        body);
    hint->setObjectName(QStringLiteral("gstr2bHint"));
    hint->setWordWrap(true);
    AppTheme::setFontSize(hint, 12);
    muteText(hint);
    column->addWidget(hint);

    m_resultPart = new QWidget(body);
    auto* result = new QVBoxLayout(m_resultPart);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(12);
    m_period = ui::plainLabel(QString(), m_resultPart);
    m_period->setObjectName(QStringLiteral("gstr2bPeriod"));
    AppTheme::setFontSize(m_period, 15, QFont::Bold);
    result->addWidget(m_period);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // Tiles are appended in kMatchStatuses order, which showResult relies on when it pairs tile i
    // with count i and status i.
    for (int i = 0; i < gst_tools::kMatchStatuses.size(); ++i) {
        const QString& status = gst_tools::kMatchStatuses[i];
        auto* tile = new SummaryTile(gst_tools::statusLabel(status), QStringLiteral("0"),
                                     statusColour(i), m_resultPart);
        tile->setObjectName(QStringLiteral("tile_") + status);
        // eventFilter gets just the tapped object, so the tile itself carries the status name it
        // stands for.
        tile->setProperty("status", status);
        // Lets the tile take keyboard focus, without which the key handling in eventFilter would
        // not be reached.
        tile->setFocusPolicy(Qt::StrongFocus);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setToolTip(translateUiText(QStringLiteral("Show only these rows")));
        tile->installEventFilter(this);
        tiles->addWidget(tile, 1);
        m_statusTiles << tile;
    }
    // Kept out of m_statusTiles and given no event filter, so tapping it does not change the rows.
    m_riskTile = new SummaryTile(QStringLiteral("ITC at risk"), CurrencyUtils::format(0),
                                 AppTheme::tone(AppTheme::Tone::Danger), m_resultPart);
    m_riskTile->setObjectName(QStringLiteral("tile_itc_at_risk"));
    tiles->addWidget(m_riskTile, 1);
    result->addLayout(tiles);
    column->addWidget(m_resultPart, 1);
    placeTable(result, 1);
    setEmptyText(QStringLiteral("No invoices with this status."));
    m_resultPart->hide();
    reload();  // no loader: shows the page at once
}

// Turns a mouse release, or Return, Enter or Space, on a status tile into tapStatus and consumes
// the event. Everything else goes on to the base class.
bool Gstr2bTab::eventFilter(QObject* watched, QEvent* event) {
    const bool tap = event->type() == QEvent::MouseButtonRelease;
    bool key = false;
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        key = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
    }
    // The cast pointer is just compared with the stored tiles; nothing is read through it.
    if ((tap || key) && m_statusTiles.contains(static_cast<SummaryTile*>(watched))) {
        tapStatus(watched->property("status").toString());
        return true;
    }
    return ReportScreen::eventFilter(watched, event);
}

void Gstr2bTab::tapStatus(const QString& status) {
    // A new match does not reset the filter, so the status chosen for one file still applies to
    // the next.
    m_filter = m_filter == status ? gst_tools::kAllRows : status;
    showResult();
}

void Gstr2bTab::setBusy(bool busy) {
    m_busy = busy;
    m_choose->setEnabled(!busy);
    // The icon is dropped while busy and the spinner beside the button takes over as the sign of
    // progress.
    m_choose->setIcon(busy ? QIcon()
                           : glyphs::icon(Glyph::Upload, AppTheme::current().onPrimary, 18));
    m_spinner->setVisible(busy);
    m_spinner->setSpinning(busy);
}

void Gstr2bTab::showResult() {
    // No match has succeeded yet, so the result part and the export button stay hidden.
    if (!m_result)
        return;
    const gst_tools::MatchResult& r = *m_result;
    m_period->setText(translateUiText(QStringLiteral("Period")) + QLatin1Char(' ') + r.period);
    for (int i = 0; i < m_statusTiles.size(); ++i) {
        // A count missing from the reply shows as 0.
        m_statusTiles[i]->setValue(r.counts.value(i, QStringLiteral("0")));
        // The chosen tile is outlined in its colour; the others fade back.
        const bool chosen = m_filter == gst_tools::kMatchStatuses[i];
        m_statusTiles[i]->setColour(statusColour(i));
        m_statusTiles[i]->setProperty("chosen", chosen);
        m_statusTiles[i]->setLabel(gst_tools::statusLabel(gst_tools::kMatchStatuses[i]) +
                                   (chosen ? QStringLiteral(" ✓") : QString()));
    }
    m_riskTile->setValue(CurrencyUtils::format(r.itcAtRisk.toDouble()));
    // The model receives the rows that pass m_filter, so this has to run again after each change
    // of filter.
    gst_tools::matchTable(*model(), r, m_filter);
    exportButton()->setTitle(gst_tools::matchExportTitle(r.period));
    exportButton()->show();
    m_resultPart->show();
}

QCoro::Task<> Gstr2bTab::pickAndMatch() {
    if (m_busy)
        co_return;
    // The tab can be destroyed while this coroutine is suspended. The guard is checked before
    // members are used again after an await.
    QPointer<Gstr2bTab> self(this);
    const auto title = translateUiText(QStringLiteral("Choose GSTR-2B JSON"));
    const std::optional<QString> path = co_await FileDialogs::instance().openFile(
        this, title, QStringLiteral("JSON files (*.json)"));
    // No path and an empty path both count as a cancelled dialog, and a result already on screen
    // stays as it was.
    if (!self || !path || path->isEmpty())
        co_return;
    setBusy(true);
    try {
        // The lambda owns a copy of the path, so the background work does not refer back into this
        // coroutine.
        auto read = [file = *path] {
            return readPortalFileAt(file);
        };
        // The tab is not touched between this await and the next, so one check after both is
        // enough.
        const QJsonValue file = co_await inBackground(read);
        gst_tools::MatchResult result =
            co_await BusinessToolsRepository::instance().matchGstr2b(file);
        if (!self)
            co_return;
        m_result = std::move(result);
        setBusy(false);
        showResult();
    } catch (...) {
        // m_result is replaced only after both steps succeed, so a failed run leaves the previous
        // match visible and unlocks the button for another try.
        if (self) {
            self->setBusy(false);
            showErrorSnackBar(self, std::current_exception());
        }
    }
}
