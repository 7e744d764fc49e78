#pragma once

#include "features/quotations/sales_doc_list_screen.h"

// "/quotations" and "/proforma-invoices": one kind per list, fixed by the
// route's proforma flag.
class QuotationsScreen : public SalesDocListScreen {
    Q_OBJECT
public:
    explicit QuotationsScreen(bool proforma, PageSource source = {}, QWidget* parent = nullptr);

    bool isProforma() const { return m_proforma; }

private:
    bool m_proforma = false;
};
