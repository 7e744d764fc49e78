#pragma once

#include <qcoro/qcorotask.h>

#include "ui_base/theme/app_theme.h"
#include "ui_base/theme/theme_colours.h"

#include <QColor>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

// A short message over the bottom of a window: plain text on a coloured
// bar. A window shows at most one; a newer message replaces the older.
class MessageBar {
public:
    static constexpr QRgb kRed = AppTheme::toneRgb(AppTheme::Tone::Danger);
    static constexpr QRgb kGreen = AppTheme::toneRgb(AppTheme::Tone::Success);
    static constexpr QRgb kAmber = AppTheme::toneRgb(AppTheme::Tone::Warning);
    static constexpr QRgb kPlain = ThemeColours::kPlainMessage;
    static constexpr int kDisplayMs = 4000;

    // Shows `text` at the bottom of the window that holds `anyWidgetInWindow`
    // for about four seconds. Does nothing without a widget.
    static void show(QWidget* anyWidgetInWindow, const QString& text,
                     QColor colour = QColor::fromRgba(kRed));
    // As show, with one action button; the bar stays until the user presses
    // the action (which then runs) or dismisses the bar.
    static void showWithAction(QWidget* anyWidgetInWindow, const QString& text, QColor colour,
                               const QString& actionLabel, std::function<void()> action);

    // The bar now shown in that window, or null; for tests and screens that
    // need to look at it.
    static QWidget* current(QWidget* anyWidgetInWindow);
    static QString currentText(QWidget* anyWidgetInWindow);
    static QColor currentColour(QWidget* anyWidgetInWindow);
    static void dismiss(QWidget* anyWidgetInWindow);
};

// Shows friendlyError of the failure in the red bar, with `prefix` in front.
// With `onRetry`, the bar carries a "Retry" action that runs it and stays
// until used or dismissed. Does nothing without a widget.
void showErrorSnackBar(QWidget* context, std::exception_ptr error, const QString& prefix = {},
                       std::function<void()> onRetry = {});
void showErrorSnackBar(QWidget* context, const std::exception& error, const QString& prefix = {},
                       std::function<void()> onRetry = {});
// A sentence of the caller's own in place of a caught failure.
void showErrorSnackBar(QWidget* context, const QString& error, const QString& prefix = {},
                       std::function<void()> onRetry = {});

// Awaits `work`: once it went through, says `done` in green over `context`
// and answers true; a failure is said in red and answers false. Nothing is
// shown when `context` is gone by then.
QCoro::Task<bool> reportSaved(QWidget* context, std::function<QCoro::Task<>()> work, QString done);

// Runs `work` detached from the caller; a failure it throws is shown as an
// error snack bar over `context`, when that still exists.
void runShowingErrors(QWidget* context, std::function<QCoro::Task<>()> work);
