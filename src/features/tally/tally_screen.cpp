/*
 * Builds a page with an app bar on top and a tab widget below, and keeps pointers to the two tabs
 * it creates. The constructor does the whole job. Each tab works on its own: the screen passes
 * nothing between them and connects no signals.
 */
#include "features/tally/tally_screen.h"

#include "features/tally/tally_live_sync_tab.h"
#include "features/tally/tally_xml_import_tab.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TallyScreen::TallyScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TallyScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    buildAppBar(this, outer, QStringLiteral("Tally Integration"));

    // One tab per way in.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tallyTabs"));
    m_tabs->setDocumentMode(true);
    // Added first, so it has index 0 and is the tab showing when the page opens.
    m_xmlImport = new TallyXmlImportTab(m_tabs);
    m_tabs->addTab(m_xmlImport,
                   glyphs::icon(Glyph::Upload, AppTheme::tone(AppTheme::Tone::Brand), 18),
                   QStringLiteral("XML Import"));
    m_liveSync = new TallyLiveSyncTab(m_tabs);
    m_tabs->addTab(m_liveSync, glyphs::icon(Glyph::Sync, AppTheme::tone(AppTheme::Tone::Brand), 18),
                   QStringLiteral("Live Sync"));
    // The stretch of 1 hands the tabs the height left under the app bar.
    outer->addWidget(m_tabs, 1);
}
