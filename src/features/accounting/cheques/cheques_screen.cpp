/*
 * Builds the cheque register as two tabs over one page class, one page for each register kind, and
 * puts them in a scaffold with a single export button. Both pages are built at once, but a
 * register is read when its tab is first shown: the tab change signal starts a page, and the
 * constructor starts the first one itself. The export button follows the current tab as well, so
 * its title and its rows belong to the same register.
 */
#include "features/accounting/cheques/cheques_screen.h"

#include "core/platform/clock.h"
#include "core/utils/date_utils.h"
#include "features/accounting/cheques/cheque_list_page.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/export_menu_button.h"
#include "ui_base/widgets/glyphs.h"

#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Wraps a model already at hand in a task that finishes at once, because the export button takes
// its data as a task.
QCoro::Task<QPointer<const TableModel>> modelOf(QPointer<const TableModel> model) {
    co_return model;
}

QString exportTitle(const ChequeListPage* page) {
    return cheques::typeLabel(page->kind()) + QStringLiteral(" Cheques");
}

}  // namespace

ChequesScreen::ChequesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChequesScreen"));
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("chequeTabs"));
    m_tabs->setDocumentMode(true);
    m_received = new ChequeListPage(ChequeRegister::Received);
    m_issued = new ChequeListPage(ChequeRegister::Issued);
    const QColor muted = AppTheme::tone(AppTheme::Tone::Muted);
    m_tabs->addTab(m_received, glyphs::icon(Glyph::ArrowSouthWest, muted, 18),
                   translateUiText(QStringLiteral("Received")));
    m_tabs->addTab(m_issued, glyphs::icon(Glyph::ArrowNorthEast, muted, 18),
                   translateUiText(QStringLiteral("Issued")));
    // A page reads its register when it is first shown, and only then.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* page = qobject_cast<ChequeListPage*>(m_tabs->widget(index)))
            page->start();
    });
    // Started by hand: adding the first tab made it current before the connection above existed,
    // so that change went unheard.
    m_received->start();

    // The export writes the cheques the shown register has loaded.
    auto* exportMenu =
        new ExportMenuButton(exportTitle(m_received), [this](QPointer<ExportProgress>) {
            // Looked up when the export runs, not captured, so the rows come from the tab then on
            // show.
            auto* page = qobject_cast<ChequeListPage*>(m_tabs->currentWidget());
            return modelOf(QPointer<const TableModel>(page ? page->model() : nullptr));
        });
    exportMenu->setObjectName(QStringLiteral("exportButton"));
    exportMenu->setSubtitle(
        [] { return QStringLiteral("As on ") + showDate(isoDate(Clock::today())); });
    connect(m_tabs, &QTabWidget::currentChanged, exportMenu, [this, exportMenu] {
        if (auto* page = qobject_cast<ChequeListPage*>(m_tabs->currentWidget()))
            exportMenu->setTitle(exportTitle(page));
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AppScaffold(QStringLiteral("Cheques"), m_tabs, {exportMenu}));
}
