/*
 * Builds the button that gives an invoice line its serial numbers: a click reads the line afresh,
 * runs the picker and hands the chosen list to the caller's apply.
 */
#include "features/business_plus/serial_line_button.h"

#include "ui_base/widgets/message_bar.h"
#include "features/business_plus/serial_numbers_screen.h"

#include <QPointer>
#include <QPushButton>
#include <cmath>

QString serialButtonText(qsizetype count) {
    return QStringLiteral("S/N (%1)").arg(count);
}

QPushButton* serialLineButton(QWidget* context, const InvoiceEntryLine& line,
                              std::function<const InvoiceEntryLine*()> current,
                              std::function<void(QStringList)> apply) {
    if (!line.product || !line.product->trackSerial)
        return nullptr;
    auto* button = new QPushButton(serialButtonText(line.serialNos.size()));
    button->setObjectName(QStringLiteral("line_serials"));
    button->setToolTip(QStringLiteral("Pick serial numbers"));
    QPointer<QWidget> screen(context);
    QObject::connect(button, &QPushButton::clicked, button, [screen, button, current, apply] {
        // The line may have been removed or changed since the button was made, so it is fetched
        // again at each click.
        const InvoiceEntryLine* l = current();
        if (!screen || !l || !l->product)
            return;
        // Copied out, because the pointer from current need not stay valid while the picker is
        // open.
        const Product product = *l->product;
        // Rounds to the nearest whole number, halves away from zero: 2.5 asks for 3 serials.
        const int quantity = int(std::llround(l->qtyInPrimaryUnit().toDouble()));
        const QStringList preselected = l->serialNos;
        QPointer<QPushButton> shown(button);
        runShowingErrors(screen,
                         [screen, product, quantity, preselected, apply, shown]() -> QCoro::Task<> {
                             const std::optional<QStringList> picked =
                                 co_await pickSerials(screen, product, quantity, preselected);
                             if (!picked || !screen)
                                 co_return;
                             apply(*picked);
                             // apply is the caller's code and may rebuild the line, so the button
                             // is touched only if it still exists.
                             if (shown)
                                 shown->setText(serialButtonText(picked->size()));
                         });
    });
    return button;
}
