/*
 * Holds the application's single list of named pages and answers questions about it: which builder
 * a name has, which permission it needs, whether a role may open it, and what to tell a user who
 * may not. table() is the one source; the other methods derive their results from it, so a page is
 * added or gated by editing one entry. Names are compared whole, so a path that looks nested under
 * another takes nothing from it. The builders do not check permissions themselves: canOpen() has
 * to be asked separately, and refusalText() supplies the message when it answers false.
 */
#include "app/routes/app_routes.h"

#include "core/models/customer.h"
#include "core/models/invoice.h"
#include "core/models/product.h"
#include "core/models/vendor.h"
#include "features/accounting/books/banks_screen.h"
#include "features/accounting/books/chart_of_accounts_screen.h"
#include "features/accounting/books/journal_entries_screen.h"
#include "features/accounting/cash_book/cash_book_screen.h"
#include "features/accounting/cheques/cheques_screen.h"
#include "features/accounting/day_book/day_book_screen.h"
#include "features/accounting/gst_reports_screen.h"
#include "features/accounting/ledger/ledger_screen.h"
#include "features/accounting/outstanding/outstanding_screen.h"
#include "features/accounting/payments/add_payment_screen.h"
#include "features/accounting/payments/payment_in_screen.h"
#include "features/accounting/payments/payment_out_screen.h"
#include "features/accounting/payments/payment_reminders_screen.h"
#include "features/accounting/purchase_summary_screen.h"
#include "features/accounting/reports_screen.h"
#include "features/accounting/sales_summary_screen.h"
#include "features/accounting/soa/party_soa_screen.h"
#include "features/accounting/statements/balance_sheet_screen.h"
#include "features/accounting/statements/cash_flow_screen.h"
#include "features/accounting/statements/profit_loss_screen.h"
#include "features/accounting/statements/trial_balance_screen.h"
#include "features/auth/forgot_password_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/register_screen.h"
#include "features/business/barcode_labels_screen.h"
#include "features/business/expiry_report_screen.h"
#include "features/business/fixed_assets_screen.h"
#include "features/business/godowns_screen.h"
#include "features/business/salesmen_screen.h"
#include "features/business_plus/bill_wise_pl_screen.h"
#include "features/business_plus/party_wise_pl_screen.h"
#include "features/business_plus/serial_numbers_screen.h"
#include "features/business_plus/tcs_register_screen.h"
#include "features/challans/note_detail_screen.h"
#include "features/challans/note_list_screen.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/gst_tools/gst_tools_screen.h"
#include "features/inventory/add_product_screen.h"
#include "features/inventory/bulk_update_products_screen.h"
#include "features/inventory/categories_screen.h"
#include "features/inventory/item_fields_screen.h"
#include "features/inventory/products_screen.h"
#include "features/inventory/stock_screen.h"
#include "features/inventory/stock_summary_screen.h"
#include "features/inventory/units_screen.h"
#include "features/invoices/add_invoice_screen.h"
#include "features/invoices/combine_invoice_screen.h"
#include "features/invoices/invoice_detail_screen.h"
#include "features/invoices/invoices_screen.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/parties/add_customer_screen.h"
#include "features/parties/add_vendor_screen.h"
#include "features/parties/customers_screen.h"
#include "features/parties/party_rates_screen.h"
#include "features/parties/vendors_screen.h"
#include "features/purchase/add_expense_screen.h"
#include "features/purchase/add_purchase_invoice_screen.h"
#include "features/purchase/expenses_screen.h"
#include "features/purchase/purchase_invoice_detail_screen.h"
#include "features/purchase/purchase_invoices_screen.h"
#include "features/purchase/purchase_orders_screen.h"
#include "features/quotations/add_order_screen.h"
#include "features/quotations/add_quotation_screen.h"
#include "features/quotations/orders_screen.h"
#include "features/quotations/quotations_screen.h"
#include "features/quotations/sales_doc_detail_screen.h"
#include "features/recurring/add_recurring_invoice_screen.h"
#include "features/recurring/recurring_invoices_screen.h"
#include "features/settings/audit_log_screen.h"
#include "features/settings/deleted_transactions_screen.h"
#include "features/settings/invoice_settings_screen.h"
#include "features/settings/manage_users_screen.h"
#include "features/settings/settings_screen.h"
#include "features/setup/business_setup_screen.h"
#include "features/tally/tally_screen.h"
#include "features/tools/import_excel_screen.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/route_arguments.h"

