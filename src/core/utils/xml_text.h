#pragma once

#include <QString>

// Text as XML 1.0 may hold it: characters the format forbids (C0 controls
// other than tab, line feed and carriage return; U+FFFE and U+FFFF; a
// surrogate without its pair) are left out, so no peer's parser refuses the
// document over a stray byte in a name.
QString xmlAllowedText(const QString& text);
