#pragma once

#include "core/models/quotation_entry.h"
#include "core/models/sales_doc_list.h"
#include "ui_base/widgets/document_list_screen.h"

// The list of one kind of quotation-like document (quotations, proforma
// invoices or sales orders) in the server's order, searched on the server
// 300 ms after the last keystroke. The add button and a row open the entry
// form and the detail; page 1 is reloaded whenever they return.
class SalesDocListScreen : public DocumentListScreen {
    Q_OBJECT
public:
    using PageSource = ListCore::PageSource<SalesDoc>;

    SalesDocListModel* model() const { return m_model; }
    const SalesDocListTexts& texts() const { return m_texts; }

protected:
    // `source` reads one page (tests); none: the sales repository.
    SalesDocListScreen(SalesDocKind kind, PageSource source, QWidget* parent);

    void open(int row) override;
    void create() override;

private:
    SalesDocListTexts m_texts;
    SalesDocListModel* m_model = nullptr;
};
