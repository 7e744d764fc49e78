#pragma once

#include "core/models/simple_note.h"
#include "ui_base/widgets/document_detail_screen.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariant>
#include <functional>

// What the detail writes through; empty members use the sales (debit notes:
// purchase) repository and the app's session.
struct NoteDetailDeps : DocumentSession {
    std::function<QCoro::Task<>(int id)> remove;
};

// One delivery challan ("/delivery-challans/detail"), credit note
// ("/credit-notes/detail") or debit note ("/debit-notes/detail") exactly as its list received it
// (the route argument; never fetched again): the card, its PDF in the simple document layout
// (preview, WhatsApp, share, print) and delete.
class NoteDetailScreen : public DocumentDetailScreen {
    Q_OBJECT
public:
    using Deps = NoteDetailDeps;
    NoteDetailScreen(NoteKind kind, QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    const SimpleNote& note() const { return m_note; }
    QLabel* headerRight() const { return m_headerRight; }    // status badge or amount
    QStringList infoTexts() const { return headerTexts(); }  // "Label|value"

    // The PDF of the note.
    QCoro::Task<QByteArray> buildBytes() { return renderPdf(); }
    QCoro::Task<> deleteNote();

protected:
    bool hasDocument() const override { return true; }
    QString pdfName() const override;
    QCoro::Task<QByteArray> renderPdf() override;
    QList<Action> extraActions() override;
    void buildContent(QVBoxLayout* column) override;

private:
    NoteKind m_kind;
    NoteTexts m_texts;
    Deps m_deps;
    SimpleNote m_note;
    QLabel* m_headerRight = nullptr;
};
