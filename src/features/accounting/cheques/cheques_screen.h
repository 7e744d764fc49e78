#pragma once

#include <QWidget>

class ChequeListPage;
class QTabWidget;

// The cheque register: "Received" and "Issued" tabs, each a ChequeListPage
// that loads when first shown and keeps its rows, page, filter, search and
// scroll while the other tab is shown.
class ChequesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChequesScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    ChequeListPage* receivedPage() const { return m_received; }
    ChequeListPage* issuedPage() const { return m_issued; }

private:
    QTabWidget* m_tabs = nullptr;
    ChequeListPage* m_received = nullptr;
    ChequeListPage* m_issued = nullptr;
};
