#pragma once

#include "ui_base/widgets/clickable_card.h"

#include <qcoro/qcorotask.h>

class QLabel;
class ToggleSwitch;

// The settings hub's "Round Off Totals" row: a switch bound to the
// business setting round_off_enabled, which gives the first state of the
// round-off switch in the invoice, purchase and expense forms. The state is
// read once from the business settings when the row is made; turning the
// switch (a click, or Enter or Space on the row) saves it on the server.
// While the save runs the switch is disabled; a refused or failed save puts
// it back and says why in red, so it never shows a value the server did not
// take.
class RoundOffSettingTile : public ClickableCard {
    Q_OBJECT
public:
    explicit RoundOffSettingTile(QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    bool isSaving() const { return m_saving; }
    ToggleSwitch* toggle() const { return m_switch; }

    // Saves `value` ("1" or "0"); the switch shows it at once.
    QCoro::Task<> set(bool value);

signals:
    // After each save has ended, whichever way (tests wait on it).
    void saveFinished();

private:
    void showState();

    bool m_on = false;
    bool m_saving = false;
    ToggleSwitch* m_switch = nullptr;
};
