/*
 * Builds a dialog with one button per offered layout and remembers the one clicked. A click stores
 * the layout and accepts the dialog, after which the caller reads picked(); any other way of
 * closing leaves that empty.
 */
#include "features/quotations/template_chooser_dialog.h"

#include "core/models/sales_doc_detail.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TemplateChooserDialog::TemplateChooserDialog(InvoiceTemplate current, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("templateChooser"));
    setWindowTitle(QStringLiteral("Choose Template"));
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(4);
    QLabel* heading = ui::plainLabel(QStringLiteral("Choose Template"), this);
    AppTheme::setFontSize(heading, 16, QFont::Bold);
    column->addWidget(heading);
    const QColor accent = AppTheme::tone(AppTheme::Tone::Brand);
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);
    QPushButton* first = nullptr;
    for (const sales_doc_detail::TemplateChoice& c : sales_doc_detail::templateChoices()) {
        const bool selected = c.layout == current;
        auto* row = new QPushButton(this);
        // row() finds the button by this same prefix and layout name, so the two must change
        // together.
        row->setObjectName(QStringLiteral("template_") + InvoiceTemplates::name(c.layout));
        row->setCheckable(true);
        row->setChecked(selected);
        row->setAccessibleName(c.label);
        row->setAccessibleDescription(c.description);
        AppTheme::setButtonVariant(row, AppTheme::ButtonVariant::Text);
        row->setIcon(glyphs::icon(selected ? Glyph::Verified : Glyph::Pending,
                                  selected ? accent : grey, 20));
        row->setText(buttonText(c.label + QLatin1Char('\n') + c.description));
        AppTheme::setButtonLook(row, AppTheme::ButtonLook::Row);
        // Copied because the click handler runs long after the loop reference c has gone.
        const InvoiceTemplate layout = c.layout;
        connect(row, &QPushButton::clicked, this, [this, layout] {
            // Set before accept(), so the choice is in place when the caller is told that the
            // dialog has finished.
            m_picked = layout;
            accept();
        });
        column->addWidget(row);
        // Ends as the row to focus: the current layout, or the top row if the current one is not
        // offered. With rows A, B, C and B current, A is taken first and then replaced by B, while
        // C changes nothing.
        if (selected || !first)
            first = row;
    }
    if (first)
        first->setFocus();
    DialogKeys::install(this, nullptr);
}

QPushButton* TemplateChooserDialog::row(InvoiceTemplate layout) const {
    return findChild<QPushButton*>(QStringLiteral("template_") + InvoiceTemplates::name(layout));
}
