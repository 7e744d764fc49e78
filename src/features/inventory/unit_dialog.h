#pragma once

#include "core/models/unit_row.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SpinnerRing;

// Adds a unit, or renames the one it is given, on the server. It closes only
// once the server accepted the unit (a refusal shows the server's message
// and keeps what was typed) or when the user cancels.
class UnitDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnitDialog(std::optional<UnitRow> unit = {}, QWidget* parent = nullptr);

    bool isEdit() const { return m_unit.has_value(); }
    // The trimmed name the server accepted; empty until then.
    QString savedName() const { return m_savedName; }

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* symbolField() const { return m_symbol; }
    QLabel* nameError() const { return m_nameError; }
    QLabel* message() const { return m_message; }
    QPushButton* saveButton() const { return m_save; }

    // The main button and Enter in either field.
    QCoro::Task<> save();

private:
    void refresh();

    std::optional<UnitRow> m_unit;
    QString m_savedName;
    bool m_saving = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLabel* m_nameError = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    SpinnerRing* m_ring = nullptr;
};

// Shows the unit dialog over `context`'s window and completes with the
// saved unit's name, or none when it was cancelled. It reloads nobody's list.
QCoro::Task<std::optional<QString>> showUnitDialog(QWidget* context,
                                                   std::optional<UnitRow> unit = {});
