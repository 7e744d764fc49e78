#pragma once

#include "core/models/simple_note.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/sending_dialog.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "New Delivery Challan" / "New Credit Note" / "New Debit Note": customer
// (vendor), date and the kind's texts. Save and Save & New (Ctrl+S,
// Ctrl+Shift+S) send the create request while the dialog stays open; it
// closes only once the server took the document, so a refusal or a failure
// is shown over it and nothing typed is lost. Cancel, Escape or closing send
// nothing.
class NoteCreateDialog : public SendingDialog {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<NoteWriteReply>(NoteDraft draft)>;

    // `partiesError`: why no customers or vendors could be fetched; shown in
    // place of the choice.
    NoteCreateDialog(NoteKind kind, QList<NoteCustomer> customers, Submit send,
                     QWidget* parent = nullptr, QString partiesError = {});

    // After the dialog was accepted: the server's reply and whether the user
    // asked for another one.
    const NoteWriteReply& reply() const { return m_reply; }
    bool andNew() const { return m_andNew; }
    NoteDraft draft() const;

    QComboBox* customerBox() const { return m_customer; }
    QPushButton* dateBox() const { return m_dateBox; }
    QLineEdit* referenceField() const { return m_reference; }
    QPlainTextEdit* notesField() const { return m_notes; }    // challans
    QLineEdit* amountField() const { return m_amount; }       // credit notes
    QPlainTextEdit* reasonField() const { return m_reason; }  // credit notes
    QPushButton* saveButton() const { return m_save.saveButton(); }
    QPushButton* saveAndNewButton() const { return m_save.saveAndNewButton(); }

    void setDate(QDate date);
    // What Save (andNew false) and Save & New do.
    void submit(bool andNew);

protected:
    void setBusy(bool busy) override;

private:
    QCoro::Task<> send(std::function<QCoro::Task<NoteWriteReply>()> request, bool andNew);

    NoteKind m_kind;
    QList<NoteCustomer> m_customers;
    Submit m_submit;
    QDate m_date;
    bool m_andNew = false;
    NoteWriteReply m_reply;

    QComboBox* m_customer = nullptr;
    QPushButton* m_dateBox = nullptr;
    QLineEdit* m_reference = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLineEdit* m_amount = nullptr;
    QPlainTextEdit* m_reason = nullptr;
    QPushButton* m_cancel = nullptr;
    SaveControls m_save;
};
