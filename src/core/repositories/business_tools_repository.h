#pragma once

#include "core/models/customer_prices.h"
#include "core/models/einvoice.h"
#include "core/models/gst_tools.h"
#include "core/models/salesman.h"
#include "core/models/salesman_commission.h"
#include "core/repositories/repository_base.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// A customer's prices as the server keeps them: the price level and the
// party-wise rates.
struct CustomerPricing {
    std::optional<QString> priceLevel;  // none when the reply had none
    PartyRateMap partyRates;
};

// The client's access to the price data and salesmen of "/business_plus.php"
// and "/business_tools.php". Nothing is cached: these feed an entry form
// while it is open.
class BusinessToolsRepository : public RepositoryBase {
public:
    static BusinessToolsRepository& instance();

    // GET /business_plus.php?action=pricing&customer_id=…
    QCoro::Task<CustomerPricing> getPricing(int customerId);
    // GET /business_tools.php?action=last_prices&customer_id=…: the reply's
    // data, the customer's latest sale per product; empty when it has none.
    QCoro::Task<LastSalePriceMap> getLastPrices(int customerId);
    // GET /business_tools.php?action=salesmen: the reply's data rows. A data
    // value that is not a list of objects raises ParseError.
    QCoro::Task<QList<Salesman>> getSalesmen();
    // POST /business_tools.php?action=save_salesman; a new salesman without
    // an id. Never queued offline.
    QCoro::Task<> saveSalesman(std::optional<int> id, QString name, QString phone,
                               Money commissionPct);
    QCoro::Task<> deleteSalesman(int id);
    // GET /business_tools.php?action=salesman_commission with from, to (ISO
    // dates) and basis: the rows of `data` (missing: none) and
    // `total_commission` (0 when missing or unreadable).
    QCoro::Task<CommissionReport> getSalesmanCommission(QDate from, QDate to,
                                                        CommissionBasis basis);

    // --- GST tools: GSTR-2B matching, GSTR-9 and the TDS registers
    // POST /business_tools.php?action=gstr2b_reconcile with {data: the file's
    // JSON value, unchanged}; the whole reply, whatever its `success`. Never
    // queued offline.
    QCoro::Task<gst_tools::MatchResult> matchGstr2b(QJsonValue file);
    // GET /business_tools.php?action=gstr9&fy=…: the reply's `data` (missing:
    // empty); a `data` that is not an object raises ParseError.
    QCoro::Task<gst_tools::AnnualSummary> getGstr9(int fyStartYear);
    // GET /business_tools.php?action=tds_register|tds_receivable&from=…&to=…
    // (ISO dates). The register comes in pages (page, limit 500) and is asked
    // page after page: every bill of the period, with the first page's
    // figures.
    QCoro::Task<gst_tools::TdsReport> getTdsRegister(QDate from, QDate to);
    QCoro::Task<gst_tools::TdsReport> getTdsReceivable(QDate from, QDate to);

    // --- e-invoice and e-way bill: candidates, upload files, portal numbers
    // GET /business_tools.php?action=einvoice_candidates&from=…&to=… (ISO
    // dates), every page: the period's invoices the server offers.
    QCoro::Task<QList<einvoice::Candidate>> getEInvoiceCandidates(QDate from, QDate to);
    // GET /business_tools.php?action=einvoice_json&ids=3,7,10.
    QCoro::Task<einvoice::JsonFile> getEInvoiceJson(QList<int> ids);
    // POST /business_tools.php?action=ewaybill_json with {ids: [3, 7, 10],
    // transport: {distance, vehicle_no, transporter_name, transporter_id}}.
    // Never queued offline.
    QCoro::Task<einvoice::JsonFile> getEwayBillJson(QList<int> ids, einvoice::Transport transport);
    // POST /business_tools.php?action=save_einvoice with the request's body;
    // the reply is not read. Never queued offline.
    QCoro::Task<> saveEInvoice(einvoice::IrnRequest request);
    // POST /business_tools.php?action=save_ewaybill with {id, ewb_no,
    // valid_upto}, the texts trimmed.
    QCoro::Task<> saveEwayBill(int id, QString ewbNo, QString validUpto);

    // --- Books lock (business_tools_repository_books.cpp)
    // GET /business_tools.php?action=books_lock: `locked_until` as text;
    // missing or null: "" (every period open).
    QCoro::Task<QString> booksLock();
    // POST /business_tools.php?action=set_books_lock {locked_until: an ISO
    // date, or "" to reopen}: the reply's `locked_until` as text, or the
    // value sent when it has none. Never queued offline.
    QCoro::Task<QString> setBooksLock(QString lockedUntil);

private:
    explicit BusinessToolsRepository(ApiService& api) : RepositoryBase(api) {}
};