#include <QJsonDocument>
#include <QPointer>

// Creates a fresh list on each call. This makes no screens: an entry only holds a function, and
// the widget comes into being when that function is called. An entry gives, in order, the route
// name, a screen name, an English title and the builder. The name is the key and must be unique;
// the screen name need not be, as "QuotationsScreen", "AddQuotationScreen" and "AddPaymentScreen"
// each appear twice. The title stays in English here because refusalText() translates it when it
// is needed.
QList<AppRoutes::Route> AppRoutes::table() {
    // The accounting screens show figures of the whole business.
    const auto gated = [](Route r, Permission permission) {
        // The route arrives by value, so the permission is set on this function's own copy, which
        // then goes into the list. Entries that skip this step keep an empty permission, which
        // canOpen() reads as open to every role.
        r.permission = permission;
        return r;
    };
    // Captures gated by copy, so the helper does not depend on a reference to another local. It
    // exists because viewReports is by far the commonest permission below; other permissions call
    // gated directly.
    const auto reports = [gated](Route r) {
        return gated(std::move(r), Permission::viewReports);
    };

    // The order of the entries decides the order of routeNames() and nothing else in this code:
    // lookups by name either go through a hash or compare the full string, so "/invoices/combine"
    // may stand before "/invoices" without hiding it.
    return {
        Route{QStringLiteral("/login"), QStringLiteral("LoginScreen"), QStringLiteral("Sign In"),
              [](const RouteSettings&) -> QWidget* {
                  // Like the other builders here, this one returns a new widget without giving it
                  // a parent. Whoever calls the builder must therefore place it in a parent or
                  // delete it. Each call makes another instance, so no state is carried over from
                  // an earlier visit through the table.
                  return new LoginScreen;
              }},
        Route{QStringLiteral("/register"), QStringLiteral("RegisterScreen"),
              QStringLiteral("Register"),
              [](const RouteSettings&) -> QWidget* {
                  return new RegisterScreen;
              }},
        Route{QStringLiteral("/forgot-password"), QStringLiteral("ForgotPasswordScreen"),
              QStringLiteral("Reset Password"),
              [](const RouteSettings&) -> QWidget* {
                  return new ForgotPasswordScreen;
              }},
        Route{QStringLiteral("/business-setup"), QStringLiteral("BusinessSetupScreen"),
              QStringLiteral("Business Setup"),
              [](const RouteSettings& settings) -> QWidget* {
                  // The route argument is reduced to one flag before the screen sees it, so the
                  // same page serves both a new business and the other case, and the screen needs
                  // no knowledge of how the argument was packed.
                  return new BusinessSetupScreen(route_args::isNewBusiness(settings.arguments));
              }},
        Route{QStringLiteral("/dashboard"), QStringLiteral("DashboardScreen"),
              QStringLiteral("Dashboard"),
              [](const RouteSettings&) -> QWidget* {
                  return new DashboardScreen;
              }},
        Route{QStringLiteral("/onboarding"), QStringLiteral("OnboardingScreen"),
              QStringLiteral("Onboarding"),
              [](const RouteSettings&) -> QWidget* {
                  return new OnboardingScreen;
              }},
        Route{QStringLiteral("/customers"), QStringLiteral("CustomersScreen"),
              QStringLiteral("Customers"),
              [](const RouteSettings&) -> QWidget* {
                  return new CustomersScreen;
              }},
        Route{QStringLiteral("/customers/add"), QStringLiteral("AddCustomerScreen"),
              QStringLiteral("Add Customer"),
              [](const RouteSettings& s) -> QWidget* {
                  // The argument is handed over as it came. Reading it, including the case where
                  // none was given, is left to the screen, and this holds for the other builders
                  // that pass the arguments whole.
                  return new AddCustomerScreen(s.arguments);
              }},
        Route{QStringLiteral("/vendors"), QStringLiteral("VendorsScreen"),
              QStringLiteral("Vendors"),
              [](const RouteSettings&) -> QWidget* {
                  return new VendorsScreen;
              }},
        Route{QStringLiteral("/vendors/add"), QStringLiteral("AddVendorScreen"),
              QStringLiteral("Add Vendor"),
              [](const RouteSettings& s) -> QWidget* {
                  return new AddVendorScreen(s.arguments);
              }},
        Route{QStringLiteral("/products"), QStringLiteral("ProductsScreen"),
              QStringLiteral("Products"),
              [](const RouteSettings&) -> QWidget* {
                  return new ProductsScreen;
              }},
        Route{QStringLiteral("/products/add"), QStringLiteral("AddProductScreen"),
              QStringLiteral("Add Product"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new AddProductScreen(settings.arguments);
              }},
        Route{QStringLiteral("/categories"), QStringLiteral("CategoriesScreen"),
              QStringLiteral("Categories"),
              [](const RouteSettings&) -> QWidget* {
                  return new CategoriesScreen;
              }},
        Route{QStringLiteral("/stock"), QStringLiteral("StockScreen"), QStringLiteral("Stock"),
              [](const RouteSettings&) -> QWidget* {
                  return new StockScreen;
              }},
        Route{QStringLiteral("/stock-summary"), QStringLiteral("StockSummaryScreen"),
              QStringLiteral("Stock Summary"),
              [](const RouteSettings&) -> QWidget* {
                  return new StockSummaryScreen;
              }},
        Route{QStringLiteral("/products/bulk-update"), QStringLiteral("BulkUpdateProductsScreen"),
              QStringLiteral("Bulk Update Products"),
              [](const RouteSettings&) -> QWidget* {
                  // Despite its path this entry is independent of "/products": it has its own
                  // builder, and a permission put on "/products" would not reach it.
                  return new BulkUpdateProductsScreen;
              }},
        Route{QStringLiteral("/units"), QStringLiteral("UnitsScreen"), QStringLiteral("Units"),
              [](const RouteSettings&) -> QWidget* {
                  return new UnitsScreen;
              }},
        Route{QStringLiteral("/godowns"), QStringLiteral("GodownsScreen"),
              QStringLiteral("Godowns"),
              [](const RouteSettings&) -> QWidget* {
                  return new GodownsScreen;
              }},
        Route{QStringLiteral("/barcode-labels"), QStringLiteral("BarcodeLabelsScreen"),
              QStringLiteral("Barcode Labels"),
              [](const RouteSettings&) -> QWidget* {
                  return new BarcodeLabelsScreen;
              }},
        Route{QStringLiteral("/expiry-report"), QStringLiteral("ExpiryReportScreen"),
              QStringLiteral("Expiry Report"),
              [](const RouteSettings&) -> QWidget* {
                  return new ExpiryReportScreen;
              }},
        Route{QStringLiteral("/salesmen"), QStringLiteral("SalesmenScreen"),
              QStringLiteral("Salesmen"),
              [](const RouteSettings&) -> QWidget* {
                  return new SalesmenScreen;
              }},
        reports(Route{QStringLiteral("/gst-tools"), QStringLiteral("GstToolsScreen"),
                      QStringLiteral("GST Tools"),
                      [](const RouteSettings& s) -> QWidget* {
                          // The tab count comes from the screen's own constant, so the code that
                          // reads the argument is told the current number of tabs. If a tab is
                          // added or removed there, this line needs no change.
                          return new GstToolsScreen(
                              route_args::initialTab(s.arguments, GstToolsScreen::kTabCount));
                      }}),
        Route{QStringLiteral("/serial-numbers"), QStringLiteral("SerialNumbersScreen"),
              QStringLiteral("Serial Numbers"),
              [](const RouteSettings& s) -> QWidget* {
                  // The result may be absent, so it has to be tested before it is dereferenced on
                  // the next line.
                  const auto id = route_args::wholeNumber(s.arguments);
                  // An absent number becomes an invalid QVariant, which the screen can tell apart
                  // from a real number. The test asks whether a number is present, not whether it
                  // is nonzero: an argument read as 7 gives QVariant(7), and no number gives
                  // QVariant().
                  return new SerialNumbersScreen(id ? QVariant(int(*id)) : QVariant());
              }},
        Route{QStringLiteral("/item-fields"), QStringLiteral("ItemFieldsScreen"),
              QStringLiteral("Item Fields"),
              [](const RouteSettings&) -> QWidget* {
                  return new ItemFieldsScreen;
              }},
        Route{QStringLiteral("/party-rates"), QStringLiteral("PartyRatesScreen"),
              QStringLiteral("Party Rates"),
              [](const RouteSettings&) -> QWidget* {
                  return new PartyRatesScreen;
              }},
        Route{QStringLiteral("/invoices/combine"), QStringLiteral("CombineInvoiceScreen"),
              QStringLiteral("Combine Invoice"),
              [](const RouteSettings&) -> QWidget* {
                  return new CombineInvoiceScreen;
              }},
        Route{QStringLiteral("/invoices"), QStringLiteral("InvoicesScreen"),
              QStringLiteral("Sales Invoices"),
              [](const RouteSettings&) -> QWidget* {
                  return new InvoicesScreen;
              }},
        Route{QStringLiteral("/invoices/add"), QStringLiteral("AddInvoiceScreen"),
              QStringLiteral("New Invoice"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new AddInvoiceScreen(settings.arguments);
              }},
        Route{QStringLiteral("/invoices/detail"), QStringLiteral("InvoiceDetailScreen"),
              QStringLiteral("Invoice Details"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new InvoiceDetailScreen(settings.arguments);
              }},
        Route{QStringLiteral("/quotations"), QStringLiteral("QuotationsScreen"),
              QStringLiteral("Quotations"),
              [](const RouteSettings&) -> QWidget* {
                  // The flag selects between the two lists this class serves: false here for
                  // quotations, true under "/proforma-invoices". Swapping the two would show the
                  // wrong documents under each title, with nothing for the compiler to catch.
                  return new QuotationsScreen(false);
              }},
        Route{QStringLiteral("/quotations/add"), QStringLiteral("AddQuotationScreen"),
              QStringLiteral("New Quotation"),
              [](const RouteSettings& settings) -> QWidget* {
                  // The form is shared with proforma invoices. Here the kind is an enum value
                  // rather than the bool that the list screen takes, so the two entries of a pair
                  // must be kept in step by hand.
                  return new AddQuotationScreen(SalesDocKind::Quotation, settings.arguments);
              }},
        Route{QStringLiteral("/quotations/detail"), QStringLiteral("QuotationDetailScreen"),
              QStringLiteral("Quotation Detail"),
              [](const RouteSettings& settings) -> QWidget* {
                  // The screen name in this entry is not the class that is built.
                  // SalesDocDetailScreen serves both quotations and sales orders, with false
                  // meaning a quotation and true, under "/sales-orders/detail", an order.
                  return new SalesDocDetailScreen(false, settings.arguments);
              }},
        Route{QStringLiteral("/proforma-invoices"), QStringLiteral("QuotationsScreen"),
              QStringLiteral("Proforma Invoice"),
              [](const RouteSettings&) -> QWidget* {
                  return new QuotationsScreen(true);
              }},
        Route{QStringLiteral("/proforma-invoices/add"), QStringLiteral("AddQuotationScreen"),
              QStringLiteral("New Proforma Invoice"),
              [](const RouteSettings& settings) -> QWidget* {
                  // Proforma invoices have a list route and this form route, but no detail route
                  // of their own in the table, so code that opens "/proforma-invoices/detail"
                  // would find no builder.
                  return new AddQuotationScreen(SalesDocKind::Proforma, settings.arguments);
              }},
        Route{QStringLiteral("/sales-orders"), QStringLiteral("OrdersScreen"),
              QStringLiteral("Sales Orders"),
              [](const RouteSettings&) -> QWidget* {
                  return new OrdersScreen;
              }},
        Route{QStringLiteral("/sales-orders/add"), QStringLiteral("AddOrderScreen"),
              QStringLiteral("New Sales Order"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new AddOrderScreen(settings.arguments);
              }},
        Route{QStringLiteral("/sales-orders/detail"), QStringLiteral("OrderDetailScreen"),
              QStringLiteral("Order Detail"),
              [](const RouteSettings& settings) -> QWidget* {
                  // True selects the order form of the shared detail page. This flag does not mean
                  // the same as the one given to QuotationsScreen, where true stands for proforma
                  // invoices.
                  return new SalesDocDetailScreen(true, settings.arguments);
              }},
        Route{QStringLiteral("/delivery-challans"), QStringLiteral("DeliveryScreen"),
              QStringLiteral("Delivery Challans"),
              [](const RouteSettings& settings) -> QWidget* {
                  // Delivery challans, credit notes and debit notes share one list class and one
                  // detail class, told apart only by NoteKind. A change to either class therefore
                  // affects three pairs of routes. The list takes the route argument too, unlike
                  // most list pages here.
                  return new NoteListScreen(NoteKind::Challan, settings.arguments);
              }},
        Route{QStringLiteral("/delivery-challans/detail"),
              QStringLiteral("DeliveryChallanDetailScreen"),
              QStringLiteral("Delivery Challan Detail"),
              [](const RouteSettings& settings) -> QWidget* {
                  // The kind must match the one used by the list route of the same family, or the
                  // page would treat a record of one kind as another.
                  return new NoteDetailScreen(NoteKind::Challan, settings.arguments);
              }},
        Route{QStringLiteral("/credit-notes"), QStringLiteral("CreditNotesScreen"),
              QStringLiteral("Credit Notes"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new NoteListScreen(NoteKind::CreditNote, settings.arguments);
              }},
        Route{QStringLiteral("/credit-notes/detail"), QStringLiteral("CreditNoteDetailScreen"),
              QStringLiteral("Credit Note Detail"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new NoteDetailScreen(NoteKind::CreditNote, settings.arguments);
              }},
        Route{QStringLiteral("/recurring-invoices"), QStringLiteral("RecurringInvoicesScreen"),
              QStringLiteral("Recurring Invoices"),
              [](const RouteSettings&) -> QWidget* {
                  return new RecurringInvoicesScreen;
              }},
        Route{QStringLiteral("/recurring-invoices/add"),
              QStringLiteral("AddRecurringInvoiceScreen"), QStringLiteral("New Recurring Invoice"),
              [](const RouteSettings&) -> QWidget* {
                  // This form takes nothing from the route, so an argument passed with
                  // "/recurring-invoices/add" is dropped. Opening an existing record through this
                  // name would need both a constructor that accepts the argument and a change
                  // here.
                  return new AddRecurringInvoiceScreen;
              }},
        Route{QStringLiteral("/purchase-invoices"), QStringLiteral("PurchaseInvoicesScreen"),
              QStringLiteral("Purchase Invoices"),
              [](const RouteSettings&) -> QWidget* {
                  return new PurchaseInvoicesScreen;
              }},
        Route{QStringLiteral("/purchase-invoices/add"), QStringLiteral("AddPurchaseInvoiceScreen"),
              QStringLiteral("New Purchase Invoice"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new AddPurchaseInvoiceScreen(settings.arguments);
              }},
        Route{QStringLiteral("/purchase-invoices/detail"),
              QStringLiteral("PurchaseInvoiceDetailScreen"),
              QStringLiteral("Purchase Invoice Details"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new PurchaseInvoiceDetailScreen(settings.arguments);
              }},
        Route{QStringLiteral("/purchase-orders"), QStringLiteral("PurchaseOrdersScreen"),
              QStringLiteral("Purchase Orders"),
              [](const RouteSettings& settings) -> QWidget* {
                  // A list that does read its route argument, so callers can influence what it
                  // shows on opening; "/purchase-invoices" ignores its argument.
                  return new PurchaseOrdersScreen(settings.arguments);
              }},
        Route{QStringLiteral("/expenses"), QStringLiteral("ExpensesScreen"),
              QStringLiteral("Expenses"),
              [](const RouteSettings&) -> QWidget* {
                  return new ExpensesScreen;
              }},
        Route{QStringLiteral("/expenses/add"), QStringLiteral("AddExpenseScreen"),
              QStringLiteral("Add Expense"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new AddExpenseScreen(settings.arguments);
              }},
        Route{QStringLiteral("/debit-notes"), QStringLiteral("DebitNotesScreen"),
              QStringLiteral("Debit Notes"),
              [](const RouteSettings& settings) -> QWidget* {
                  // The third user of the shared note list. It sits among the purchase routes,
                  // away from the challans and credit notes, so a search for NoteListScreen is the
                  // sure way to find all of them.
                  return new NoteListScreen(NoteKind::DebitNote, settings.arguments);
              }},
        Route{QStringLiteral("/debit-notes/detail"), QStringLiteral("DebitNoteDetailScreen"),
              QStringLiteral("Debit Note Details"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new NoteDetailScreen(NoteKind::DebitNote, settings.arguments);
              }},
        reports(Route{QStringLiteral("/ledger"), QStringLiteral("LedgerScreen"),
                      QStringLiteral("Ledger"),
                      [](const RouteSettings& settings) -> QWidget* {
                          // The only entry wrapped in reports() that passes its argument through
                          // whole; "/gst-tools" passes a tab number worked out from it, and the
                          // rest ignore it. The wrapper touches only the permission, so the
                          // argument reaches the screen unchanged.
                          return new LedgerScreen(settings.arguments);
                      }}),
        reports(Route{QStringLiteral("/day-book"), QStringLiteral("DayBookScreen"),
                      QStringLiteral("Day Book"),
                      [](const RouteSettings&) -> QWidget* {
                          return new DayBookScreen;
                      }}),
        reports(Route{QStringLiteral("/cash-book"), QStringLiteral("CashBookScreen"),
                      QStringLiteral("Cash Book"),
                      [](const RouteSettings&) -> QWidget* {
                          return new CashBookScreen;
                      }}),
        reports(Route{QStringLiteral("/chart-of-accounts"), QStringLiteral("ChartOfAccountsScreen"),
                      QStringLiteral("Chart of Accounts"),
                      [](const RouteSettings&) -> QWidget* {
                          return new ChartOfAccountsScreen;
                      }}),
        reports(Route{QStringLiteral("/journal-entries"), QStringLiteral("JournalEntriesScreen"),
                      QStringLiteral("Journal Entries"),
                      [](const RouteSettings&) -> QWidget* {
                          return new JournalEntriesScreen;
                      }}),
        Route{QStringLiteral("/outstanding"), QStringLiteral("OutstandingScreen"),
              QStringLiteral("Outstanding"),
              [](const RouteSettings&) -> QWidget* {
                  // Not wrapped in reports(), unlike its neighbours, so
                  // permissionFor("/outstanding") is empty and canOpen() answers true whatever the
                  // role.
                  return new OutstandingScreen;
              }},
        reports(Route{QStringLiteral("/payment-reminders"),
                      QStringLiteral("PaymentRemindersScreen"), QStringLiteral("Payment Reminders"),
                      [](const RouteSettings&) -> QWidget* {
                          return new PaymentRemindersScreen;
                      }}),
        reports(Route{QStringLiteral("/profit-loss"), QStringLiteral("ProfitLossScreen"),
                      QStringLiteral("Profit & Loss"),
                      [](const RouteSettings&) -> QWidget* {
                          return new ProfitLossScreen;
                      }}),
        reports(Route{QStringLiteral("/sales-summary"), QStringLiteral("SalesSummaryScreen"),
                      QStringLiteral("Sales Summary"),
                      [](const RouteSettings&) -> QWidget* {
                          return new SalesSummaryScreen;
                      }}),
        reports(Route{QStringLiteral("/purchase-summary"), QStringLiteral("PurchaseSummaryScreen"),
                      QStringLiteral("Purchase Summary"),
                      [](const RouteSettings&) -> QWidget* {
                          return new PurchaseSummaryScreen;
                      }}),
        reports(Route{QStringLiteral("/trial-balance"), QStringLiteral("TrialBalanceScreen"),
                      QStringLiteral("Trial Balance"),
                      [](const RouteSettings&) -> QWidget* {
                          return new TrialBalanceScreen;
                      }}),
        reports(Route{QStringLiteral("/balance-sheet"), QStringLiteral("BalanceSheetScreen"),
                      QStringLiteral("Balance Sheet"),
                      [](const RouteSettings&) -> QWidget* {
                          return new BalanceSheetScreen;
                      }}),
        reports(Route{QStringLiteral("/cash-flow"), QStringLiteral("CashFlowScreen"),
                      QStringLiteral("Cash Flow"),
                      [](const RouteSettings&) -> QWidget* {
                          return new CashFlowScreen;
                      }}),
        reports(Route{QStringLiteral("/reports"), QStringLiteral("ReportsScreen"),
                      QStringLiteral("Reports"),
                      [](const RouteSettings&) -> QWidget* {
                          return new ReportsScreen;
                      }}),
        reports(Route{QStringLiteral("/gst-reports"), QStringLiteral("GstReportsScreen"),
                      QStringLiteral("GST Reports"),
                      [](const RouteSettings&) -> QWidget* {
                          return new GstReportsScreen;
                      }}),
        Route{QStringLiteral("/party-soa"), QStringLiteral("PartySoaScreen"),
              QStringLiteral("Statement of Account"),
              [](const RouteSettings& settings) -> QWidget* {
                  // Also outside reports(): a statement can be opened by every role as far as this
                  // table is concerned. The argument goes to the screen unread.
                  return new PartySoaScreen(settings.arguments);
              }},
        reports(Route{QStringLiteral("/bill-wise-pl"), QStringLiteral("BillWisePlScreen"),
                      QStringLiteral("Bill-wise Profit"),
                      [](const RouteSettings&) -> QWidget* {
                          return new BillWisePlScreen;
                      }}),
        reports(Route{QStringLiteral("/party-wise-pl"), QStringLiteral("PartyWisePlScreen"),
                      QStringLiteral("Party-wise Profit"),
                      [](const RouteSettings&) -> QWidget* {
                          return new PartyWisePlScreen;
                      }}),
        reports(Route{QStringLiteral("/tcs-register"), QStringLiteral("TcsRegisterScreen"),
                      QStringLiteral("TCS Register"),
                      [](const RouteSettings&) -> QWidget* {
                          return new TcsRegisterScreen;
                      }}),
        reports(Route{QStringLiteral("/fixed-assets"), QStringLiteral("FixedAssetsScreen"),
                      QStringLiteral("Fixed Assets"),
                      [](const RouteSettings&) -> QWidget* {
                          return new FixedAssetsScreen;
                      }}),
        reports(Route{QStringLiteral("/payment-in"), QStringLiteral("PaymentInScreen"),
                      QStringLiteral("Payment In"),
                      [](const RouteSettings&) -> QWidget* {
                          // This permission covers the list only. "/payment-in" needs viewReports,
                          // while "/payment-in/add" is a separate name with no permission, so a
                          // role refused here can still be allowed to open the form.
                          return new PaymentInScreen;
                      }}),
        reports(Route{QStringLiteral("/payment-out"), QStringLiteral("PaymentOutScreen"),
                      QStringLiteral("Payment Out"),
                      [](const RouteSettings&) -> QWidget* {
                          return new PaymentOutScreen;
                      }}),
        // The payment form opens for every role, from the lists and the
        // quick-create sheet; the server decides who may record a payment.
        Route{QStringLiteral("/payment-in/add"), QStringLiteral("AddPaymentScreen"),
              QStringLiteral("Add Payment In"),
              [](const RouteSettings& settings) -> QWidget* {
                  // True means money coming in and false, in the next entry, money going out. The
                  // flag is the only difference between the two builders, so it must agree with
                  // the route name and title beside it.
                  return new AddPaymentScreen(true, settings.arguments);
              }},
        Route{QStringLiteral("/payment-out/add"), QStringLiteral("AddPaymentScreen"),
              QStringLiteral("Add Payment Out"),
              [](const RouteSettings& settings) -> QWidget* {
                  return new AddPaymentScreen(false, settings.arguments);
              }},
        reports(Route{QStringLiteral("/banks"), QStringLiteral("BanksScreen"),
                      QStringLiteral("Banks"),
                      [](const RouteSettings&) -> QWidget* {
                          return new BanksScreen;
                      }}),
        reports(Route{QStringLiteral("/cheques"), QStringLiteral("ChequesScreen"),
                      QStringLiteral("Cheques"),
                      [](const RouteSettings&) -> QWidget* {
                          return new ChequesScreen;
                      }}),
        Route{QStringLiteral("/tally"), QStringLiteral("TallyScreen"),
              QStringLiteral("Tally Integration"),
              [](const RouteSettings&) -> QWidget* {
                  return new TallyScreen;
              }},
        Route{QStringLiteral("/tools/import-excel"), QStringLiteral("ImportExcelScreen"),
              QStringLiteral("Import Excel"),
              [](const RouteSettings&) -> QWidget* {
                  return new ImportExcelScreen;
              }},
        gated(Route{QStringLiteral("/settings"), QStringLiteral("SettingsScreen"),
                    QStringLiteral("Settings"),
                    [](const RouteSettings&) -> QWidget* {
                        // Calls gated directly because the permission is not viewReports; it is
                        // the second argument, after the closing brace of the route.
                        return new SettingsScreen;
                    }},
              Permission::manageSettings),
        gated(Route{QStringLiteral("/settings/invoice"), QStringLiteral("InvoiceSettingsScreen"),
                    QStringLiteral("Invoice Settings"),
                    [](const RouteSettings&) -> QWidget* {
                        // Repeats manageSettings because nothing is inherited from "/settings": a
                        // new page below that path has no permission until its own entry names
                        // one.
                        return new InvoiceSettingsScreen;
                    }},
              Permission::manageSettings),
        gated(Route{QStringLiteral("/settings/users"), QStringLiteral("ManageUsersScreen"),
                    QStringLiteral("Manage Users"),
                    [](const RouteSettings&) -> QWidget* {
                        // Uses its own permission, so the right to change settings and the right
                        // to manage users can be given to different roles.
                        return new ManageUsersScreen;
                    }},
              Permission::manageUsers),
        Route{QStringLiteral("/settings/audit-log"), QStringLiteral("AuditLogScreen"),
              QStringLiteral("Audit Log"),
              [](const RouteSettings&) -> QWidget* {
                  return new AuditLogScreen;
              }},
        Route{QStringLiteral("/settings/deleted-transactions"),
              QStringLiteral("DeletedTransactionsScreen"), QStringLiteral("Deleted Transactions"),
              [](const RouteSettings&) -> QWidget* {
                  return new DeletedTransactionsScreen;
              }},
    };
}

