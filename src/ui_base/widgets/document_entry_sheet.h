#pragma once

#include <QDialog>
#include <QPointer>

class DocumentEntryScreen;

// The dialog an entry form in a sheet stands in (DocumentEntryKind::sheet):
// titled as the form, closed accepted when a save ends the form and rejected
// on its "Cancel"; its keys are every dialog's (DialogKeys) with the form's
// save button, Escape asking first once the document was changed. It owns
// the form.
class DocumentEntrySheet : public QDialog {
    Q_OBJECT
public:
    DocumentEntrySheet(DocumentEntryScreen* form, QWidget* parent = nullptr);

    DocumentEntryScreen* form() const { return m_form; }

private:
    QPointer<DocumentEntryScreen> m_form;
};
