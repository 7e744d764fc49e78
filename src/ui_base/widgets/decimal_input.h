#pragma once

class QLineEdit;

// Number fields take only what can be a number: digits, one '.', and a
// leading '-' only where a negative figure means something (an opening
// balance, a stock correction). Anything else typed or pasted is refused as
// it is typed, so "abc" or "2.5.3" never reaches the form's arithmetic; an
// empty field keeps whatever meaning the form gives it.
enum class DecimalSign { PositiveOnly, Signed };

void acceptDecimalOnly(QLineEdit* field, DecimalSign sign = DecimalSign::PositiveOnly,
                       int decimals = 4);
