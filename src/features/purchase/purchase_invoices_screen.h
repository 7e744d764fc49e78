#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/purchase_bill.h"
#include "ui_base/widgets/document_list_screen.h"

// The purchase bills ("/purchase-invoices") in the server's order, 50 a page,
// searched on the server 300 ms after the last keystroke. A row opens the
// bill's detail and the add button the bill entry form; page 1 is loaded
// again whenever either returns.
class PurchaseInvoicesScreen : public DocumentListScreen {
    Q_OBJECT
public:
    using PageSource = ListCore::PageSource<PurchaseBill>;

    // `source` reads one page (tests); none: the purchase repository.
    explicit PurchaseInvoicesScreen(PageSource source = {}, QWidget* parent = nullptr);

    PagedListModel<PurchaseBill>* model() const { return m_model; }

protected:
    void open(int row) override;
    void create() override;

private:
    PagedListModel<PurchaseBill>* m_model = nullptr;
};
