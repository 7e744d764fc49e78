#pragma once

#include <QWidget>

class EInvoiceTab;
class GstTdsTab;
class Gstr2bTab;
class Gstr9Tab;
class QTabWidget;

// "GST Tools": five tools under one app bar, one tab each: e-invoice and
// e-way bill, GSTR-2B matching, the GSTR-9 annual summary, the TDS register
// and TDS receivable. Each tab keeps its own state while the page lives.
class GstToolsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 5;

    // initialTab: 0 to 4; anything else opens the first tab.
    explicit GstToolsScreen(int initialTab = 0, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    EInvoiceTab* einvoiceTab() const { return m_einvoice; }
    Gstr2bTab* gstr2bTab() const { return m_gstr2b; }
    Gstr9Tab* gstr9Tab() const { return m_gstr9; }
    GstTdsTab* tdsTab() const { return m_tds; }
    GstTdsTab* receivableTab() const { return m_receivable; }

private:
    QTabWidget* m_tabs = nullptr;
    EInvoiceTab* m_einvoice = nullptr;
    Gstr2bTab* m_gstr2b = nullptr;
    Gstr9Tab* m_gstr9 = nullptr;
    GstTdsTab* m_tds = nullptr;
    GstTdsTab* m_receivable = nullptr;
};
