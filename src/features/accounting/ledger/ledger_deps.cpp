/*
 * Supplies the working implementations behind the ledger screens' replaceable calls, and turns
 * ledger entries into the rows the statement PDF takes. withDefaults copies the set it is called
 * on and fills the gaps in the copy, so whatever a caller supplied stays in use. The page reader
 * has to be settled before the whole-period reader, which is built on top of it. Repository and
 * PDF calls are handed on as they are, while the date picker and the business lookup have steps of
 * their own.
 */
#include "features/accounting/ledger/ledger_deps.h"

#include "core/pdf/pdf_service.h"
#include "core/repositories/accounting_repository.h"
#include "core/services/auth_service.h"
#include "ui_base/app_stores.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/document_pickers.h"

#include <QPointer>
#include <memory>

LedgerDeps LedgerDeps::withDefaults() const {
    LedgerDeps d = *this;
    if (!d.page)
        d.page = [](qint64 id, QString type, int page, int limit, QDate from, QDate to) {
            return AccountingRepository::instance().ledger(id, std::move(type), page, limit, from,
                                                           to);
        };
    // Every page of the period through the page reader, whichever it is.
    if (!d.whole)
        d.whole = [page = d.page](qint64 id, QString type, QDate from, QDate to, int pageSize) {
            // Captures everything by value, the page reader included, so the reader depends on
            // neither this lambda nor the LedgerDeps it came from while pages are still being
            // fetched.
            std::function<QCoro::Task<LedgerPage>(int)> read = [=](int n) {
                return page(id, type, n, pageSize, from, to);
            };
            return AccountingRepository::readWholeLedger(std::move(read));
        };
    if (!d.outstanding)
        d.outstanding = [](QString type, int page, QString query) {
            return AccountingRepository::instance().outstanding(std::move(type), page,
                                                                std::move(query));
        };
    if (!d.statement)
        d.statement = [](QVariantMap business, QVariantList entries, QString name, QString type,
                         QVariantMap summary) {
            return PdfService::generateStatement(std::move(business), std::move(entries),
                                                 std::move(name), std::move(type),
                                                 std::move(summary));
        };
    if (!d.share)
        d.share = [](QByteArray pdf, QString name) {
            return PdfService::sharePdf(std::move(pdf), std::move(name));
        };
    if (!d.pickDate)
        d.pickDate = [](QDate initial, QDate first, QDate last,
                        QWidget* parent) -> QCoro::Task<std::optional<QDate>> {
            // Shared by the dialog's callback and this coroutine. It stays empty when the dialog
            // ends without a chosen day, which the caller sees as a cancel.
            auto picked = std::make_shared<std::optional<QDate>>();
            auto* dialog = new DatePickerDialog(
                initial, first, last, [picked](QDate day) { *picked = day; }, parent);
            // The parent may delete the dialog during the wait, and then the guard is null and
            // there is nothing left to release.
            QPointer<DatePickerDialog> guard(dialog);
            co_await awaitDialog(dialog);
            if (guard)
                guard->deleteLater();
            co_return *picked;
        };
    if (!d.business)
        d.business = [] {
            // Looked up on each call, so a change of business is picked up. A missing store,
            // service or business gives an empty map.
            AppStores* all = AppStores::current();
            AuthService* auth = all ? all->find<AuthService>() : nullptr;
            if (!auth || !auth->business())
                return QVariantMap();
            return auth->business()->toVariantMap();
        };
    return d;
}

namespace ledger_screens {

QVariantList statementEntries(const QList<LedgerEntry>& entries) {
    QVariantList out;
    out.reserve(entries.size());
    for (const LedgerEntry& e : entries) out.append(e.statementRow());
    return out;
}

}  // namespace ledger_screens
