/*
 * Limits what a text field accepts by giving it a regular expression validator and a hint for
 * numeric input methods.
 */
#include "ui_base/widgets/decimal_input.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

void acceptDecimalOnly(QLineEdit* field, DecimalSign sign, int decimals) {
    if (!field)
        return;
    // Thirteen whole digits hold ₹10,000 crore and a billion units with room.
    const QString pattern = QStringLiteral("^%1\\d{0,13}(\\.\\d{0,%2})?$")
                                .arg(sign == DecimalSign::Signed ? QStringLiteral("-?") : QString())
                                .arg(decimals);
    // With decimals at 2, "12.5", ".5" and an empty text match, and "1.234" does not. The field
    // owns the validator.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}
