/*
 * Works out from an API path which kinds of held data a write makes stale, and counts the writes
 * for each kind. A path is matched to a WriteKind through one table, and that kind to a set of
 * Held bits through another; DataChanges then raises one counter per bit and emits written. Both
 * lookups lean to the cautious side: a path or kind without a row counts as making everything
 * stale. A write missing from the tables therefore causes more reloading than needed, not too
 * little.
 */
#include "core/services/data_changes.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

using H = Held;

// Money owed and paid shows on the parties, the books and the dashboard;
// what a document sells or buys moves stock.
constexpr HeldSet kOwed = HeldSet(H::Parties) | H::Books;
// Books is in kOwed as well. The sets are bit masks, so a row that joins both simply holds
// Parties, Products and Books, and a write still raises the Books counter once.
constexpr HeldSet kStock = HeldSet(H::Products) | H::Books;

// The table: each kind of write and everything that shows what it changes.
const QList<WriteEffect> kEffects = {
    {WriteKind::Invoice, "invoice saved",
     HeldSet(H::Invoices) | H::SalesDocuments | kOwed | kStock | H::Payments},
    {WriteKind::InvoiceDelete, "invoice deleted",
     HeldSet(H::Invoices) | H::DeletedInvoices | H::CreditNotes | H::Payments | kOwed | kStock},
    {WriteKind::InvoiceRestore, "invoice restored",
     HeldSet(H::Invoices) | H::DeletedInvoices | H::CreditNotes | H::Payments | kOwed | kStock},
    {WriteKind::InvoicePayment, "invoice paid", HeldSet(H::Invoices) | H::Payments | kOwed},
    {WriteKind::SalesDocument, "quotation, order or challan saved",
     HeldSet(H::SalesDocuments) | H::Parties | H::Books},
    {WriteKind::CreditNote, "credit note", HeldSet(H::CreditNotes) | H::Invoices | kOwed | kStock},
    {WriteKind::Bill, "purchase bill or expense",
     HeldSet(H::Bills) | H::PurchaseOrders | H::Payments | kOwed | kStock},
    {WriteKind::VendorAdvance, "vendor advance", HeldSet(H::Bills) | H::Payments | kOwed},
    {WriteKind::PurchaseOrder, "purchase order", HeldSet(H::PurchaseOrders) | H::Parties},
    {WriteKind::GoodsReceipt, "goods received",
     HeldSet(H::PurchaseOrders) | H::Bills | kOwed | kStock},
    {WriteKind::PurchaseReturn, "purchase return",
     HeldSet(H::PurchaseOrders) | H::DebitNotes | H::Bills | kOwed | kStock},
    {WriteKind::DebitNote, "debit note", HeldSet(H::DebitNotes) | H::Bills | kOwed | kStock},
    {WriteKind::Payment, "payment in or out",
     HeldSet(H::Payments) | H::Invoices | H::Bills | H::Cheques | kOwed},
    {WriteKind::Party, "party",
     HeldSet(H::Parties) | H::Invoices | H::Bills | H::SalesDocuments | H::PurchaseOrders |
         H::CreditNotes | H::DebitNotes | H::Payments | H::Books},
    {WriteKind::PartyRate, "party rate", HeldSet(H::Parties) | H::Products},
    {WriteKind::Product, "product", kStock},
    {WriteKind::StockMove, "stock moved", kStock},
    {WriteKind::Journal, "journal, account or bank", HeldSet(H::Journal) | kOwed},
    {WriteKind::Cheque, "cheque", HeldSet(H::Cheques) | H::Payments | kOwed},
    {WriteKind::Import, "import",
     HeldSet(H::Invoices) | H::Bills | H::CreditNotes | H::DebitNotes | H::Payments | kOwed |
         kStock},
    // Closing the books changes which documents may still be edited.
    {WriteKind::BooksLock, "books closed or reopened",
     HeldSet(H::Settings) | H::Invoices | H::Bills | H::Books},
    {WriteKind::Settings, "settings", HeldSet(H::Settings) | H::Products | H::Books},
    {WriteKind::BackupRestore, "business restored from a backup", kAllHeld},
    {WriteKind::Recurring, "recurring invoice",
     HeldSet(H::Recurring) | H::Invoices | kOwed | kStock},
    {WriteKind::FixedAsset, "fixed asset", HeldSet(H::FixedAssets) | H::Journal | H::Books},
    {WriteKind::EInvoice, "e-invoice or e-way bill", HeldSet(H::Invoices)},
    {WriteKind::Session, "signed in or out", {}},
};

