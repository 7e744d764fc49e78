#pragma once

#include "core/models/payment_entry.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <optional>

class ClickableCard;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class PartySuggestions;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SaveAndNewButton;
class SaveShortcuts;

// Records a payment received from a customer (Payment In) or made to a vendor
// (Payment Out): the amount, the party found by searching, the open invoices
// or bills it settles ("Paying now" per invoice, spread in list order), the
// TDS the customer withheld, or an advance. Opened with a CarryOver after
// Save & New (payment mode and date). Closes with true after a save, also
// when Save & New replaces it by a fresh form.
class AddPaymentScreen : public QWidget {
    Q_OBJECT
public:
    AddPaymentScreen(bool receipt, const QVariant& argument = {}, QWidget* parent = nullptr);

    // One open invoice as drawn.
    struct InvoiceRow {
        qint64 id = 0;
        ClickableCard* card = nullptr;
        QCheckBox* check = nullptr;
        QLabel* due = nullptr;
        QLabel* status = nullptr;
        QWidget* payLine = nullptr;
        QLineEdit* paying = nullptr;
        QPushButton* full = nullptr;
        QLabel* note = nullptr;
    };

    const PaymentEntry& entry() const { return m_entry; }
    QLineEdit* amountField() const { return m_amount; }
    QLabel* amountError() const { return m_amountError; }
    QComboBox* tdsSectionBox() const { return m_tdsSection; }
    QLineEdit* tdsAmountField() const { return m_tdsAmount; }
    QLabel* tdsError() const { return m_tdsError; }
    QLabel* tdsSummary() const { return m_tdsSummary; }
    QLineEdit* partyField() const { return m_party; }
    QListWidget* partyResults() const;
    QPushButton* selectAllButton() const { return m_selectAll; }
    ClickableCard* advanceRow() const { return m_advanceRow; }
    QLabel* emptyInvoices() const { return m_noInvoices; }
    const QList<InvoiceRow>& invoiceRows() const { return m_rows; }
    QLabel* selectionLabel() const { return m_selectionText; }
    QLabel* unallocatedLabel() const { return m_unallocated; }
    QComboBox* modeBox() const { return m_mode; }
    QPushButton* dateTile() const { return m_dateTile; }
    QLineEdit* referenceField() const { return m_reference; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QPushButton* saveButton() const { return m_save; }
    SaveAndNewButton* saveAndNewButton() const { return m_saveAndNew; }
    QDate date() const { return m_date; }
    std::optional<qint64> partyId() const { return m_partyId; }
    bool isSaving() const { return m_saving; }
    bool isSearching() const;
    bool isLoadingInvoices() const { return m_loadingInvoices; }

    QCoro::Task<> searchParties(QString text);
    // As picking the row of the party results.
    void pickParty(int row);
    QCoro::Task<> loadOpenInvoices(qint64 partyId);
    void setDate(const QDate& date);
    QCoro::Task<> save(bool andNew = false);

private:
    void buildForm();
    void buildInvoiceRows();
    void refresh();
    void partyEdited(const QString& text);
    void pickDate();
    bool holdsInput() const;

    PaymentEntry m_entry;
    QString m_paymentMode = QStringLiteral("Cash");
    QDate m_date;
    std::optional<qint64> m_partyId;
    bool m_loadingInvoices = false;
    bool m_saving = false;
    int m_invoiceLoads = 0;  // a newer party makes an older invoice reply stale

    SaveShortcuts* m_shortcuts = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_amountError = nullptr;
    QLabel* m_autoNote = nullptr;
    QComboBox* m_tdsSection = nullptr;
    QLineEdit* m_tdsAmount = nullptr;
    QWidget* m_tdsAmountBox = nullptr;
    QLabel* m_tdsError = nullptr;
    QLabel* m_tdsSummary = nullptr;
    QLineEdit* m_party = nullptr;
    QLabel* m_searchingNote = nullptr;
    PartySuggestions* m_results = nullptr;
    QLabel* m_loadingNote = nullptr;
    QFrame* m_invoiceBox = nullptr;
    QLabel* m_invoiceHeader = nullptr;
    QPushButton* m_selectAll = nullptr;
    QVBoxLayout* m_rowColumn = nullptr;
    QLabel* m_noInvoices = nullptr;
    ClickableCard* m_advanceRow = nullptr;
    QLabel* m_advanceMark = nullptr;
    QList<InvoiceRow> m_rows;
    QFrame* m_summary = nullptr;
    QLabel* m_selectionText = nullptr;
    QLabel* m_allocatedText = nullptr;
    QLabel* m_unallocated = nullptr;
    QComboBox* m_mode = nullptr;
    QPushButton* m_dateTile = nullptr;
    QLineEdit* m_reference = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_save = nullptr;
    SaveAndNewButton* m_saveAndNew = nullptr;
};
