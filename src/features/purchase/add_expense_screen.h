#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SaveAndNewButton;
class SaveShortcuts;
class SpinnerRing;

// What a new expense sends.
struct ExpenseDraft {
    QString amount;  // as typed
    QString category;
    QString description;
    QString paymentMode;
    QDate date;

    friend bool operator==(const ExpenseDraft&, const ExpenseDraft&) = default;
};

// The entry form of an expense ("/expenses/add"): amount, one of the nine
// categories, payment mode, description and date. The amount must be a
// number above 0 before anything is sent. "Save Expense" (Ctrl+S) closes the
// form with true once the server took it (or kept it offline); "Save & New"
// (Ctrl+Shift+S) opens an empty form that keeps the category, mode and date
// (a CarryOver of "category", "payment_mode" and "date"). A refusal stays in
// the red bar with everything typed; leaving with typed work asks first.
class AddExpenseScreen : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<>(ExpenseDraft draft)>;

    // `send`: tests; none: the purchase repository.
    explicit AddExpenseScreen(const QVariant& argument = {}, Send send = {},
                              QWidget* parent = nullptr);

    QLineEdit* amountField() const { return m_amount; }
    QLabel* amountError() const { return m_amountError; }
    QComboBox* categoryBox() const { return m_category; }
    QComboBox* modeBox() const { return m_mode; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QPushButton* dateBox() const { return m_dateBox; }
    QPushButton* saveButton() const { return m_save; }
    SaveAndNewButton* saveAndNewButton() const { return m_saveAndNew; }
    QDate date() const { return m_date; }
    bool isSaving() const { return m_saving; }
    ExpenseDraft draft() const;

    void setDate(QDate date);
    QCoro::Task<> save(bool andNew = false);

private:
    void setSaving(bool saving);

    Send m_send;
    QDate m_date;
    bool m_saving = false;
    QLineEdit* m_amount = nullptr;
    QLabel* m_amountError = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_mode = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_dateBox = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
    SaveAndNewButton* m_saveAndNew = nullptr;
    SaveShortcuts* m_shortcuts = nullptr;
};
