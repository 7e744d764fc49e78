/*
 * Lets the user choose how many labels to print for each product, gives chosen products without a
 * barcode a generated one, and turns the selection into a PDF preview. The choice lives in
 * m_copies, keyed by product id, and not in the row widgets, which rebuild() throws away and
 * recreates after each change of copies, search text or product store. Totals and button states
 * are worked out from that map and the product list. Creating barcodes and printing are coroutines
 * that share m_busy, so one cannot start while the other runs.
 */
#include "features/business/barcode_labels_screen.h"

#include "core/providers/products_provider.h"
#include "core/repositories/stock_places_repository.h"
#include "core/services/auth_service.h"
#include "core/utils/error_utils.h"
#include "features/inventory/inventory_access.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_preview_page.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns null when there are no current stores or no session store, so callers must test the
// result.
AuthService* auth() {
    AppStores* all = AppStores::current();
    return all ? all->find<AuthService>() : nullptr;
}

// Falls back to a default profile, so callers can read the name and id without testing for a
// signed-in business first.
BusinessProfile currentBusiness() {
    AuthService* a = auth();
    return a ? a->businessProfile().value_or(BusinessProfile()) : BusinessProfile();
}

}  // namespace

BarcodeLabelsScreen::BarcodeLabelsScreen(QWidget* parent)
    : QWidget(parent), m_layout(labelLayouts().first()) {
    setObjectName(QStringLiteral("BarcodeLabelsScreen"));
    AppStores* all = AppStores::current();
    m_products = all ? all->find<ProductsProvider>() : nullptr;
    // Without a shared product store the page creates its own and owns it as parent, so m_products
    // is never null in the rest of the class.
    if (!m_products)
        m_products = new ProductsProvider(this);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    m_stockBox = new QComboBox(body);
    m_stockBox->setObjectName(QStringLiteral("labelStockBox"));
    m_stockBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Adding the first entry makes it the current one. This happens before the handler is
    // connected, and m_layout already starts as the first layout, so both agree without a signal.
    for (const LabelLayout& l : labelLayouts()) m_stockBox->addItem(l.name);
    connect(m_stockBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < labelLayouts().size())
            m_layout = labelLayouts()[i];
    });
    auto* stockLabel = new QLabel(QStringLiteral("Label stock"), body);
    column->addWidget(stockLabel);
    column->addWidget(m_stockBox);
    auto* chips = new QHBoxLayout;
    m_saleChip = new QPushButton(QStringLiteral("Sale price"), body);
    m_saleChip->setObjectName(QStringLiteral("salePriceChip"));
    m_mrpChip = new QPushButton(QStringLiteral("MRP"), body);
    m_mrpChip->setObjectName(QStringLiteral("mrpChip"));
    for (QPushButton* chip : {m_saleChip, m_mrpChip}) {
        chip->setCheckable(true);
        // Ticked before the toggled handlers are connected, so this does not write m_showSale or
        // m_showMrp. Their initial values have to match the ticked chips.
        chip->setChecked(true);
        chips->addWidget(chip);
    }
    connect(m_saleChip, &QPushButton::toggled, this, [this](bool on) { m_showSale = on; });
    connect(m_mrpChip, &QPushButton::toggled, this, [this](bool on) { m_showMrp = on; });
    chips->addStretch();
    column->addLayout(chips);
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("labelSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search items..."));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    column->addWidget(m_search);
    auto* scroll = new QScrollArea(body);
    // The list widget takes the width of the view, so rows fit without sideways scrolling, which
    // is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("labelProductList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(4);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    m_create = new QPushButton(body);
    m_create->setObjectName(QStringLiteral("createBarcodesButton"));
    connect(m_create, &QPushButton::clicked, this, [this] { createBarcodes(); });
    m_print = new QPushButton(body);
    m_print->setObjectName(QStringLiteral("printLabelsButton"));
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    buttons->addWidget(m_create);
    buttons->addStretch();
    buttons->addWidget(m_print);
    column->addLayout(buttons);

    auto* scaffold = new AppScaffold(QStringLiteral("Barcode Labels"), body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    connect(m_products, &ProductsProvider::changed, this, [this] { rebuild(); });
    rebuild();
    // Runs once control is back in the event loop, after the constructor has finished. The load is
    // skipped if the store already has products; otherwise its changed signal leads to rebuild().
    QTimer::singleShot(0, this, [this] {
        if (m_products->products().isEmpty())
            runShowingErrors(this, [this] { return loadProducts(true); });
    });
}

