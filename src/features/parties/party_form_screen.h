#pragma once

#include "core/models/party_display.h"
#include "core/models/party_form.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SaveAndNewButton;
class SaveShortcuts;
class SpinnerRing;

// What a party form needs of its store: the add and the update (the store
// reloads its list and, after an add, hands the party to Tally).
struct PartyFormStore {
    std::function<QCoro::Task<>(PartyBody body)> save;
    std::function<QCoro::Task<>(int id, PartyBody body)> update;
};

// The writes of a party list store (customers or vendors).
template <class Store>
PartyFormStore partyFormStore(Store& store) {
    PartyFormStore s;
    s.save = [&store](PartyBody body) {
        return store.save(body);
    };
    s.update = [&store](int id, PartyBody body) {
        return store.update(id, body);
    };
    return s;
}

// The entry form of a customer or a vendor: new, new with a carried state
// and city (after Save & New), or editing a record. Closes with true after a
// save; Save & New replaces it by a fresh form.
class PartyFormScreen : public QWidget {
    Q_OBJECT
public:
    bool isEditing() const { return m_editId.has_value(); }
    bool isSaving() const { return m_saving; }
    PartyKind kind() const { return m_kind; }

    // The form as it stands.
    party_form::Values values() const;
    const std::optional<QString>& chosenState() const { return m_state; }
    QString gstinHint() const { return m_gstinHint; }
    // The message under a field (objectName of the field), empty when none.
    QString fieldError(const QString& field) const;

    // Validates and saves; with andNew (new forms only) replaces the form by
    // an empty one keeping state and city.
    QCoro::Task<> save(bool andNew = false);

protected:
    PartyFormScreen(PartyKind kind, PartyFormStore store, const QVariant& argument,
                    QWidget* parent = nullptr);

private:
    void build();
    void fill(const party_form::Values& v);
    void gstinChanged(const QString& text);
    void setState(const std::optional<QString>& state);
    bool validate();
    void showErrors();
    void setSaving(bool saving);
    QString noun() const;

    PartyKind m_kind;
    PartyFormStore m_store;
    std::optional<int> m_editId;
    bool m_saving = false;
    std::optional<QString> m_state;
    QString m_gstinHint;
    QString m_nameError, m_phoneError, m_emailError, m_gstinError;

    QLineEdit* m_name = nullptr;
    QLabel* m_nameHelp = nullptr;
    QLineEdit* m_phone = nullptr;
    QLabel* m_phoneHelp = nullptr;
    QLineEdit* m_email = nullptr;
    QLabel* m_emailHelp = nullptr;
    QLineEdit* m_gstin = nullptr;
    QLabel* m_gstinHelp = nullptr;
    QPlainTextEdit* m_address = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_pincode = nullptr;
    QComboBox* m_stateBox = nullptr;
    QLineEdit* m_creditLimit = nullptr;
    QComboBox* m_priceLevel = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_balanceType = nullptr;
    SaveAndNewButton* m_saveAndNew = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
    SaveShortcuts* m_shortcuts = nullptr;
};
