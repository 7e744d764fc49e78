// The e-invoice and e-way bill actions of /business_tools.php.

#include "core/export/export_service.h"
#include "core/repositories/business_tools_repository.h"
#include "core/utils/date_utils.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

// Covers the steps from choosing invoices to recording portal numbers: list a period's candidates,
// fetch the e-invoice or e-way bill JSON for chosen ids, then save what the portal gave. Replies
// are interpreted by the einvoice functions, and the methods here just shape requests. The two
// saves return nothing.
const QString kTools = QStringLiteral("/business_tools.php");

}  // namespace

QCoro::Task<QList<einvoice::Candidate>> BusinessToolsRepository::getEInvoiceCandidates(QDate from,
                                                                                       QDate to) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("einvoice_candidates"));
    q.addQueryItem(QStringLiteral("from"), isoDate(from));
    q.addQueryItem(QStringLiteral("to"), isoDate(to));
    // fetchAllPages adds the paging itself, so the query carries just the action and the period.
    const QList<QJsonObject> rows = co_await ExportService::fetchAllPages(kTools, q);
    co_return einvoice::candidatesOf(rows);
}

QCoro::Task<einvoice::JsonFile> BusinessToolsRepository::getEInvoiceJson(QList<int> ids) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("einvoice_json"));
    // The ids travel as one comma-separated value, such as 3,7,10, because this is a GET; the
    // e-way bill call posts them as a JSON array.
    q.addQueryItem(QStringLiteral("ids"), einvoice::idsText(ids));
    // readEInvoiceReply works on the reply's body, which is why getWithBody is used here and not
    // get.
    const ApiReply reply = co_await api().getWithBody(kTools, q);
    co_return einvoice::readEInvoiceReply(reply.body);
}

QCoro::Task<einvoice::JsonFile> BusinessToolsRepository::getEwayBillJson(
    QList<int> ids, einvoice::Transport transport) {
    QJsonArray idList;
    for (int id : ids) idList.append(id);
    const QJsonObject body{{QStringLiteral("ids"), idList},
                           {QStringLiteral("transport"), einvoice::transportBody(transport)}};
    const QJsonObject reply =
        co_await api().post(kTools + QStringLiteral("?action=ewaybill_json"), body);
    co_return einvoice::readEwayBillReply(reply);
}

QCoro::Task<> BusinessToolsRepository::saveEInvoice(einvoice::IrnRequest request) {
    // The request's body is sent as it stands, with no check or trimming at this point.
    co_await api().post(kTools + QStringLiteral("?action=save_einvoice"), request.body);
}

QCoro::Task<> BusinessToolsRepository::saveEwayBill(int id, QString ewbNo, QString validUpto) {
    // Trimming drops spaces pasted around the number or date; a text of blanks alone is sent as an
    // empty string.
    const QJsonObject body{{QStringLiteral("id"), id},
                           {QStringLiteral("ewb_no"), ewbNo.trimmed()},
                           {QStringLiteral("valid_upto"), validUpto.trimmed()}};
    co_await api().post(kTools + QStringLiteral("?action=save_ewaybill"), body);
}