QCoro::Task<> BarcodeLabelsScreen::loadProducts(bool refreshCategories) {
    co_await m_products->loadAll(refreshCategories);
}

// Keeps the rule that m_copies holds positive counts only: zero or less removes the entry. Because
// of it, missingCodes() can take the mere presence of an id to mean "selected".
void BarcodeLabelsScreen::setCopies(int productId, int copies) {
    if (copies <= 0)
        m_copies.remove(productId);
    else
        m_copies.insert(productId, copies);
    rebuild();
}

int BarcodeLabelsScreen::totalLabels() const {
    int total = 0;
    // Goes through the store and not the visible rows, so ticked products hidden by the search
    // still count: 3 copies of one and 2 of another give 5 either way. Ids no longer in the store
    // add nothing.
    for (const Product& p : m_products->products()) total += m_copies.value(p.id, 0);
    return total;
}

QList<Product> BarcodeLabelsScreen::missingCodes() const {
    QList<Product> out;
    // A barcode made up of blanks counts as missing too. Only products with at least one label
    // chosen are considered.
    for (const Product& p : m_products->products())
        if (m_copies.contains(p.id) && p.barcode.trimmed().isEmpty())
            out << p;
    return out;
}

// Has to run after each change to the copies, the products or m_busy, since the buttons do not
// follow those by themselves.
void BarcodeLabelsScreen::refreshButtons() {
    const int missing = int(missingCodes().size());
    m_create->setVisible(missing > 0 && mayManageInventory());
    m_create->setText(QStringLiteral("Create %1 barcode(s)").arg(missing));
    m_create->setEnabled(!m_busy);
    const int total = totalLabels();
    m_print->setText(m_busy ? QStringLiteral("Printing…")
                            : QStringLiteral("Print %1 label(s)").arg(total));
    m_print->setEnabled(!m_busy && total > 0);
}

