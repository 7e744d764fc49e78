#pragma once

#include <QWidget>

class QTabWidget;
class TallyLiveSyncTab;
class TallyXmlImportTab;

// The page of "/tally": a plain frame titled "Tally Integration" over a tab
// per way of bringing Tally's records in. "XML Import" reads an export file;
// "Live Sync" pulls from a running Tally and holds the connection settings.
class TallyScreen : public QWidget {
    Q_OBJECT
public:
    explicit TallyScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    TallyXmlImportTab* xmlImportTab() const { return m_xmlImport; }
    TallyLiveSyncTab* liveSyncTab() const { return m_liveSync; }

private:
    QTabWidget* m_tabs = nullptr;
    TallyXmlImportTab* m_xmlImport = nullptr;
    TallyLiveSyncTab* m_liveSync = nullptr;
};