// One row of the lookup in writeKindOf. Module and action form the key together, because an action
// alone is ambiguous: create_invoice is an Invoice write under sales but a Bill under purchase.
struct ActionKind {
    // The file name in the path without its ".php", in the same letter case, as the comparison is
    // exact.
    const char* module;
    const char* action;
    // Session also serves for calls that are not sign-ins but leave nothing held stale, such as
    // restore_upload and change_password. Leaving such a call out of the table would have the
    // opposite effect and mark everything stale.
    WriteKind kind;
};

// Every write the server takes, by module and action.
const ActionKind kActions[] = {
    {"sales", "create_invoice", WriteKind::Invoice},
    {"sales", "update_invoice", WriteKind::Invoice},
    {"sales", "quotation_to_invoice", WriteKind::Invoice},
    {"sales", "order_to_invoice", WriteKind::Invoice},
    {"sales", "delete_invoice", WriteKind::InvoiceDelete},
    {"sales", "restore_invoice", WriteKind::InvoiceRestore},
    {"sales", "record_payment", WriteKind::InvoicePayment},
    {"sales", "create_quotation", WriteKind::SalesDocument},
    {"sales", "update_quotation", WriteKind::SalesDocument},
    {"sales", "delete_quotation", WriteKind::SalesDocument},
    {"sales", "create_order", WriteKind::SalesDocument},
    {"sales", "update_order", WriteKind::SalesDocument},
    {"sales", "delete_order", WriteKind::SalesDocument},
    {"sales", "create_delivery_challan", WriteKind::SalesDocument},
    {"sales", "update_challan_status", WriteKind::SalesDocument},
    {"sales", "delete_delivery_challan", WriteKind::SalesDocument},
    {"sales", "create_credit_note", WriteKind::CreditNote},
    {"sales", "delete_credit_note", WriteKind::CreditNote},
    {"sales", "upsert_from_tally", WriteKind::Import},
    {"purchase", "create_invoice", WriteKind::Bill},
    {"purchase", "update_invoice", WriteKind::Bill},
    {"purchase", "delete_invoice", WriteKind::Bill},
    {"purchase", "record_payment", WriteKind::Bill},
    {"purchase", "add_expense", WriteKind::Bill},
    {"purchase", "record_vendor_advance", WriteKind::VendorAdvance},
    {"purchase", "create_purchase_order", WriteKind::PurchaseOrder},
    {"purchase", "update_purchase_order", WriteKind::PurchaseOrder},
    {"purchase", "delete_purchase_order", WriteKind::PurchaseOrder},
    {"purchase", "receive_goods", WriteKind::GoodsReceipt},
    {"purchase", "create_purchase_return", WriteKind::PurchaseReturn},
    {"purchase", "create_debit_note", WriteKind::DebitNote},
    {"purchase", "delete_debit_note", WriteKind::DebitNote},
    {"accounting", "add_payment", WriteKind::Payment},
    {"accounting", "import_payment_from_tally", WriteKind::Import},
    {"accounting", "create_journal_entry", WriteKind::Journal},
    {"accounting", "create_account", WriteKind::Journal},
    {"accounting", "add_bank", WriteKind::Journal},
    {"accounting", "update_bank", WriteKind::Journal},
    {"accounting", "delete_bank", WriteKind::Journal},
    {"parties", "add", WriteKind::Party},
    {"parties", "update", WriteKind::Party},
    {"parties", "delete", WriteKind::Party},
    {"parties", "import_parties", WriteKind::Import},
    {"parties", "upsert_from_tally", WriteKind::Import},
    {"business_plus", "save_party_rate", WriteKind::PartyRate},
    {"business_plus", "delete_party_rate", WriteKind::PartyRate},
    {"inventory", "add", WriteKind::Product},
    {"inventory", "update", WriteKind::Product},
    {"inventory", "delete", WriteKind::Product},
    {"inventory", "set_barcode", WriteKind::Product},
    {"inventory", "add_category", WriteKind::Product},
    {"inventory", "update_category", WriteKind::Product},
    {"inventory", "delete_category", WriteKind::Product},
    {"inventory", "units", WriteKind::Product},
    {"inventory", "bulk_update", WriteKind::Product},
    {"inventory", "adjust_stock", WriteKind::StockMove},
    {"inventory", "import_products", WriteKind::Import},
    {"inventory", "upsert_from_tally", WriteKind::Import},
    {"business_plus", "add_serials", WriteKind::Product},
    {"business_plus", "delete_serial", WriteKind::Product},
    {"business_tools", "save_godown", WriteKind::StockMove},
    {"business_tools", "delete_godown", WriteKind::StockMove},
    {"business_tools", "transfer_stock", WriteKind::StockMove},
    {"business_plus", "save_item_fields", WriteKind::Settings},
    {"business_plus", "save_fixed_asset", WriteKind::FixedAsset},
    {"business_plus", "dispose_fixed_asset", WriteKind::FixedAsset},
    {"business_plus", "delete_fixed_asset", WriteKind::FixedAsset},
    {"cheques", "add", WriteKind::Cheque},
    {"cheques", "update_status", WriteKind::Cheque},
    {"cheques", "delete", WriteKind::Cheque},
    {"business_tools", "set_books_lock", WriteKind::BooksLock},
    {"business_tools", "save_salesman", WriteKind::Settings},
    {"business_tools", "delete_salesman", WriteKind::Settings},
    {"business_tools", "save_einvoice", WriteKind::EInvoice},
    {"business_tools", "save_ewaybill", WriteKind::EInvoice},
    // Files worked out from the books; nothing is stored.
    {"business_tools", "ewaybill_json", WriteKind::Session},
    {"business_tools", "gstr2b_reconcile", WriteKind::Session},
    {"recurring", "create", WriteKind::Recurring},
    {"recurring", "toggle", WriteKind::Recurring},
    {"recurring", "generate_now", WriteKind::Recurring},
    {"recurring", "delete", WriteKind::Recurring},
    {"settings", "save_general_settings", WriteKind::Settings},
    {"settings", "save_invoice_settings", WriteKind::Settings},
    {"settings", "import_settings", WriteKind::Settings},
    {"settings", "setup_business", WriteKind::Settings},
    {"settings", "save_branch", WriteKind::Settings},
    {"settings", "invite_user", WriteKind::Settings},
    {"settings", "update_user_role", WriteKind::Settings},
    {"settings", "remove_user", WriteKind::Settings},
    {"settings", "change_password", WriteKind::Session},
    {"settings", "restore", WriteKind::BackupRestore},
    {"settings", "restore_upload", WriteKind::Session},
    {"settings", "restore_start", WriteKind::BackupRestore},
    {"auth", "register", WriteKind::Session},
    {"auth", "login", WriteKind::Session},
    {"auth", "logout", WriteKind::Session},
    {"auth", "forgot_password", WriteKind::Session},
    {"auth", "reset_password", WriteKind::Session},
    {"auth", "switch_company", WriteKind::Session},
};

}  // namespace

