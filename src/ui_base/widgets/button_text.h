#pragma once

#include <QString>

// A button reads "&" as the mark of its keyboard shortcut, so "Gupta & Sons"
// would show as "Gupta _Sons". Text that is not written for a button (names,
// numbers, translated labels) goes through this first.
inline QString buttonText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
