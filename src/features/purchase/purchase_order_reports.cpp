/*
 * Shows purchases by vendor and by product for one period, with a button to change that period.
 * The constructor builds both tables over lasting models, gives ListCore a loader, and starts the
 * first load. Each load reads m_period, fetches both reports and returns a function that refills
 * the models. showState() follows the core's state changes and picks table or empty text for each
 * report. setPeriod() stores the new range and loads again.
 */
#include "features/purchase/purchase_order_reports.h"

#include "core/models/purchase_order_display.h"
#include "core/models/table_model.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/date_utils.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/list_core.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace display = purchase_order_display;

namespace {

// Carries both reports from the fetch to the step that fills the tables, so they are applied
// together.
struct Reports {
    QList<PurchaseByVendorRow> vendors;
    QList<PurchaseByProductRow> products;
};

// The vendor report, then the product report, for the same period.
QCoro::Task<Reports> readReports(QString from, QString to) {
    Reports r;
    // The requests run one after the other. If the vendor request throws, the product request is
    // never made and neither result reaches the models.
    r.vendors = co_await PurchaseRepository::instance().getPurchaseReportByVendor(from, to);
    r.products = co_await PurchaseRepository::instance().getPurchaseReportByProduct(from, to);
    co_return r;
}

QLabel* emptyText(const QString& text, QWidget* parent) {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setTextTone(l, AppTheme::Tone::Muted);
    return l;
}

}  // namespace

PurchaseReportsSheet::PurchaseReportsSheet(std::pair<QDate, QDate> period, QWidget* parent)
    : QDialog(parent), m_period(std::move(period)) {
    setObjectName(QStringLiteral("purchaseReportsSheet"));
    setWindowTitle(translateUiText(QStringLiteral("Purchase Reports")));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 14, 20, 16);
    outer->setSpacing(12);
    auto* header = new QHBoxLayout;
    QLabel* title = ui::plainLabel(windowTitle(), this);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::DialogTitle);
    header->addWidget(title, 1);
    m_periodButton = new QPushButton(this);
    m_periodButton->setObjectName(QStringLiteral("periodButton"));
    AppTheme::setButtonVariant(m_periodButton, AppTheme::ButtonVariant::Text);
    header->addWidget(m_periodButton);
    auto* close = new QPushButton(translateUiText(QStringLiteral("Close")), this);
    close->setObjectName(QStringLiteral("closeButton"));
    AppTheme::setButtonVariant(close, AppTheme::ButtonVariant::Text);
    header->addWidget(close);
    outer->addLayout(header);

    m_core = new ListCore(this);
    // Created without a parent, filled with both sections, and then handed to m_core through
    // setContent().
    m_content = new QWidget;
    auto* cv = new QVBoxLayout(m_content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(8);
    // The models start empty and stay the same objects for the sheet's whole life; a load replaces
    // their contents, so the tables never need reconnecting.
    m_vendors = new TableModel({}, this);
    m_products = new TableModel({}, this);
    cv->addWidget(
        ui::sectionHeading(translateUiText(QStringLiteral("Vendor-wise Purchase")), m_content));
    m_vendorTable = new ReportTable(m_vendors, m_content);
    m_vendorTable->setObjectName(QStringLiteral("vendorReport"));
    cv->addWidget(m_vendorTable, 1);
    m_vendorEmpty =
        emptyText(translateUiText(QStringLiteral("No purchase bills in this range.")), m_content);
    m_vendorEmpty->setObjectName(QStringLiteral("vendorEmpty"));
    cv->addWidget(m_vendorEmpty);
    cv->addWidget(
        ui::sectionHeading(translateUiText(QStringLiteral("Product-wise Purchase")), m_content));
    m_productTable = new ReportTable(m_products, m_content);
    m_productTable->setObjectName(QStringLiteral("productReport"));
    cv->addWidget(m_productTable, 1);
    m_productEmpty = emptyText(
        translateUiText(QStringLiteral("No product purchases in this range.")), m_content);
    m_productEmpty->setObjectName(QStringLiteral("productEmpty"));
    cv->addWidget(m_productEmpty);
    m_core->setContent(m_content);
    // Loading has two steps: the coroutine fetches without touching the models, and the function
    // it returns fills them. Until that function runs, the previous rows stay as they were.
    m_core->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        // Both dates are read before the first wait, so a period change during the load can't give
        // the two reports different ranges.
        const auto from = isoDate(m_period.first);
        const auto to = isoDate(m_period.second);
        Reports r = co_await readReports(from, to);
        // The rows move into the returned function because r ends with this coroutine, while the
        // function runs later.
        co_return [this, r = std::move(r)] {
            display::vendorReportTable(*m_vendors, r.vendors);
            display::productReportTable(*m_products, r.products);
        };
    });
    // Connected before the first reload below, since showState() is also what gives the period
    // button its text.
    connect(m_core, &ListCore::stateChanged, this, &PurchaseReportsSheet::showState);
    outer->addWidget(m_core, 1);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_periodButton, &QPushButton::clicked, this, [this] {
        // The range dialog opens without blocking, so its answer comes later and must check that
        // the sheet still exists.
        QPointer<PurchaseReportsSheet> self(this);
        auto* dialog = new InvoiceDateRangeDialog(
            m_period, purchase_order_ui::firstPickableDay(), purchase_order_ui::lastPickableDay(),
            [self](QDate a, QDate b) {
                if (self)
                    self->setPeriod(a, b);
            },
            this);
        dialog->open();
    });
    // The first load comes last: it needs the loader, the content and the state connection in
    // place.
    runShowingErrors(this, [this] { return reload(); });
}

// Accepts the dates in either order: 31 March and 1 March are stored as 1 March to 31 March. The
// reload then picks up the stored period.
void PurchaseReportsSheet::setPeriod(const QDate& from, const QDate& to) {
    m_period = {std::min(from, to), std::max(from, to)};
    runShowingErrors(this, [this] { return reload(); });
}

QCoro::Task<> PurchaseReportsSheet::reload() {
    return m_core->reload();
}

// Reduces the core's views to three states. Whatever is neither loading nor an error counts as
// loaded, including a load that found no rows.
PurchaseReportsSheet::State PurchaseReportsSheet::state() const {
    switch (m_core->view()) {
        case ListCore::View::Loading:
            return State::Loading;
        case ListCore::View::Error:
            return State::Failed;
        default:
            return State::Loaded;
    }
}

int PurchaseReportsSheet::loads() const {
    return m_core->loads();
}

QString PurchaseReportsSheet::errorText() const {
    return m_core->errorText();
}

// Each report is judged separately by its row count: with 3 vendor rows and no product rows, the
// vendor table shows beside the product section's empty text. The button takes its text from
// m_period, so after setPeriod() it changes with the core's next state change.
void PurchaseReportsSheet::showState() {
    m_periodButton->setText(display::rangeText(m_period.first, m_period.second));
    const bool noVendors = m_vendors->rowCount() == 0;
    const bool noProducts = m_products->rowCount() == 0;
    m_vendorTable->setVisible(!noVendors);
    m_vendorEmpty->setVisible(noVendors);
    m_productTable->setVisible(!noProducts);
    m_productEmpty->setVisible(noProducts);
}
