#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppLocalizations;
class QObject;

// Shown texts in the user's language.
//
// Views are written with English texts and pass every shown text through
// translateUiText, which answers it in the active language (English, Hindi or
// Marathi) or returns it unchanged when no table knows it. Matching is exact
// and case-sensitive: "Sales", "SALES" and "Sales " are three different texts.
//
// Re-labelling when the language changes (no restart): a view sets its texts
// inside one function and hands that function to bindUiTexts:
//
//     bindUiTexts(this, [this] {
//         m_title->setText(translateUiText(QStringLiteral("Customers")));
//         m_save->setText(translateUiText(QStringLiteral("Save")));
//     });
//
// The function runs at once and again every time the active language changes,
// for as long as `owner` lives. Texts that depend on state (a count, a stage of
// a form) are set from the same function, so the function must read the view's
// current state rather than capture values. Colours and text sizes need no such
// code: the theme and the display scale reach every widget through the
// application palette, style sheet and font (see ui_base/theme/app_theme.h).
QString translateUiText(const QString& text);
QString translateUiText(const AppLocalizations& localizations, const QString& text);

// Runs `apply` now and after every change of the active language until `owner`
// is destroyed. User-interface thread only.
void bindUiTexts(QObject* owner, std::function<void()> apply);

// The two tables behind translateUiText, by language code ("hi", "mr").
namespace ui_text {
// The whole-text table's entry for `text`; nothing for English, for a language
// without a table and for a text without an entry.
std::optional<QString> extraTranslation(const QString& languageCode, const QString& text);
// The prefix table's entry for `prefix`, or `prefix` itself.
QString dynamicPrefix(const QString& languageCode, const QString& prefix);
// The keys compared whole before any table (messages, extra-table keys and the
// three language names).
QStringList exactKeys();
}  // namespace ui_text
