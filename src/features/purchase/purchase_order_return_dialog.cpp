#include "features/purchase/purchase_order_return_dialog.h"

#include "core/models/purchase_order_display.h"
#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "features/purchase/purchase_order_widgets.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using FormLabels::labelled;

PurchaseReturnDialog::PurchaseReturnDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                                           QWidget* parent)
    : QDialog(parent), m_order(std::move(order)) {
    setObjectName(QStringLiteral("purchaseReturnDialog"));
    setWindowTitle(QStringLiteral("Purchase Return"));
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
        if (line.netReceivedQuantity <= Money())
            continue;
        auto* field = new QLineEdit(QStringLiteral("0"), body);
        field->setObjectName(QStringLiteral("returnQuantity"));
        acceptDecimalOnly(field);
        column->addLayout(labelled(purchase_order_display::returnableLabel(line), field, body));
        m_quantities.append({line.id, field});
        chain << field;
    }
    m_date = new PurchaseDateTile(QStringLiteral("Return Date"), Clock::today(), body);
    m_date->setObjectName(QStringLiteral("returnDateTile"));
    column->addWidget(m_date);
    m_reason =
        new QPlainTextEdit(QStringLiteral("Purchase return against ") + m_order.orderNumber, body);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setTabChangesFocus(true);
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 24);
    column->addLayout(labelled(QStringLiteral("Reason"), m_reason, body));
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    m_buttons = SaveCancelRow(this, QStringLiteral("Create Debit Note"), 20, [this] { save(); });
    outer->addLayout(m_buttons.layout());
    resize(520, std::min(600, sizeHint().height() + 40));

    FormKeys::chain(chain, [this] { DialogKeys::save(this); });
    setSaving(false);
    DialogKeys::install(this, m_buttons.saveButton());
}

void PurchaseReturnDialog::setSaving(bool saving) {
    m_saving = saving;
    for (const auto& q : m_quantities) q.second->setEnabled(!saving);
    m_buttons.setSaving(saving, {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_reason)});
}

QCoro::Task<> PurchaseReturnDialog::save() {
    if (m_saving)
        co_return;
    QList<OrderLineQuantity> items;
    for (const auto& q : m_quantities) {
        const Money quantity = typedNumberOr(q.second->text().trimmed(), Money());
        if (quantity > Money())
            items << OrderLineQuantity{q.first, quantity};
    }
    if (items.isEmpty()) {
        MessageBar::show(this, QStringLiteral("Enter returned quantity for at least one item."),
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    QPointer<PurchaseReturnDialog> self(this);
    QPointer<QWidget> host(parentWidget());
    setSaving(true);
    try {
        const QString date = isoDate(m_date->date().value_or(Clock::today()));
        const PurchaseReturnResult result =
            co_await PurchaseRepository::instance().createPurchaseReturn(
                m_order.id, date, m_reason->toPlainText().trimmed(), items);
        const QString text = QStringLiteral("Purchase return created: ") + result.debitNumber;
        if (host)
            MessageBar::show(host, text, QColor::fromRgba(MessageBar::kGreen));
        if (!self)
            co_return;
        setSaving(false);
        accept();
    } catch (...) {
        if (self) {
            setSaving(false);
            showErrorSnackBar(this, std::current_exception());
        }
    }
}
