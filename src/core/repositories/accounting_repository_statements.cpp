// The financial statements of "/accounting.php". Nothing is cached: each
// screen reads fresh figures.

#include "core/repositories/accounting_repository.h"
#include "core/transport/api_service.h"

#include <QUrlQuery>

namespace {

// Fetches four financial statements, each with one GET on the same path that differs in its
// action. Each coroutine builds its query, awaits the reply and passes JSON to the model's
// fromJson. Three of them parse the whole reply, while profit and loss adds a period and parses
// just the reply's data object.
const QString kModule = QStringLiteral("/accounting.php");

QUrlQuery actionOnly(const QString& action) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    return q;
}

}  // namespace

QCoro::Task<TrialBalance> AccountingRepository::trialBalance() {
    auto request = api().get(kModule, actionOnly(QStringLiteral("trial_balance")));
    const QJsonObject reply = co_await std::move(request);
    co_return TrialBalance::fromJson(reply);
}

QCoro::Task<BalanceSheet> AccountingRepository::balanceSheet() {
    auto request = api().get(kModule, actionOnly(QStringLiteral("balance_sheet")));
    const QJsonObject reply = co_await std::move(request);
    co_return BalanceSheet::fromJson(reply);
}

QCoro::Task<CashFlowStatement> AccountingRepository::cashFlow() {
    auto request = api().get(kModule, actionOnly(QStringLiteral("cash_flow")));
    const QJsonObject reply = co_await std::move(request);
    co_return CashFlowStatement::fromJson(reply);
}

QCoro::Task<ReportTables::ProfitLoss> AccountingRepository::profitLoss(QDate from, QDate to) {
    QUrlQuery q = actionOnly(QStringLiteral("profit_loss"));
    // 1 April 2025 goes out as 2025-04-01; an invalid QDate gives an empty string, so the
    // parameter is sent without a value.
    q.addQueryItem(QStringLiteral("from"), from.toString(Qt::ISODate));
    q.addQueryItem(QStringLiteral("to"), to.toString(Qt::ISODate));
    auto request = api().get(kModule, q);
    const QJsonObject reply = co_await std::move(request);
    // Missing or non-object data becomes an empty object here, so this step raises nothing.
    co_return ReportTables::ProfitLoss::fromJson(reply.value(QStringLiteral("data")).toObject());
}
