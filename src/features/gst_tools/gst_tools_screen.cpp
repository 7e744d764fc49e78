/*
 * Creates the five tools and gives each a tab in one QTabWidget, which an AppScaffold then takes
 * as its content. The tabs are built together in the constructor, so the ones that call reload
 * while being constructed do so even if another tab is shown.
 */
#include "features/gst_tools/gst_tools_screen.h"

#include "features/gst_tools/einvoice_tab.h"
#include "features/gst_tools/gst_tds_tab.h"
#include "features/gst_tools/gstr2b_tab.h"
#include "features/gst_tools/gstr9_tab.h"
#include "l10n/ui_text.h"
#include "ui_base/widgets/app_scaffold.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

GstToolsScreen::GstToolsScreen(int initialTab, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GstToolsScreen"));
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("gstToolsTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    m_einvoice = new EInvoiceTab;
    m_gstr2b = new Gstr2bTab;
    m_gstr9 = new Gstr9Tab;
    m_tds = new GstTdsTab(GstTdsTab::Kind::Register);
    m_receivable = new GstTdsTab(GstTdsTab::Kind::Receivable);
    const QString einvoice = QStringLiteral("e-Invoice / e-Way Bill");
    // The order of these calls fixes what initialTab means, and their number has to agree with
    // kTabCount.
    m_tabs->addTab(m_einvoice, translateUiText(einvoice));
    m_tabs->addTab(m_gstr2b, translateUiText(QStringLiteral("GSTR-2B Matching")));
    m_tabs->addTab(m_gstr9, translateUiText(QStringLiteral("GSTR-9 Annual")));
    m_tabs->addTab(m_tds, translateUiText(QStringLiteral("TDS Register")));
    m_tabs->addTab(m_receivable, translateUiText(QStringLiteral("TDS Receivable")));
    // Runs after the tabs exist, as QTabWidget ignores an index without a page. 4 opens TDS
    // Receivable; -1 and 5 both fall back to 0.
    m_tabs->setCurrentIndex(initialTab >= 0 && initialTab < kTabCount ? initialTab : 0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AppScaffold(QStringLiteral("GST Tools"), m_tabs));
}
