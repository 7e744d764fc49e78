/*
 * Fixes the shared period register to its sales kind and sets its object name.
 */
#include "features/accounting/sales_summary_screen.h"

SalesSummaryScreen::SalesSummaryScreen(QWidget* parent)
    : PeriodRegisterScreen(RegisterKind::Sales, parent) {
    setObjectName(QStringLiteral("SalesSummaryScreen"));
}
