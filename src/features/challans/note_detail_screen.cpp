/*
 * Shows a single note taken from the route argument, renders its PDF and deletes it after a
 * question. The constructor settles m_note and the delete function first and only then shows the
 * document. The overridden hooks supply the card, the actions, the PDF's name and its bytes, all
 * from the stored kind, texts and note, so nothing is fetched again. Deleting goes through
 * m_deps.remove, which a caller may replace.
 */
#include "features/challans/note_detail_screen.h"

#include "core/models/json_fields.h"
#include "core/pdf/pdf_service.h"
#include "core/repositories/purchase_repository.h"
#include "core/repositories/sales_repository.h"
#include "core/services/invoice_documents.h"
#include "core/utils/app_error.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_action.h"
#include "ui_base/widgets/pdf_preview_page.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

DocumentDetailKind detailKind(const NoteTexts& texts) {
    return {texts.detailTitle, QStringLiteral("noteActions"), QString()};
}

}  // namespace

// The base is initialised before the members, so it receives its part of deps before the rest is
// moved into m_deps.
NoteDetailScreen::NoteDetailScreen(NoteKind kind, QVariant argument, Deps deps, QWidget* parent)
    : DocumentDetailScreen(detailKind(NoteTexts::of(kind)), deps, parent),
      m_kind(kind),
      m_texts(NoteTexts::of(kind)),
      m_deps(std::move(deps)) {
    setObjectName(kind == NoteKind::Challan      ? QStringLiteral("DeliveryChallanDetailScreen")
                  : kind == NoteKind::CreditNote ? QStringLiteral("CreditNoteDetailScreen")
                                                 : QStringLiteral("DebitNoteDetailScreen"));
    // Read once; anything but a note or a map of one leaves the note empty.
    m_note.kind = kind;
    // A note that was given replaces m_note as a whole; otherwise only its kind is set.
    if (const std::optional<SimpleNote> given = route_args::note(argument, kind))
        m_note = *given;
    // Debit notes are handled first, so the fallback below is left for challans and credit notes.
    // A function passed in by the caller passes both tests unchanged.
    if (!m_deps.remove && kind == NoteKind::DebitNote)
        m_deps.remove = [](int id) {
            return PurchaseRepository::instance().deleteDebitNote(id);
        };
    SalesRepository& repo = SalesRepository::instance();
    if (!m_deps.remove)
        m_deps.remove = [&repo, kind](int id) {
            return kind == NoteKind::Challan ? repo.deleteDeliveryChallan(id)
                                             : repo.deleteCreditNote(id);
        };
    // Comes last, so that the hooks find the note and the delete function in place.
    showDocument();
}

void NoteDetailScreen::buildContent(QVBoxLayout* column) {
    QLabel* number = titleText(m_note.number, this);
    number->setObjectName(QStringLiteral("noteNumber"));
    // A challan carries its status at the right, coloured by that status; the other kinds carry
    // their amount.
    if (m_kind == NoteKind::Challan) {
        m_headerRight =
            badge(m_note.status, ui::toneOf(simple_note::statusTone(m_note.status)), this);
    } else {
        m_headerRight = ui::plainLabel(simple_note::amountText(m_note), this);
        AppTheme::setFontSize(m_headerRight, 16, QFont::Bold);
        AppTheme::setTextTone(m_headerRight, AppTheme::Tone::Warning);
    }
    m_headerRight->setObjectName(QStringLiteral("headerRight"));
    QVBoxLayout* card = addHeadedCard(column, number, m_headerRight);
    card->addWidget(divider(card->parentWidget()));
    QList<QPair<QString, QString>> rows{{m_texts.partyLabel, m_note.customerName},
                                        {QStringLiteral("Date"), m_note.date}};
    // The party and the date lead for each kind; the lines that depend on the kind follow them.
    rows += simple_note::detailLines(m_kind, m_note);
    for (const auto& [label, value] : rows) addInfoRow(card, label, value);
}

QList<DocumentDetailScreen::Action> NoteDetailScreen::extraActions() {
    QList<Action> actions;
    // The right to delete follows the side the note is booked on: a debit note needs the one for
    // purchases, a challan or credit note the one for invoices.
    const Permission deleting =
        m_kind == NoteKind::DebitNote ? Permission::deletePurchase : Permission::deleteInvoice;
    // The empty optional stands in the place of an edit action, so only Delete is offered.
    addEditAndDelete(actions, std::nullopt,
                     Action{"deleteNote", "Delete", Glyph::Trash,
                            [this] {
                                return deleteNote();
                            }},
                     Permission::editInvoice, deleting);
    return actions;
}

QString NoteDetailScreen::pdfName() const {
    return simple_note::documentName(m_kind, m_note);
}

QCoro::Task<QByteArray> NoteDetailScreen::renderPdf() {
    return InvoiceDocuments::notePdf(m_note, business());
}

QCoro::Task<> NoteDetailScreen::deleteNote() {
    // No value when the note's id is not a whole number. That is raised inside the step below, not
    // here, so it surfaces as a failure of the deletion.
    const std::optional<int> id = readWholeNumber(m_note.id);
    const std::function<QCoro::Task<>(int)> remove = m_deps.remove;
    // Named first: g++ 12 mishandles a lambda written inside co_await.
    std::function<QCoro::Task<>()> removing = [id, remove]() -> QCoro::Task<> {
        if (!id)
            throw AppError(QStringLiteral("This document has no valid id."));
        co_await remove(*id);
    };
    QCoro::Task<> asking = confirmAndDelete(
        m_texts.deleteTitle, simple_note::deleteQuestion(m_kind, m_note), std::move(removing));
    // The step holds its own copies of the id and the delete function, so it reads no member of
    // the screen.
    co_await std::move(asking);
}