// Gives the rows as written in the table, before staleAfter adds the AuditLog bit. Code that wants
// the full effect of a write should ask staleAfter and not read the stale field here.
const QList<WriteEffect>& writeEffects() {
    return kEffects;
}

// Adds AuditLog in this one place so that the rows need not repeat it. A Cheque row, for example,
// holds Cheques, Payments, Parties and Books, and the result holds those four and AuditLog.
// Session is left out so that its set stays empty, which is what lets noteWrite ignore it.
HeldSet staleAfter(WriteKind kind) {
    for (const WriteEffect& e : kEffects)
        if (e.kind == kind)
            return kind == WriteKind::Session ? e.stale : e.stale | H::AuditLog;
    // Reached only by a kind that has no row. Nothing is known of what it changes, so everything
    // is reported, where an empty set would leave old data on screen.
    return kAllHeld;
}

// Splits the path into module and action and looks for a row with both. For
// "/parties.php?action=delete&id=4" these are parties and delete, which gives Party; other
// parameters play no part.
std::optional<WriteKind> writeKindOf(const QString& path) {
    const QUrl url(path);
    // Takes what follows the last slash, so folders in front make no difference: "/api/sales.php"
    // and "/sales.php" both give "sales.php".
    QString module = url.path().section(QLatin1Char('/'), -1);
    if (!module.endsWith(QLatin1String(".php")))
        return std::nullopt;
    // Cuts the four characters of ".php", which the check above has made sure are there.
    module.chop(4);
    // A path without an action gives an empty text here, which equals no row's action, so the
    // search below ends without a kind.
    const QString action = QUrlQuery(url).queryItemValue(QStringLiteral("action"));
    // The first matching row decides, so a pair should be listed once: a second row for the same
    // module and action would never be reached.
    for (const ActionKind& a : kActions)
        if (module == QLatin1String(a.module) && action == QLatin1String(a.action))
            return a.kind;
    // No kind is not the same as Session: staleAfterPath turns this into every kind, and Session
    // into none.
    return std::nullopt;
}

