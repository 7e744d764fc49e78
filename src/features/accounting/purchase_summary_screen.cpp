/*
 * Fixes the shared period register to purchases and names the widget.
 */
#include "features/accounting/purchase_summary_screen.h"

PurchaseSummaryScreen::PurchaseSummaryScreen(QWidget* parent)
    : PeriodRegisterScreen(RegisterKind::Purchase, parent) {
    setObjectName(QStringLiteral("PurchaseSummaryScreen"));
}
