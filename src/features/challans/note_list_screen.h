#pragma once

#include "core/models/paginated_result.h"
#include "core/models/simple_note.h"
#include "ui_base/widgets/document_list_screen.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class NoteCreateDialog;

// What the list reads and writes through; empty members use the sales
// repository (the purchase repository for debit notes).
struct NoteListDeps {
    std::function<QCoro::Task<PaginatedResult<SimpleNote>>(int page)> page;
    std::function<QCoro::Task<QList<NoteCustomer>>()> customers;
    std::function<QCoro::Task<NoteWriteReply>(NoteDraft draft)> create;
    std::function<QCoro::Task<NoteWriteReply>(QString id)> markDelivered;
    // After the server took a new note (debit notes: the Tally push).
    std::function<void(const NoteDraft& draft)> created;
};

// The delivery challans ("/delivery-challans"), credit notes
// ("/credit-notes") or debit notes ("/debit-notes") of the business page by
// page, the create dialog, and for a pending challan "Mark Delivered". A row
// opens the detail; page 1 is reloaded whenever it returns. The argument
// "open_create_form" opens the create dialog once, after the first load.
// Debit notes still show when the vendors cannot be fetched (offline, the
// cached page 1): the dialog then says why it offers no vendor.
class NoteListScreen : public DocumentListScreen {
    Q_OBJECT
public:
    using Deps = NoteListDeps;

    NoteListScreen(NoteKind kind, QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    NoteListModel* model() const { return m_model; }
    // The create dialog now open, or null.
    NoteCreateDialog* openDialog() const;
    // The route argument asks for the create dialog after the first load.
    bool opensCreateForm() const;

    QCoro::Task<> showAddDialog();
    QCoro::Task<> markDelivered(int row);

protected:
    void open(int row) override;
    void create() override;

private:
    NoteKind m_kind;
    NoteTexts m_texts;
    QVariant m_argument;
    Deps m_deps;
    QList<NoteCustomer> m_customers;
    QString m_customersError;  // why no vendors were fetched
    bool m_createFormOpened = false;
    QPointer<NoteCreateDialog> m_dialog;
    NoteListModel* m_model = nullptr;
};
