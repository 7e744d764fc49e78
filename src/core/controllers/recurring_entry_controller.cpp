/*
 * Fits the recurring invoice template form into the shared document entry flow, for creating only.
 * The constructor dates the draft, sendCreate sends a copy of it and turns the reply into Created,
 * and onSendFailure rewords failed requests before the base shows them.
 */
#include "core/controllers/recurring_entry_controller.h"

#include "core/platform/clock.h"
#include "core/repositories/recurring_repository.h"

namespace {

constexpr qint64 kFirstInvoiceAheadSecs = 2592000;  // 30 days

}  // namespace

RecurringEntryController::RecurringEntryController(Deps deps, QObject* parent)
    : DocumentEntryController(std::move(deps), parent) {
    // The seconds are added before the time of day is dropped, so 10 March at 09:00 gives 9 April.
    m_draft.nextDate = Clock::now().addSecs(kFirstInvoiceAheadSecs).date();
}

QCoro::Task<> RecurringEntryController::sendUpdate(Attempt) {
    // A saved template is never edited here.
    co_return;
}

QCoro::Task<DocumentEntryController::Created> RecurringEntryController::sendCreate(Attempt) {
    const RecurringDraft draft = m_draft;
    const RecurringRepository::CreateReply reply =
        co_await RecurringRepository::instance().create(draft);
    Created created;
    // The message is copied on success too; refused tells whether it is a refusal.
    created.refused = !reply.success;
    created.refusal = reply.message;
    // No saved row comes back; a template taken is as good as answered.
    if (reply.success)
        created.saved = true;
    co_return created;
}

QCoro::Task<DocumentSaveResult> RecurringEntryController::onSendFailure(DocumentSaveUi ui,
                                                                        Attempt attempt,
                                                                        QString failure) {
    // Only the text changes here; the result is still the base's.
    QCoro::Task<DocumentSaveResult> shown = DocumentEntryController::onSendFailure(
        std::move(ui), attempt, QStringLiteral("Error: ") + failure);
    co_return co_await shown;
}
