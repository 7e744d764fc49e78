#pragma once

#include "core/models/ledger_books.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SpinnerRing;

// "Add Account": a name and one of the five types, "Expense" first. The
// dialog only gathers; "Save" asks its screen (saveRequested), which keeps
// it open with its input when the account is refused.
class AddAccountDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddAccountDialog(QWidget* parent = nullptr);

    QString name() const;
    QString type() const;  // the value sent: "EXPENSE", …
    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }

    QLineEdit* nameField() const { return m_name; }
    QComboBox* typeBox() const { return m_type; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void saveRequested();

private:
    bool m_saving = false;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
};

// "New Journal Entry", 560 px wide: the date, the narration and the lines of
// a JournalDraft (account, type, amount), "Add Line", the debit and credit
// totals, "Cancel" and "Save". Lines can be deleted while more than two
// remain. Like AddAccountDialog it asks its screen to save.
class JournalEntryDialog : public QDialog {
    Q_OBJECT
public:
    JournalEntryDialog(const QList<LedgerAccount>& accounts, const QDate& date,
                       QWidget* parent = nullptr);

    const JournalDraft& draft() const { return m_draft; }
    void setDate(const QDate& date);
    void addLine();
    void removeLine(int index);
    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }

    // Per line, in order.
    struct LineWidgets {
        QComboBox* account = nullptr;
        QComboBox* type = nullptr;
        QLineEdit* amount = nullptr;
        QToolButton* remove = nullptr;  // null with two lines
    };
    const QList<LineWidgets>& lineWidgets() const { return m_lines; }
    QLabel* dateLabel() const { return m_dateLabel; }
    QPushButton* dateButton() const { return m_dateButton; }
    QLineEdit* narrationField() const { return m_narration; }
    QPushButton* addLineButton() const { return m_addLine; }
    QLabel* debitLabel() const { return m_debit; }
    QLabel* creditLabel() const { return m_credit; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void saveRequested();

private:
    void rebuildLines();
    void refreshTotals();

    QList<LedgerAccount> m_accounts;
    JournalDraft m_draft;
    bool m_saving = false;
    QList<LineWidgets> m_lines;
    QPointer<QObject> m_chain;  // Enter moves through the fields; rebuilt with the lines
    QLabel* m_dateLabel = nullptr;
    QPushButton* m_dateButton = nullptr;
    QLineEdit* m_narration = nullptr;
    QWidget* m_lineHost = nullptr;
    QVBoxLayout* m_lineColumn = nullptr;
    QPushButton* m_addLine = nullptr;
    QLabel* m_debit = nullptr;
    QLabel* m_credit = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
};
