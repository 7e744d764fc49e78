#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// "Check for Updates" from the settings hub, over `parent`'s window: a modal
// "Checking for updates…" that cannot be dismissed while the check runs, then
// the update dialog when a newer build is offered, the green "You are on the
// latest version (…)." when not, or "Could not reach update server. Check
// your internet connection." for four seconds when the check gave no result.
// Completes once that message or dialog is shown; never throws, so a caller
// may start it and let it run.
QCoro::Task<> runCheckForUpdates(QWidget* parent);

// Gives UpdatePrompt its check (UpdateService::checkForUpdate, showing only
// an available update) and its dialog (UpdateDialog). Called once at start;
// nothing is loaded until the first check runs.
void installUpdatePrompt();
