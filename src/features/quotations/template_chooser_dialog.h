#pragma once

#include "core/pdf/document_input.h"

#include <QDialog>
#include <optional>

class QPushButton;

// "Choose Template": one row per layout offered for quotations and orders,
// the current one marked. A row closes the dialog with its layout; Escape
// or closing it otherwise picks nothing.
class TemplateChooserDialog : public QDialog {
    Q_OBJECT
public:
    TemplateChooserDialog(InvoiceTemplate current, QWidget* parent = nullptr);

    std::optional<InvoiceTemplate> picked() const { return m_picked; }
    // The row of a layout ("template_classic" …), for tests.
    QPushButton* row(InvoiceTemplate layout) const;

private:
    std::optional<InvoiceTemplate> m_picked;
};
