#pragma once

#include "core/models/combinable.h"
#include "core/models/party_rate.h"
#include "core/models/profit_reports.h"
#include "core/repositories/repository_base.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <optional>

// The party-wise rates and the documents to combine into one invoice, of
// "/business_plus.php". Nothing is cached: both screens show the server's
// answer of the moment.
class BusinessPlusRepository : public RepositoryBase {
public:
    static BusinessPlusRepository& instance();

    // GET /business_plus.php?action=party_rates: the reply's data rows (missing:
    // none; not a list of objects: ParseError). When the reply's total says
    // the server held rows back, the further pages are read as well.
    QCoro::Task<QList<PartyRate>> getPartyRates();
    // POST save_party_rate {customer_id, product_id, rate}; an edited rate
    // also sends the `id` of the row it replaces, so the old row goes.
    QCoro::Task<> savePartyRate(std::optional<qint64> replacing, int customerId, int productId,
                                Money rate);
    // POST delete_party_rate {id}.
    QCoro::Task<> deletePartyRate(qint64 id);

    // GET /business_plus.php?action=combinable: the reply's `orders` and
    // `challans` (missing or null: none; an element that is not an object:
    // ParseError).
    QCoro::Task<CombinableDocuments> getCombinable();

    // Profit reports and the TCS register
    // GET /business_plus.php?action=bill_wise_pl|party_wise_pl&from=&to=: every
    // row of the period (read page after page, 500 a reply) and the period's
    // `totals`.
    QCoro::Task<ProfitReport> getBillWiseProfit(QDate from, QDate to);
    QCoro::Task<ProfitReport> getPartyWiseProfit(QDate from, QDate to);
    // GET tcs_register&from=&to=: `data`, `total` and `by_section` (in the
    // order `sections` lists them, when it does).
    QCoro::Task<TcsReport> getTcsRegister(QDate from, QDate to);
    // GET invoice_profit&id=: `invoice` and `items`.
    QCoro::Task<InvoiceProfit> getInvoiceProfit(qint64 invoiceId);

private:
    explicit BusinessPlusRepository(ApiService& api) : RepositoryBase(api) {}
};
