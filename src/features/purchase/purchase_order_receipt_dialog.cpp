#include "features/purchase/purchase_order_receipt_dialog.h"

#include "core/models/purchase_order_display.h"
#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/error_utils.h"
#include "features/purchase/purchase_order_widgets.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using FormLabels::labelled;

GoodsReceiptDialog::GoodsReceiptDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                                       QWidget* parent)
    : QDialog(parent), m_order(std::move(order)) {
    setObjectName(QStringLiteral("goodsReceiptDialog"));
    setWindowTitle(QStringLiteral("Receive Goods"));
    setFixedWidth(520);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    QLabel* heading = ui::plainLabel(windowTitle(), this);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    outer->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QList<QWidget*> chain;
    for (const PurchaseOrderLine& line : lines) {
        if (line.pendingQuantity <= Money())
            continue;
        auto* field = new QLineEdit(purchase_order_display::receiptPrefill(line), body);
        field->setObjectName(QStringLiteral("receiveQuantity"));
        acceptDecimalOnly(field);
        column->addLayout(labelled(purchase_order_display::pendingLabel(line), field, body));
        m_quantities.append({line.id, field});
        chain << field;
    }
    auto* dates = new QHBoxLayout;
    m_date = new PurchaseDateTile(QStringLiteral("Receipt Date"), Clock::today(), body);
    m_date->setObjectName(QStringLiteral("receiptDateTile"));
    m_paymentDate = new PurchaseDateTile(QStringLiteral("Payment Date"), Clock::today(), body);
    m_paymentDate->setObjectName(QStringLiteral("paymentDateTile"));
    dates->addWidget(m_date, 1);
    dates->addWidget(m_paymentDate, 1);
    column->addLayout(dates);
    m_vendorInvoice = new QLineEdit(body);
    m_vendorInvoice->setObjectName(QStringLiteral("vendorInvoiceField"));
    m_vendorInvoice->setMaxLength(100);
    column->addLayout(
        labelled(QStringLiteral("Vendor Invoice No (optional)"), m_vendorInvoice, body));
    m_mode = new QComboBox(body);
    m_mode->setObjectName(QStringLiteral("modeField"));
    QStringList modes{QStringLiteral("Credit")};
    for (const QString& m : paymentModes)
        if (m != QLatin1String("Credit"))
            modes << m;
    m_mode->addItems(modes);
    column->addLayout(labelled(QStringLiteral("Payment Mode"), m_mode, body));
    m_amount = new QLineEdit(QStringLiteral("0"), body);
    m_amount->setObjectName(QStringLiteral("amountField"));
    acceptDecimalOnly(m_amount);
    column->addLayout(labelled(QStringLiteral("Amount Paid Now (₹)"), m_amount, body));
    m_notes = new QPlainTextEdit(body);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
    column->addLayout(labelled(QStringLiteral("Notes (optional)"), m_notes, body));
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    m_buttons = SaveCancelRow(this, QStringLiteral("Create Vendor Bill"), 20, [this] { save(); });
    outer->addLayout(m_buttons.layout());
    resize(520, std::min(680, sizeHint().height() + 40));

    chain << m_vendorInvoice << m_mode << m_amount;
    FormKeys::chain(chain, [this] { DialogKeys::save(this); });
    setSaving(false);
    DialogKeys::install(this, m_buttons.saveButton());
}

void GoodsReceiptDialog::setSaving(bool saving) {
    m_saving = saving;
    for (const auto& q : m_quantities) q.second->setEnabled(!saving);
    m_buttons.setSaving(saving,
                        {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_paymentDate),
                         static_cast<QWidget*>(m_vendorInvoice), static_cast<QWidget*>(m_mode),
                         static_cast<QWidget*>(m_amount), static_cast<QWidget*>(m_notes)});
}

QCoro::Task<> GoodsReceiptDialog::save() {
    if (m_saving)
        co_return;
    QList<OrderLineQuantity> items;
    for (const auto& q : m_quantities) {
        const Money quantity = typedNumberOr(q.second->text().trimmed(), Money());
        if (quantity > Money())
            items << OrderLineQuantity{q.first, quantity};
    }
    if (items.isEmpty()) {
        MessageBar::show(this, QStringLiteral("Enter received quantity for at least one item."),
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    QPointer<GoodsReceiptDialog> self(this);
    QPointer<QWidget> host(parentWidget());
    setSaving(true);
    try {
        const QString date = isoDate(m_date->date().value_or(Clock::today()));
        const QString paymentDate = isoDate(m_paymentDate->date().value_or(Clock::today()));
        const Money paid = typedNumberOr(m_amount->text().trimmed(), Money());
        const GoodsReceipt receipt = co_await PurchaseRepository::instance().receiveGoods(
            m_order.id, date, m_vendorInvoice->text().trimmed(), m_mode->currentText(), paymentDate,
            m_notes->toPlainText().trimmed(), paid, items);
        const QString text = !receipt.message.isEmpty()
                                 ? receipt.message
                                 : QStringLiteral("Goods received and vendor bill created.");
        if (host)
            MessageBar::show(host, text, QColor::fromRgba(MessageBar::kGreen));
        if (!self)
            co_return;
        m_receipt = receipt;
        setSaving(false);
        accept();
    } catch (...) {
        if (self) {
            setSaving(false);
            showErrorSnackBar(this, std::current_exception());
        }
    }
}