// For "/sales.php?action=create_invoice" the kind is Invoice, and the set holds Invoices,
// SalesDocuments, Payments, Parties, Products, Books and AuditLog.
HeldSet staleAfterPath(const QString& path) {
    const std::optional<WriteKind> kind = writeKindOf(path);
    return kind ? staleAfter(*kind) : kAllHeld;
}

// The counters start at zero in each run of the program, so a generation noted in one run means
// nothing in the next.
DataChanges& DataChanges::instance() {
    static DataChanges changes;
    return changes;
}

// Adds up the counters of the kinds asked for, so a write that touches several of them counts once
// for each: one Cheque write raises the generation of Cheques and Payments together by 2. Compare
// the result only with an earlier one for the same set; it is not a plain number of writes.
quint64 DataChanges::generation(HeldSet what) const {
    quint64 sum = 0;
    // Bit n of the set belongs to counter n, which rests on Held giving each kind the next single
    // bit. Parties is 1 << 6, so its count is in m_generations[6].
    for (std::size_t bit = 0; bit < m_generations.size(); ++bit)
        if (what.testFlag(static_cast<Held>(1u << bit)))
            sum += m_generations[bit];
    return sum;
}

void DataChanges::noteWrite(HeldSet what) {
    // An empty set, as a Session write gives, raises no counter and sends no signal, so signing in
    // by itself makes no listener reload.
    if (!what)
        return;
    // Only the kinds in the set go up. A PurchaseOrder write leaves the Products counter as it
    // was, so a screen that shows products alone does not see itself as behind.
    for (std::size_t bit = 0; bit < m_generations.size(); ++bit)
        if (what.testFlag(static_cast<Held>(1u << bit)))
            ++m_generations[bit];
    // Sent after the counters are raised, so a slot called directly that asks for the generation
    // gets the new number. Sent earlier, a store that reloads in its slot would note the old one
    // and look behind again at once.
    emit written(what);
}
