#pragma once

#include <QWidget>

class QTabWidget;
class TallyXmlImportTab;

// The page of "/tally": a plain frame titled "Tally Integration" over a tab
// per way of bringing Tally's records in. "XML Import" reads an export file.
class TallyScreen : public QWidget {
    Q_OBJECT
public:
    explicit TallyScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    TallyXmlImportTab* xmlImportTab() const { return m_xmlImport; }

private:
    QTabWidget* m_tabs = nullptr;
    TallyXmlImportTab* m_xmlImport = nullptr;
};
