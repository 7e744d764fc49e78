#pragma once

#include "core/models/status_tone.h"
#include "ui_base/theme/app_theme.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QFrame;
class QBoxLayout;
class QDialog;
class QLabel;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPixmap;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Small builders the screens share, so a heading or a card looks the same
// everywhere.
class SpinnerRing;

namespace ui {

// Adds to `stack` a page with a turning ring in its middle (named
// "loadingSpinner"), the page a list shows while it loads; answers the page.
QWidget* addLoadingPage(QStackedWidget* stack, const QColor& colour);

// A label that shows its text as plain text, never markup; named `name`
// when one is given.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr);
// The column of a dialog's content, its margins and `spacing` between rows,
// headed by `title` (the window's title too) in the dialog title style, a
// plain label named "dialogTitle" that wraps when `wrap` is set.
QVBoxLayout* dialogColumn(QWidget* dialog, const QString& title, int spacing, bool wrap = false);
// A dialog's closing row added to `column`: a text button "Cancel" (named
// "cancelButton", rejecting the dialog) and `confirm` named `confirmName` at
// the right; the caller says what the confirm button does. `cancel`, when
// given, receives the Cancel button.
QPushButton* cancelAndConfirm(QDialog* dialog, QBoxLayout* column, const QString& confirm,
                              const QString& confirmName, QPushButton** cancel = nullptr);
// Adds to `lines` one row per text: `mark` at the top left, the text (plain,
// wrapping, named `name`) beside it; then a stretch under the last.
void addMarkedLines(QVBoxLayout* lines, QWidget* parent, const QStringList& texts,
                    const QPixmap& mark, const QString& name);
// A small 11 px caption over a field.
QLabel* caption(const QString& text, QWidget* parent);
// A plain label in `tone`, at `px` (0: the default size).
QLabel* tonedLabel(const QString& text, QWidget* parent, AppTheme::Tone tone, double px = 0);
// A bold 16 px section heading.
QLabel* sectionHeading(const QString& text, QWidget* parent);
// A text button that opens something ("View All").
QPushButton* linkButton(const QString& text, QWidget* parent);
// Empties a layout whose rows are rebuilt, nested layouts too: each widget
// leaves the screen at once (no lookup by name finds it) and is deleted once
// control returns, as a click on it may be what is running.
void clearLayout(QLayout* layout);
// The line of a list's card: within `margins`, an icon, then a bold title
// over a wrapping subtitle (both plain text, named `titleName` and
// `subtitleName`) taking the width left; further buttons go on into `line`.
struct IconRow {
    QHBoxLayout* line = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
};
IconRow iconRow(QWidget* card, const QIcon& icon, int iconPx, const QString& title,
                const QString& subtitle, const char* titleName, const char* subtitleName,
                const QMargins& margins);
// A turning ring of `px` in the middle of `button`, hidden until a save
// runs (see showSaving).
SpinnerRing* ringInButton(QPushButton* button, int px);
// A form's save button while saving: disabled, without text, its ring
// turning; otherwise enabled and reading `text`.
void showSaving(QPushButton* button, SpinnerRing* ring, bool saving, const QString& text);
// A frame with the card surface.
QFrame* card(QWidget* parent);
// A page of its own: a widget with a column without margins or spacing,
// into which the page's rows go.
QWidget* page(QVBoxLayout** column);
// A search field (named "searchField", with a clear button) in a row of its
// own at the top of a list page, `bottom` pixels above what follows.
QLineEdit* searchRow(QBoxLayout* column, QWidget* parent, int bottom);
// The app bar's "Refresh" action (named "refreshButton").
QToolButton* refreshButton(QWidget* parent = nullptr);

// "rgba(r, g, b, a)" for a style sheet, alpha from 0 to 1.
QString rgbaText(const QColor& colour, double alpha);
// The theme's colour of a tone decided in core.
QColor toneColor(StatusTone tone);
// The theme's tone of the same name.
AppTheme::Tone toneOf(StatusTone tone);

}  // namespace ui