// Keeps only the name and the builder of each entry. Titles and permissions are left behind, so
// whoever opens pages from the result has to ask canOpen() by name first if the permission is to
// count.
RouteTable AppRoutes::routes() {
    // This local hides the static method of the same name, which is why the loop below must write
    // AppRoutes::table() in full.
    RouteTable table;
    // The loop reference is not const so that the builders can be moved out. That harms nothing,
    // because the list is a temporary belonging to this loop: it lives until the loop ends, and
    // later calls to table() make new ones.
    for (Route& r : AppRoutes::table()) table.insert(r.name, std::move(r.build));
    return table;
}

// Gives the names in table order, gated ones included. The whole table is built for each call, so
// a caller that needs the names repeatedly does better to keep the result.
QStringList AppRoutes::routeNames() {
    QStringList names;
    for (const Route& r : AppRoutes::table()) names << r.name;
    return names;
}

// Returns an empty optional both for a route without a permission and for a name that is not in
// the table; a caller cannot tell the two apart from the result. "/reports" gives viewReports,
// "/stock" gives nothing, and neither does a misspelt "/report".
std::optional<Permission> AppRoutes::permissionFor(const QString& route) {
    // Filled on the first call and kept for the rest of the run, so later checks cost one hash
    // lookup instead of building the table again. C++ guarantees that the initialiser runs once
    // even if several threads arrive together, and the hash is const afterwards. It relies on
    // table() giving the same permissions every time.
    static const QHash<QString, std::optional<Permission>> permissions = [] {
        // The values are optionals, although only set ones are stored, so that a failed lookup
        // yields an empty optional. With plain Permission values, a missing key would yield the
        // enum's zero value, which could pass for a real requirement.
        QHash<QString, std::optional<Permission>> all;
        for (const Route& r : AppRoutes::table())
            if (r.permission)
                all.insert(r.name, r.permission);
        return all;
    }();
    // For a missing key, value() returns a default-constructed optional, which is the "no
    // permission needed" answer. It also leaves the hash unchanged, as a const object requires.
    return permissions.value(route);
}

