#pragma once

class QAbstractButton;
class QDialog;
class QWidget;

// The keyboard rule of every dialog that takes input, written once:
//
//   - it opens with the focus on its first field (in reading order: top to
//     bottom, then left to right), or on the widget a dialog marks with
//     PageFocus::setInitialFocus; a dialog without fields keeps the control
//     it focused itself, else its first control;
//   - Tab walks its controls in reading order, rows added later included
//     (PageFocus::tabInReadingOrder after rebuilding them), and leaves a
//     text box rather than typing a tab into it;
//   - Ctrl+S anywhere in it presses its save button (when enabled: nothing
//     while a save runs), and so does Enter in its last field: through the
//     dialog's FormKeys::chain, which moves from field to field before that,
//     or as the dialog's default button (a dialog that set another default
//     keeps it);
//   - Escape and the window's close button cancel, asking "Discard
//     changes?" once something was typed (LeaveGuard::guardDialog); a
//     picker (a date, a customer, a template) holds no work of its own, so
//     Escape closes it at once whatever was typed into its search.
//
// A dialog calls install() at the end of its constructor:
//     DialogKeys::install(this, m_save);
// A chooser without a save action passes no button: focus and Escape apply.
namespace DialogKeys {

enum class Escape { AsksWhenTyped, Cancels };

void install(QDialog* dialog, QAbstractButton* save, Escape escape = Escape::AsksWhenTyped);

// The button install() was given, or null.
QAbstractButton* saveButton(const QDialog* dialog);

// Presses the save button of `dialog` when it is enabled and shown; false
// otherwise.
bool save(QDialog* dialog);

}  // namespace DialogKeys
