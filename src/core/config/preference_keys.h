#pragma once

#include <QLatin1String>

// Every key this installation stores: the preferences store, the secure
// store and the list snapshots. One place, so that a writer and its readers
// can never disagree on a key's spelling. The texts are stored on users'
// machines: never change one.
namespace PreferenceKeys {

// Server and session
inline constexpr QLatin1String apiBaseUrl{"api_base_url"};
inline constexpr QLatin1String authToken{"auth_token"};  // an old plain-text token, only removed
inline constexpr QLatin1String userData{"user_data"};
inline constexpr QLatin1String businessData{"business_data"};

// Secure store
inline constexpr QLatin1String appPasscode{"app_passcode"};
inline constexpr QLatin1String authTokenSecure{"auth_token_secure"};
inline constexpr QLatin1String authSessionV1{"auth_session_v1"};

// First run and the side menu
inline constexpr QLatin1String onboardingDone{"onboarding_done"};
inline constexpr QLatin1String installDate{"install_date"};
inline constexpr QLatin1String starterViewForced{"starter_view_forced"};
inline constexpr QLatin1String drawerCollapsedPrefix{"drawer_collapsed_"};  // + section key

// Where the main window was left: its normal geometry and whether it was maximised
inline constexpr QLatin1String mainWindowGeometry{"main_window_geometry"};
inline constexpr QLatin1String mainWindowMaximized{"main_window_maximized"};

// Look and language
inline constexpr QLatin1String themeMode{"theme_mode"};
inline constexpr QLatin1String locale{"locale"};
inline constexpr QLatin1String appScale{"app_scale"};

// Business images: the copies of the business in use
inline constexpr QLatin1String businessLogoPath{"business_logo_path"};
inline constexpr QLatin1String businessSignaturePath{"business_signature_path"};

// Business settings: prefix + setting name
inline constexpr QLatin1String businessSettingPrefix{"business_setting_"};

// Features switched on or off (absent: on)
inline constexpr QLatin1String featureQuotations{"feature_quotations"};
inline constexpr QLatin1String featureProforma{"feature_proforma"};
inline constexpr QLatin1String featureSalesOrders{"feature_sales_orders"};
inline constexpr QLatin1String featureDeliveryChallans{"feature_delivery_challans"};
inline constexpr QLatin1String featureCreditNotes{"feature_credit_notes"};
inline constexpr QLatin1String featureRecurringInvoices{"feature_recurring_invoices"};
inline constexpr QLatin1String featurePurchaseOrders{"feature_purchase_orders"};
inline constexpr QLatin1String featureDebitNotes{"feature_debit_notes"};
inline constexpr QLatin1String featureAccounting{"feature_accounting"};

// Tally: where its XML server listens, the company shown in the settings,
// whether saves push to it, and when the last sync ended (ms since the epoch)
inline constexpr QLatin1String tallyHost{"tally_host"};
inline constexpr QLatin1String tallyPort{"tally_port"};
inline constexpr QLatin1String tallyCompany{"tally_company"};
inline constexpr QLatin1String tallyAutoPush{"tally_auto_push"};
inline constexpr QLatin1String tallyLastSyncMs{"tally_last_sync_ms"};

// List snapshots, kept per session scope (see RepositoryBase::scopedKey)
inline constexpr QLatin1String cacheCustomers{"cache_customers"};
inline constexpr QLatin1String cacheVendors{"cache_vendors"};
inline constexpr QLatin1String cacheProducts{"cache_products"};
inline constexpr QLatin1String cacheCategories{"cache_categories"};
inline constexpr QLatin1String cacheSalesInvoices{"cache_sales_invoices"};
inline constexpr QLatin1String cacheCreditNotes{"cache_credit_notes"};
inline constexpr QLatin1String cacheDeliveryChallans{"cache_delivery_challans"};
inline constexpr QLatin1String cacheSalesOrders{"cache_sales_orders"};
inline constexpr QLatin1String cacheQuotations{"cache_quotations"};
inline constexpr QLatin1String cacheQuotationsProforma{"cache_quotations_proforma"};
inline constexpr QLatin1String cachePurchaseInvoices{"cache_purchase_invoices"};
inline constexpr QLatin1String cacheExpenses{"cache_expenses"};
inline constexpr QLatin1String cacheDebitNotes{"cache_debit_notes"};
inline constexpr QLatin1String cachePurchaseOrders{"cache_purchase_orders"};
// The e-way bill portal's host, named in the message after its bulk file is
// saved; the built-in one when unset.
inline constexpr QLatin1String ewayBillPortalHost{"ewaybill_portal_host"};
// Whether the invoice entry form shows its live preview on wide windows.
inline constexpr QLatin1String invoiceLivePreview{"invoice_live_preview"};
// Printed documents: the invoice layout's name, and the roll printer's paper
// ("58mm", "80mm", "112mm") and copies per receipt.
inline constexpr QLatin1String invoiceTemplate{"invoice_template"};
inline constexpr QLatin1String thermalPaperSize{"thermal_paper_size"};
inline constexpr QLatin1String thermalCopies{"thermal_copies"};
// Whether the roll printer cuts the paper after a receipt (absent: on).
inline constexpr QLatin1String thermalAutoCut{"thermal_auto_cut"};

}  // namespace PreferenceKeys