void BarcodeLabelsScreen::rebuild() {
    // takeAt() hands over the layout item, so it is deleted here. This also removes the stretch
    // from the last build, which has no widget.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion is deferred because rebuild() often runs inside a click on a button of one
            // of these rows; destroying that button at once would pull it away under its own
            // signal. Hiding keeps the old rows out of sight until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QString search = m_search->text().toLower();
    for (const Product& p : m_products->products()) {
        // Matches a part of the name or barcode regardless of case; an empty search shows every
        // product.
        if (!search.isEmpty() && !p.name.toLower().contains(search) &&
            !p.barcode.toLower().contains(search))
            continue;
        // The handlers keep the id and not the product, because p refers to a list entry that may
        // be gone when a click arrives.
        const int id = p.id;
        const int copies = m_copies.value(id, 0);
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("labelRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 4, 2);
        auto* tick = new QCheckBox(row);
        tick->setObjectName(QStringLiteral("labelTick"));
        tick->setChecked(copies > 0);
        // Connected to clicked, which setChecked() does not emit, so setting the tick from code
        // never changes the copies. Ticking starts at one copy; unticking drops the entry whatever
        // its count.
        connect(tick, &QCheckBox::clicked, this,
                [this, id](bool on) { setCopies(id, on ? 1 : 0); });
        line->addWidget(tick);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(p.name, row);
        name->setTextFormat(Qt::PlainText);
        const bool none = p.barcode.isEmpty();
        auto* code = new QLabel(none ? QStringLiteral("No barcode yet") : p.barcode, row);
        code->setTextFormat(Qt::PlainText);
        AppTheme::setTextTone(code, none ? AppTheme::Tone::Warning : AppTheme::Tone::Muted);
        texts->addWidget(name);
        texts->addWidget(code);
        line->addLayout(texts, 1);
        if (copies > 0) {
            auto* minus = new QToolButton(row);
            minus->setObjectName(QStringLiteral("minusButton"));
            minus->setText(QStringLiteral("−"));
            // Reads the count at click time. Going from 1 to 0 removes the entry, and the rebuilt
            // row comes back unticked and without these buttons.
            connect(minus, &QToolButton::clicked, this,
                    [this, id] { setCopies(id, m_copies.value(id, 0) - 1); });
            auto* count = new QLabel(QString::number(copies), row);
            count->setObjectName(QStringLiteral("copiesLabel"));
            auto* plus = new QToolButton(row);
            plus->setObjectName(QStringLiteral("plusButton"));
            plus->setText(QStringLiteral("+"));
            connect(plus, &QToolButton::clicked, this,
                    [this, id] { setCopies(id, m_copies.value(id, 0) + 1); });
            line->addWidget(minus);
            line->addWidget(count);
            line->addWidget(plus);
        }
        m_listLayout->addWidget(row);
    }
    m_listLayout->addStretch();
    refreshButtons();
}

QCoro::Task<> BarcodeLabelsScreen::createBarcodes() {
    // The permission is tested again here and not just through the button's visibility, so the
    // rule also holds for other ways of calling this.
    if (m_busy || !mayManageInventory())
        co_return;
    // A copy, taken before the first wait, because the store's list can change while the barcodes
    // are being saved. The success message also counts from it, as the reload may by then have
    // emptied missingCodes().
    const QList<Product> missing = missingCodes();
    if (missing.isEmpty())
        co_return;
    QPointer<BarcodeLabelsScreen> self(this);
    const qint64 businessId = currentBusiness().id.value_or(0);
    m_busy = true;
    refreshButtons();
    try {
        // Saved one after another; the first failure ends the loop and leaves the earlier ones
        // stored. The loop uses no member of the page, so it needs no check that the page still
        // exists.
        for (const Product& p : missing) {
            const QString code = generatedEan13(p.id, businessId);
            co_await StockPlacesRepository::instance().setBarcode(p.id, code);
        }
        if (self) {
            // Has its own handler so that a failed reload does not reach the outer one and report
            // the saved barcodes as an error.
            try {
                co_await m_products->loadAll(false);
            } catch (...) {
                // The store keeps its own error; the codes are saved all the same.
            }
        }
        if (self)
            MessageBar::show(
                this,
                QStringLiteral("%1 barcode(s) created and saved on the items").arg(missing.size()),
                QColor::fromRgba(MessageBar::kGreen));
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
    }
    // Reached after success and after failure alike, so the buttons are released in both cases,
    // provided the page still exists.
    if (self) {
        m_busy = false;
        refreshButtons();
    }
}

QCoro::Task<> BarcodeLabelsScreen::print() {
    if (m_busy)
        co_return;
    LabelItems items;
    for (const Product& p : m_products->products())
        if (const int c = m_copies.value(p.id, 0); c > 0)
            items.append({p, c});
    if (items.isEmpty())
        co_return;
    QPointer<BarcodeLabelsScreen> self(this);
    m_busy = true;
    refreshButtons();
    const QString businessName = currentBusiness().name;
    try {
        const QByteArray pdf =
            co_await buildLabelsPdf(businessName, items, m_layout, m_showMrp, m_showSale);
        if (!self)
            co_return;
        if (Navigator* nav = Navigator::of(this)) {
            // The preview page has no parent, so it is created only once a navigator is there to
            // take it.
            auto* page = new PdfPreviewPage(QStringLiteral("Barcode Labels"), pdf);
            // Awaited, so m_busy stays set and both buttons stay disabled until the navigator's
            // task has finished.
            co_await nav->pushPage(page);
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
    }
    if (self) {
        m_busy = false;
        refreshButtons();
    }
}
