/*
 * Builds a dialog of quantity fields for order lines and sends the amounts entered. A subclass
 * adds its fields with addQuantity and then calls finish, which places the buttons, sets the
 * height and links the keys. Its save() can hand a submit function to send, which collects the
 * quantities, locks the fields during the wait and closes the dialog on success.
 */
#include "features/purchase/order_quantities_dialog.h"

#include "core/utils/decimal_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

OrderQuantitiesDialog::OrderQuantitiesDialog(PurchaseOrder order, const QString& name,
                                             const QString& title, QWidget* parent)
    : QDialog(parent), m_order(std::move(order)) {
    setObjectName(name);
    setWindowTitle(title);
    setFixedWidth(520);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    QLabel* heading = ui::plainLabel(windowTitle(), this);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    outer->addWidget(heading);

    // Only the fields scroll; the heading above and the buttons added by finish stay in view.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);
}

QWidget* OrderQuantitiesDialog::body() const {
    return m_scroll->widget();
}

void OrderQuantitiesDialog::addQuantity(int lineId, const QString& label, const QString& prefill,
                                        const QString& name) {
    auto* field = new QLineEdit(prefill, body());
    field->setObjectName(name);
    acceptDecimalOnly(field);
    m_column->addLayout(FormLabels::labelled(label, field, body()));
    // The line id is stored beside its field, so send can build its items without going back to
    // the order.
    m_quantities.append({lineId, field});
    m_chain << field;
}

// Call once, after the last addQuantity: a later field would land below the stretch and miss the
// Enter chain. The subclass's own fields must exist by then, since the virtual fields() is called
// here, so this cannot run from the base constructor.
void OrderQuantitiesDialog::finish(const QString& saveText, int maxHeight, QList<QWidget*> fields) {
    m_column->addStretch(1);
    m_buttons = SaveCancelRow(this, saveText, 20, [this] { save(); });
    static_cast<QVBoxLayout*>(layout())->addLayout(m_buttons.layout());
    // Leaves 40 pixels above the size hint, up to the limit: with maxHeight 600, a hint of 500
    // gives 540 and a hint of 580 gives 600.
    resize(520, std::min(maxHeight, sizeHint().height() + 40));
    FormKeys::chain(m_chain + fields, [this] { DialogKeys::save(this); });
    // `this->` is needed because the parameter `fields` hides the method of that name.
    setSaving(false, this->fields());
    DialogKeys::install(this, m_buttons.saveButton());
}

void OrderQuantitiesDialog::setSaving(bool saving, QList<QWidget*> fields) {
    m_saving = saving;
    for (const auto& q : m_quantities) q.second->setEnabled(!saving);
    for (QWidget* field : fields) field->setEnabled(!saving);
    // The list is empty because the fields were already switched in the loops above.
    m_buttons.setSaving(saving, {});
}

QCoro::Task<> OrderQuantitiesDialog::send(
    QString noneText, std::function<QCoro::Task<QString>(QList<OrderLineQuantity>)> submit) {
    // A second save during the wait ends here, so the same quantities are not sent twice.
    if (m_saving)
        co_return;
    QList<OrderLineQuantity> items;
    for (const auto& q : m_quantities) {
        const Money quantity = typedNumberOr(q.second->text().trimmed(), Money());
        // Zero and negative quantities are left out: 5, 0 and 2 send two items, each with its own
        // line id.
        if (quantity > Money())
            items << OrderLineQuantity{q.first, quantity};
    }
    if (items.isEmpty()) {
        MessageBar::show(this, noneText, QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    QPointer<OrderQuantitiesDialog> self(this);
    // The success message goes on the parent because the dialog itself closes. The two are tracked
    // separately, as either may be destroyed during the wait; with no parent, no message is shown.
    QPointer<QWidget> host(parentWidget());
    setSaving(true, fields());
    try {
        const QString done = co_await submit(items);
        if (host)
            MessageBar::show(host, done, QColor::fromRgba(MessageBar::kGreen));
        if (!self)
            co_return;
        setSaving(false, fields());
        accept();
    } catch (...) {
        // The fields are enabled again with their text untouched, so the user can correct and
        // resend.
        if (self) {
            setSaving(false, fields());
            showErrorSnackBar(this, std::current_exception());
        }
    }
}
