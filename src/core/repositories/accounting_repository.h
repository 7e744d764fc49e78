#pragma once

#include "core/export/report_tables.h"
#include "core/models/financial_statements.h"
#include "core/models/gst_returns.h"
#include "core/models/ledger_books.h"
#include "core/models/money_books.h"
#include "core/models/party_ledger.h"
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
#include <functional>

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

    // --- Party ledger, statement of account and outstanding
    static constexpr int kLedgerPerPage = 50;
    static constexpr int kStatementPerPage = 200;
    static constexpr int kStatementOfAccountPerPage = 500;
    static constexpr int kOutstandingPerPage = 50;
    // GET /accounting.php?action=ledger&party_id=<id>&type=<type>&page=<n>
    // &limit=<size>, then from and to when set (ISO dates).
    QCoro::Task<LedgerPage> ledger(qint64 partyId, QString partyType, int page, int limit,
                                   QDate from, QDate to);
    // Every entry of the period, `pageSize` a request: pages 1, 2, … until a
    // page brings none or the entries reach the reply's total (a reply
    // without a total ends it). The summary and total are the first reply's.
    QCoro::Task<LedgerPage> wholeLedger(qint64 partyId, QString partyType, QDate from, QDate to,
                                        int pageSize);
    // The same walk over any reader of page n.
    static QCoro::Task<LedgerPage> readWholeLedger(
        std::function<QCoro::Task<LedgerPage>(int page)> readPage);
    // GET /accounting.php?action=outstanding&type=<type>&page=<n>&limit=50
    // &query=<q> (a query of blanks sends none).
    QCoro::Task<OutstandingPage> outstanding(QString partyType, int page, QString query);

    // --- chart of accounts, journal vouchers, bank accounts
    // (accounting_repository_chart.cpp)

    // GET chart_of_accounts: `accounts` in server order (missing: none).
    QCoro::Task<QList<LedgerAccount>> chartOfAccounts();
    // POST create_account with the trimmed name and one of the five types.
    QCoro::Task<Saved> createAccount(QString name, QString type);

    static constexpr int kJournalPerPage = 200;
    struct JournalPage {
        QList<JournalEntryRow> rows;
        bool mayHaveMore = false;  // a full page: a further one may follow
    };
    // GET journal_entries&page=<page>&limit=200, newest first.
    QCoro::Task<JournalPage> journalEntries(int page);
    struct JournalSaved : Saved {
        QString entryNumber;  // empty when queued offline
    };
    // POST create_journal_entry with the draft's body (checked first: a
    // draft that is not ready raises its message, nothing sent).
    QCoro::Task<JournalSaved> createJournalEntry(JournalDraft draft);

    // GET banks: `data` in server order (missing: none).
    QCoro::Task<QList<BankAccount>> banks();
    // POST add_bank (no id) or update_bank&id=<id> with the form's body.
    QCoro::Task<Saved> saveBank(std::optional<qint64> id, BankForm form);
    // POST delete_bank with the id; a refusal comes back as success false.
    QCoro::Task<Saved> deleteBank(qint64 id);

    // Sales and purchase registers
    static constexpr int kRegisterPageRows = 50;
    // GET /accounting.php?action=sales_summary|purchase_summary&from=&to=&page=&limit=50.
    QCoro::Task<RegisterPage> getRegisterPage(RegisterKind kind, QDate from, QDate to, int page);
    // Every row of the period (ExportService::fetchAllPages, list key `invoices`).
    QCoro::Task<QList<RegisterRow>> getWholeRegister(RegisterKind kind, QDate from, QDate to,
                                                     QPointer<ExportProgress> progress = {});

    // --- financial statements (accounting_repository_statements.cpp)
    // GET trial_balance, balance_sheet and cash_flow: no date; keys at the
    // top level of the reply.
    QCoro::Task<TrialBalance> trialBalance();
    QCoro::Task<BalanceSheet> balanceSheet();
    QCoro::Task<CashFlowStatement> cashFlow();
    // GET profit_loss&from=&to= (year-month-day): the reply's `data`.
    QCoro::Task<ReportTables::ProfitLoss> profitLoss(QDate from, QDate to);

    // --- cash and bank book, day book (accounting_repository_cash_books.cpp)
    static constexpr int kBookPageRows = 50;
    // GET /accounting.php?action=cash_book&from=<iso>&to=<iso>&mode=<Cash or
    // Bank+Transfer, form-encoded>&page=<n>&limit=50.
    QCoro::Task<BookPage> cashBook(MoneyBook book, QDate from, QDate to, int page);
    // Every row of the period's book (ExportService::fetchAllPages, list key `entries`).
    QCoro::Task<QList<BookRow>> wholeCashBook(MoneyBook book, QDate from, QDate to,
                                              QPointer<ExportProgress> progress = {});
    // GET /accounting.php?action=day_book&date=<iso>&page=<n>&limit=50.
    QCoro::Task<BookPage> dayBook(QDate day, int page);
    QCoro::Task<QList<BookRow>> wholeDayBook(QDate day, QPointer<ExportProgress> progress = {});

private:
    explicit AccountingRepository(ApiService& api) : RepositoryBase(api) {}
};
