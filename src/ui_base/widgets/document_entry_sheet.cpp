#include "ui_base/widgets/document_entry_sheet.h"

#include "ui_base/routes/leave_guard.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/document_entry_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DocumentEntrySheet::DocumentEntrySheet(DocumentEntryScreen* form, QWidget* parent)
    : QDialog(parent), m_form(form) {
    setModal(true);
    setWindowTitle(form->titleLabel()->text());
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(form);
    connect(form, &DocumentEntryScreen::sheetDone, this, [this](bool saved) {
        // A save may end after the sheet was dismissed: it is over already.
        if (isVisible())
            done(saved ? QDialog::Accepted : QDialog::Rejected);
    });
    // Escape asks once the document differs from where it started: its
    // lines are rebuilt widgets, which a comparison of the fields would
    // take for changes.
    QPointer<DocumentEntryScreen> watched(form);
    LeaveGuard::guardDialog(
        this, [watched] { return watched && watched->documentController().hasUnsavedChanges(); });
    DialogKeys::install(this, form->saveButton(), DialogKeys::Escape::Cancels);
}
