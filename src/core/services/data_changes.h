#pragma once

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <bit>
#include <optional>

// What this client holds in memory that the server's data can make stale:
// a store's rows, a list or a detail on screen. A screen or store says which
// of these it shows; a write says which it changes (staleAfter below).
enum class Held : quint32 {
    Invoices = 1u << 0,          // sales invoices: list, detail, what each still owes
    SalesDocuments = 1u << 1,    // quotations, sales orders, delivery challans
    CreditNotes = 1u << 2,       //
    Bills = 1u << 3,             // purchase bills and expenses
    PurchaseOrders = 1u << 4,    //
    DebitNotes = 1u << 5,        //
    Parties = 1u << 6,           // customers and vendors with their balances and rates
    Products = 1u << 7,          // products, categories, units, stock, godowns, serials
    Payments = 1u << 8,          // payments in and out
    Journal = 1u << 9,           // journal entries, accounts, banks
    Cheques = 1u << 10,          //
    Books = 1u << 11,            // ledgers, cash and bank, day book, reports, GST, dashboard
    DeletedInvoices = 1u << 12,  // the invoices a restore can bring back
    AuditLog = 1u << 13,         //
    Settings = 1u << 14,         // business profile, settings, users, salesmen, books lock
    Recurring = 1u << 15,        //
    FixedAssets = 1u << 16,      //
    // Not a kind: one past the last, so the count and the mask below grow
    // with a kind added before it. Keep it last.
    End,
};
Q_DECLARE_FLAGS(HeldSet, Held)
Q_DECLARE_OPERATORS_FOR_FLAGS(HeldSet)

// How many kinds there are, one bit each from the lowest up.
constexpr int kHeldKinds = std::bit_width(quint32(Held::End) - 1);
static_assert(std::has_single_bit(quint32(Held::End) - 1),
              "the kind before Held::End is a bit of its own, the next after the others");

// Everything, for a screen that has not said what it shows.
constexpr HeldSet kAllHeld = HeldSet::fromInt((quint32(1) << kHeldKinds) - 1);

// The kinds of write, as a person names them.
enum class WriteKind {
    Invoice,         // an invoice made, edited or converted from a quotation or order
    InvoiceDelete,   //
    InvoiceRestore,  // back from Deleted Transactions
    InvoicePayment,  // paid from the invoice's own page
    SalesDocument,   // quotation, order, delivery challan
    CreditNote,      // made or deleted
    Bill,            // purchase bill or expense made, edited, deleted
    VendorAdvance,   //
    PurchaseOrder,   // made, edited, deleted
    GoodsReceipt,    // an order's goods received into a bill
    PurchaseReturn,  // an order's goods sent back on a debit note
    DebitNote,       // made or deleted
    Payment,         // payment in or out, with what it settles
    Party,           // customer or vendor added, edited, deleted
    PartyRate,       //
    Product,         // product, category, unit, barcode, serials
    StockMove,       // stock adjusted or moved between godowns
    Journal,         // journal entry, account, bank
    Cheque,          //
    Import,          // spreadsheet or Tally import
    BooksLock,       // books closed or reopened
    Settings,        // settings, business profile, users, salesmen, item fields
    BackupRestore,   // the whole business replaced from a backup
    Recurring,       //
    FixedAsset,      //
    EInvoice,        // e-invoice or e-way bill saved on an invoice
    Session,         // signed in or out, business switched: nothing held is stale
};

// One row of the table: a write and what it makes stale.
struct WriteEffect {
    WriteKind kind;
    const char* name;  // in words, for logs and tests
    HeldSet stale;
};

// The table, one row a kind, in WriteKind's order.
const QList<WriteEffect>& writeEffects();
// What a write of that kind makes stale. Every accepted write adds a row to
// the audit log, so AuditLog is in each set but Session's.
HeldSet staleAfter(WriteKind kind);
// The kind of the write that `path` ("/sales.php?action=restore_invoice",
// "/parties.php?action=delete&id=4") makes; none when the path names no
// write this table knows (then everything counts as stale).
std::optional<WriteKind> writeKindOf(const QString& path);
// staleAfter of the path's kind; every kind for a path the table does not know.
HeldSet staleAfterPath(const QString& path);

// Counts the writes this client sent that the server took (or that the
// offline queue took to send later), by what they make stale, so a store or
// screen showing what the server holds can tell it is behind: a receipt
// recorded on one page changes what the invoice page beneath it, and the
// invoice list, should show. Stores reload at once; screens note the count
// when they load and load again when they are in view with a higher one
// (ReloadOnReturn).
class DataChanges : public QObject {
    Q_OBJECT
public:
    static DataChanges& instance();

    // Writes so far that touched any of `what`; only ever grows.
    quint64 generation(HeldSet what = kAllHeld) const;
    // One write more, of what the server's reply to `path` changed (ApiService
    // calls it after each accepted write).
    void noteWrite(const QString& path) { noteWrite(staleAfterPath(path)); }
    // One write more that changed `what` (everything, when unsaid).
    void noteWrite(HeldSet what = kAllHeld);

signals:
    void written(HeldSet what);

private:
    DataChanges() = default;
    std::array<quint64, kHeldKinds> m_generations{};
};
