#pragma once

#include "core/models/cheque.h"
#include "core/models/payment_entry.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class PartySuggestions;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class SpinnerRing;

// The form of a new cheque of one register: amount, party (with the
// parties of the register's kind suggested from the second letter typed),
// cheque number, bank, branch, cheque date and notes. It closes with true
// once the server took the cheque (or kept it offline); a refusal stays in
// the red bar with everything typed, and leaving with typed work asks first.
class AddChequeScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddChequeScreen(ChequeRegister kind, QWidget* parent = nullptr);

    ChequeForm form() const;
    QCoro::Task<> save();
    void setChequeDate(const QDate& date);
    // Fills the party from suggestion `row`: its name, and its id while the
    // text stays as filled.
    void pickParty(int row);

    bool isSaving() const { return m_saving; }
    int searchesRunning() const;
    const QList<PaymentParty>& suggestions() const;

    QLabel* titleLabel() const { return m_title; }
    QLineEdit* amountField() const { return m_amount; }
    QLineEdit* partyField() const { return m_party; }
    QLineEdit* chequeNoField() const { return m_chequeNo; }
    QLineEdit* bankField() const { return m_bank; }
    QLineEdit* branchField() const { return m_branch; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QPushButton* dateTile() const { return m_dateTile; }
    QListWidget* suggestionList() const;
    QLabel* amountError() const { return m_amountError; }
    QLabel* partyError() const { return m_partyError; }
    QLabel* chequeNoError() const { return m_chequeNoError; }
    QPushButton* saveButton() const { return m_save; }

signals:
    // After a save the server took; the navigator gets true as the result.
    void saved();

private:
    void pickDate();
    void setSaving(bool saving);
    void refreshSearching();

    ChequeRegister m_kind;
    QDate m_date;
    std::optional<qint64> m_partyId;
    bool m_saving = false;

    QLabel* m_title = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_party = nullptr;
    QLineEdit* m_chequeNo = nullptr;
    QLineEdit* m_bank = nullptr;
    QLineEdit* m_branch = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_dateTile = nullptr;
    PartySuggestions* m_results = nullptr;
    SpinnerRing* m_searching = nullptr;
    QLabel* m_amountError = nullptr;
    QLabel* m_partyError = nullptr;
    QLabel* m_chequeNoError = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
};
