#pragma once

#include "core/models/gst_returns.h"
#include "core/models/payment_entry.h"
#include "core/models/payment_record.h"
#include "core/models/registers.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

// The client's access to "/accounting.php": the overview and GST returns
// (nothing cached: these screens read fresh figures each time they load),
// and the payments: a party's open invoices or bills, recording a payment in
// or out, and the payment lists. A payment written without a connection is
// kept in the offline queue and counts as saved.
class ExportProgress;

class AccountingRepository : public RepositoryBase {
public:
    static AccountingRepository& instance();

    // GET /accounting.php?action=summary: the reply's `data` (empty when
    // missing); a `data` that is not an object raises ParseError.
    QCoro::Task<ReportsOverview> getOverview();
    // GET /accounting.php?action=gst_reports&month=<m>&year=<y>: `gstr1` and
    // `gstr3b` (each empty when missing or not an object).
    QCoro::Task<GstReturnFigures> getGstReturns(int month, int year);
    // GET /accounting.php?action=gstr1_json&month=<m>&year=<y>, read from the
    // reply's bytes so the file keeps the server's member order and numbers.
    QCoro::Task<gst_returns::Gstr1File> getGstr1File(int month, int year);

    static constexpr int kPaymentsPerPage = 50;

    // partyType: "customer" or "vendor".
    QCoro::Task<QList<OpenInvoice>> outstandingInvoices(qint64 partyId, QString partyType);
    // direction: "receipt" or "payment"; a query of blanks sends none.
    QCoro::Task<PaymentPage> payments(QString direction, int page, QString query = {});

    // The reply to a payment: success true (also when queued offline), or the
    // server's refusal with its message.
    struct Saved {
        bool success = false;
        bool queued = false;
        QString message;
    };
    QCoro::Task<Saved> addPayment(QJsonObject body);
    // The payment `entry` holds with the form's `details`; the body is built
    // before this returns.
    QCoro::Task<Saved> addPayment(const PaymentEntry& entry, const PaymentEntry::Details& details) {
        return addPayment(entry.body(details));
    }

    // Parties whose name holds `text` (10 at most), of "customer" or "vendor".
    QCoro::Task<QList<PaymentParty>> searchParties(QString partyType, QString text);

    // Sales and purchase registers
    static constexpr int kRegisterPageRows = 50;
    // GET /accounting.php?action=sales_summary|purchase_summary&from=&to=&page=&limit=50.
    QCoro::Task<RegisterPage> getRegisterPage(RegisterKind kind, QDate from, QDate to, int page);
    // Every row of the period (ExportService::fetchAllPages, list key `invoices`).
    QCoro::Task<QList<RegisterRow>> getWholeRegister(RegisterKind kind, QDate from, QDate to,
                                                     QPointer<ExportProgress> progress = {});

private:
    explicit AccountingRepository(ApiService& api) : RepositoryBase(api) {}
};
