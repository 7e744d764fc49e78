#pragma once

#include "base/field_limits.h"

#include <QJsonArray>
#include <QString>

class SqliteDb;

namespace srv {

class ActionRegistry;
class ServerStore;
struct ServerConfig;

// One function per module file (server/modules/<module>.cpp).
//
// Every action a module adds is paged, indexed and bounded: lists answer
// through pagedList (a capped `limit`), every query it runs is served by an
// index, and a total of the whole history comes from a running figure or a
// covering index, never a scan of the documents (see modules/paged_list.h).
void registerAuthModule(ActionRegistry& registry);
void registerPartiesModule(ActionRegistry& registry);
void registerSettingsModule(ActionRegistry& registry);
void registerSalesModule(ActionRegistry& registry);
void registerBusinessSetupActions(ActionRegistry& registry);  // /settings.php setup_business
void registerSalesOverdueActions(ActionRegistry& registry);   // /sales.php overdue
void registerInventoryModule(ActionRegistry& registry);
void registerPurchaseModule(ActionRegistry& registry);
void registerDashboardModule(ActionRegistry& registry);
// /business_plus.php pricing; /business_tools.php last_prices and salesmen
void registerPricingToolsActions(ActionRegistry& registry);
// /accounting.php outstanding, day_book and profit_loss
void registerAccountingReadActions(ActionRegistry& registry);
// /accounting.php summary, gst_reports and gstr1_json
void registerAccountingGstActions(ActionRegistry& registry);
// /accounting.php outstanding_invoices, add_payment, payments
void registerAccountingPaymentActions(ActionRegistry& registry);
// /accounting.php ledger
void registerAccountingLedgerActions(ActionRegistry& registry);
void registerItemFieldActions(ActionRegistry& registry);  // /business_plus.php item fields
void registerRecurringModule(ActionRegistry& registry);   // /recurring.php
// /business_tools.php salesman_commission
void registerSalesmanCommissionActions(ActionRegistry& registry);
// /business_plus.php fixed_assets, save_, dispose_ and delete_fixed_asset
void registerFixedAssetActions(ActionRegistry& registry);
// /inventory.php import_products; /parties.php import_parties
void registerImportActions(ActionRegistry& registry);
// /business_plus.php party_rates, save_party_rate and delete_party_rate
void registerPartyRateActions(ActionRegistry& registry);
void registerCombineActions(ActionRegistry& registry);  // /business_plus.php combinable
// /business_tools.php godowns, transfers and the batch expiry report
void registerGodownActions(ActionRegistry& registry);
void registerSerialNumberActions(ActionRegistry& registry);  // /business_plus.php serials
// /update.php: the latest desktop release, from the operator's manifest
void registerUpdateActions(ActionRegistry& registry);
// /settings.php change_password, list_branches and save_branch
void registerSettingsAccountActions(ActionRegistry& registry);
// /business_tools.php gstr2b_reconcile, gstr9, tds_register and tds_receivable
void registerGstToolsActions(ActionRegistry& registry);
// /business_tools.php einvoice_candidates, einvoice_json, ewaybill_json,
// save_einvoice and save_ewaybill
void registerEInvoiceActions(ActionRegistry& registry);
// /parties.php, /inventory.php and /sales.php upsert_from_tally;
// /accounting.php import_payment_from_tally
void registerTallyActions(ActionRegistry& registry);
// /settings.php list_users, invite_user, update_user_role, remove_user and audit_log
void registerSettingsUserActions(ActionRegistry& registry);
// /accounting.php chart_of_accounts, create_account, journal_entries and
// create_journal_entry
void registerAccountingChartActions(ActionRegistry& registry);
// /accounting.php banks, add_bank, update_bank and delete_bank
void registerAccountingBankActions(ActionRegistry& registry);
// /accounting.php sales_summary, purchase_summary; /business_plus.php bill_wise_pl,
// party_wise_pl, invoice_profit and tcs_register
void registerRegisterActions(ActionRegistry& registry);
// /accounting.php trial_balance, balance_sheet, cash_flow (profit_loss reads the same books)
void registerStatementActions(ActionRegistry& registry);
// /settings.php get_invoice_settings, save_invoice_settings and import_settings
void registerSettingsInvoiceActions(ActionRegistry& registry);
// /settings.php restore (a backup in one request) and restore_upload,
// restore_start and restore_status (a backup of any size, in pieces)
void registerSettingsRestoreActions(ActionRegistry& registry);
// /cheques.php list, add, update_status and delete
void registerChequeActions(ActionRegistry& registry);
// /accounting.php cash_book
void registerBookActions(ActionRegistry& registry);
// The movements of money of `date` (ISO), both books, as the day book shows
// them: `limit` of them from `offset` on (limit 0: every one), with the day's
// count of movements and its money in and out, from the books' day figures
// (modules/books.cpp).
struct DayMoves {
    QJsonArray rows;
    qint64 count = 0;
    qint64 in = 0;
    qint64 out = 0;
};
DayMoves bookMovesOfDay(SqliteDb& db, qint64 businessId, const QString& date, qint64 offset,
                        qint64 limit);

// /business_tools.php books_lock and set_books_lock; /sales.php
// deleted_invoices and restore_invoice
void registerBooksCloseActions(ActionRegistry& registry);

// Raises the invoices of every recurring template that is due by today on
// the server's clock, each scheduled date once; returns how many it raised.
// Takes the store's write lock per template.
int runRecurringSchedule(ServerStore& store, const ServerConfig& config);

}  // namespace srv