// Answers for the role given and keeps nothing between calls, so a changed role takes effect at
// the next call. A true answer does not mean the route exists, since an unknown name needs no
// permission either.
bool AppRoutes::canOpen(const QString& route, const std::optional<QString>& role) {
    const std::optional<Permission> needed = permissionFor(route);
    // The order matters: the left side must be tested first, because dereferencing an empty
    // optional is undefined behaviour. For "/payment-in/add" it is already true and the role is
    // never looked at; for "/payment-in" the decision falls to Rbac::can with viewReports.
    return !needed || Rbac::can(role, *needed);
}

// Only composes the message; it does not check whether the role is in fact refused, so it should
// be called after canOpen() has answered false.
QString AppRoutes::refusalText(const QString& route, const std::optional<QString>& role) {
    // Stays empty when no entry matches, and that is what selects the "this page" wording at the
    // end. The loop does not stop at a match, so if a name stood in the table twice, the later
    // title would win.
    QString title;
    for (const Route& r : table())
        if (r.name == route)
            title = translateUiText(r.title);
    // The role as the permission table reads it (anything unknown is staff).
    static const char* const kRoleNames[] = {"Staff", "Accountant", "Manager", "Owner"};
    // The enum value is used directly as an index, so the words above must stand in the same order
    // as the roles in Rbac, and a role added there needs a word here too. A role with the value 2
    // reads "Manager"; a value of 4 would run past the end of the array.
    const QString roleName =
        translateUiText(QLatin1String(kRoleNames[int(Rbac::roleFromString(role))]));
    // The sentence is translated before the values go in, so each translation has to keep %1 for
    // the role and %2 for the page, in whatever order its grammar wants. Passing both strings to
    // one arg() call replaces them in a single pass, so a percent sign followed by a digit inside
    // a title is not taken for a placeholder. A manager refused "/settings/users" reads, in
    // English, "Your role (Manager) cannot open Manage Users."
    return translateUiText(QStringLiteral("Your role (%1) cannot open %2. The owner can change "
                                          "roles in Settings → Manage Users."))
        .arg(roleName, title.isEmpty() ? translateUiText(QStringLiteral("this page")) : title);
}
