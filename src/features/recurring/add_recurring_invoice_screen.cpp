#include "features/recurring/add_recurring_invoice_screen.h"

#include "core/platform/clock.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/repositories/recurring_repository.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/error_utils.h"
#include "core/utils/place_of_supply.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/detail_body.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kAccent = AppTheme::tone(AppTheme::Tone::Brand);
constexpr qint64 kFirstDateAheadSecs = 2592000;  // 30 days
constexpr qint64 kEndDateAheadSecs = 31536000;   // 365 days

QLabel* sectionHeading(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextTone(label, AppTheme::Tone::Muted);
    AppTheme::setFontSize(label, 12, QFont::Bold);
    return label;
}

QLabel* errorLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextTone(label, AppTheme::Tone::Danger);
    AppTheme::setFontSize(label, 11);
    label->hide();
    return label;
}

// A labelled field: small grey label above the editor.
QWidget* labelled(const QString& label, QWidget* editor, QLabel* error = nullptr) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(caption, 12);
    column->addWidget(caption);
    column->addWidget(editor);
    if (error)
        column->addWidget(error);
    return box;
}

// A bordered date box: calendar mark, grey label above the value.
QPushButton* dateTile(const QString& label, QLabel*& value, QToolButton** clear) {
    auto* tile = new QPushButton;
    tile->setMinimumHeight(54);
    AppTheme::setButtonVariant(tile, AppTheme::ButtonVariant::Field);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 6, 6, 6);
    auto* icon = new QLabel(tile);
    icon->setPixmap(glyphs::pixmap(Glyph::Clock, kAccent, 18));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* caption = new QLabel(label, tile);
    AppTheme::setTextTone(caption, AppTheme::Tone::Muted);
    AppTheme::setFontSize(caption, 11);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    value = new QLabel(tile);
    value->setTextFormat(Qt::PlainText);
    value->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(caption);
    column->addWidget(value);
    row->addLayout(column, 1);
    if (clear) {
        *clear = new QToolButton(tile);
        (*clear)->setObjectName(QStringLiteral("clearEndDate"));
        (*clear)->setToolTip(QStringLiteral("Clear"));
        (*clear)->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Muted), 14));
        (*clear)->setAutoRaise(true);
        row->addWidget(*clear);
    }
    return tile;
}

QLineEdit* numberField(const QString& text) {
    auto* field = new QLineEdit(text);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// A store's whole list; its failure stays in the store's error text.
QCoro::Task<> loadQuietly(QPointer<ListStore> store, bool products) {
    try {
        if (!store)
            co_return;
        if (products)
            co_await static_cast<ProductsProvider*>(store.data())->loadAll();
        else
            co_await static_cast<CustomersProvider*>(store.data())->loadAll();
    } catch (...) {
    }
}

QString gstText(int rate) {
    return QString::number(rate) + QLatin1Char('%');
}

}  // namespace

AddRecurringInvoiceScreen::AddRecurringInvoiceScreen(CustomersProvider* customers,
                                                     ProductsProvider* products, QWidget* parent)
    : QWidget(parent), m_customers(customers), m_products(products) {
    setObjectName(QStringLiteral("AddRecurringInvoiceScreen"));
    if (AppStores* all = AppStores::current()) {
        if (!m_customers)
            m_customers = all->find<CustomersProvider>();
        if (!m_products)
            m_products = all->find<ProductsProvider>();
    }
    m_draft.nextDate = Clock::now().addSecs(kFirstDateAheadSecs).date();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new DetailBody;
    m_body->setContent(buildForm());
    // Ctrl+S creates, as on every document form; the form has no Save & New.
    auto* scaffold = new AppScaffold(QStringLiteral("New Recurring Invoice"), m_body);
    outer->addWidget(new SaveShortcuts(
        scaffold,
        [this] {
            if (m_view == View::Form)
                m_create->click();
        },
        {}, this));

    for (ListStore* store :
         {static_cast<ListStore*>(m_customers), static_cast<ListStore*>(m_products)}) {
        if (store)
            connect(store, &ListStore::changed, this, &AddRecurringInvoiceScreen::storesChanged);
    }
    storesChanged();
    QTimer::singleShot(0, this, [this] { loadDependencies(); });
}

QWidget* AddRecurringInvoiceScreen::buildForm() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);

    column->addWidget(sectionHeading(QStringLiteral("Template Details")));
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPlaceholderText(QStringLiteral("e.g. Monthly SaaS Subscription"));
    m_titleError = errorLabel();
    connect(m_title, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_draft.title = text; });
    column->addWidget(labelled(QStringLiteral("Title / Name *"), m_title, m_titleError));

    m_customer = new QComboBox;
    m_customer->setObjectName(QStringLiteral("customerBox"));
    m_customer->setPlaceholderText(QStringLiteral("Select customer"));
    m_customer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_customer->setMinimumContentsLength(20);
    m_customerError = errorLabel();
    connect(m_customer, &QComboBox::activated, this, &AddRecurringInvoiceScreen::customerChosen);
    column->addWidget(labelled(QStringLiteral("Customer *"), m_customer, m_customerError));

    column->addWidget(sectionHeading(QStringLiteral("Schedule")));
    auto* scheduleRow = new QHBoxLayout;
    m_frequency = new QComboBox;
    m_frequency->setObjectName(QStringLiteral("frequencyBox"));
    for (const QString& f : RecurringDraft::kFrequencies)
        m_frequency->addItem(RecurringDisplay::frequencyLabel(f), f);
    m_frequency->setCurrentIndex(int(RecurringDraft::kFrequencies.indexOf(m_draft.frequency)));
    connect(m_frequency, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_draft.frequency = m_frequency->itemData(i).toString(); });
    m_paymentMode = new QComboBox;
    m_paymentMode->setObjectName(QStringLiteral("paymentModeBox"));
    m_paymentMode->addItems(RecurringDraft::kPaymentModes);
    m_paymentMode->setCurrentText(m_draft.paymentMode);
    connect(m_paymentMode, &QComboBox::currentTextChanged, this,
            [this](const QString& mode) { m_draft.paymentMode = mode; });
    scheduleRow->addWidget(labelled(QStringLiteral("Frequency"), m_frequency), 1);
    scheduleRow->addWidget(labelled(QStringLiteral("Payment Mode"), m_paymentMode), 1);
    column->addLayout(scheduleRow);

    auto* datesRow = new QHBoxLayout;
    m_nextTile = dateTile(QStringLiteral("First Invoice Date"), m_nextText, nullptr);
    m_nextTile->setObjectName(QStringLiteral("nextDateTile"));
    m_endTile = dateTile(QStringLiteral("End Date (optional)"), m_endText, &m_endClear);
    m_endTile->setObjectName(QStringLiteral("endDateTile"));
    connect(m_nextTile, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_endTile, &QPushButton::clicked, this, [this] { pickDate(false); });
    connect(m_endClear, &QToolButton::clicked, this, [this] { setEndDate(std::nullopt); });
    datesRow->addWidget(m_nextTile, 1);
    datesRow->addWidget(m_endTile, 1);
    column->addLayout(datesRow);

    m_gstTile = new GstTypeTile(
        {},
        [this](bool inter) {
            m_draft.setGstTypeByHand(inter);
            refreshGstTile();
        },
        [this] {
            m_draft.useAutoGstType(business());
            refreshGstTile();
        });
    column->addWidget(m_gstTile);

    column->addWidget(sectionHeading(QStringLiteral("Items")));
    m_items = new DocItemsSection;
    m_items->setObjectName(QStringLiteral("lineGrid"));
    DocItemsSection::Columns columns;
    columns.showDescription = false;
    columns.showUnit = false;
    columns.showDiscount = true;
    columns.showGst = true;
    columns.priceLabel = QStringLiteral("Price");
    columns.accent = kAccent;
    m_items->setContent(
        int(m_draft.items.size()), [this](int i) { return lineCard(i); },
        [this](int i) { return lineRow(i); }, [this] { addLine(); }, columns);
    column->addWidget(m_items);

    column->addWidget(sectionHeading(QStringLiteral("Notes")));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setPlaceholderText(QStringLiteral("Internal notes or billing terms"));
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 16);
    connect(m_notes, &QPlainTextEdit::textChanged, this,
            [this] { m_draft.notesText = m_notes->toPlainText(); });
    column->addWidget(labelled(QStringLiteral("Notes (optional)"), m_notes));

    auto* totalBox = new QFrame;
    totalBox->setObjectName(QStringLiteral("totalPanel"));
    AppTheme::setTint(totalBox, AppTheme::Tone::Brand, AppTheme::TintShape::Plain);
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(14, 10, 14, 10);
    totalRow->addWidget(new QLabel(QStringLiteral("Estimated Total per Invoice")), 1);
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("estimatedTotal"));
    AppTheme::setTextTone(m_total, AppTheme::Tone::Brand);
    AppTheme::setFontSize(m_total, 18, QFont::Bold);
    totalRow->addWidget(m_total);
    column->addWidget(totalBox);

    m_create = new QPushButton(QStringLiteral("Create Recurring Invoice"));
    m_create->setObjectName(QStringLiteral("createButton"));
    m_create->setMinimumHeight(44);
    auto* createRow = new QHBoxLayout(m_create);
    createRow->setContentsMargins(0, 0, 0, 0);
    m_createSpinner = new SpinnerRing(18, 2, AppTheme::named(AppTheme::Named::OnBrand), m_create);
    m_createSpinner->hide();
    createRow->addWidget(m_createSpinner, 0, Qt::AlignCenter);
    connect(m_create, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_create);
    column->addStretch(1);

    FormKeys::chain({m_title, m_customer, m_frequency, m_paymentMode}, [this] { save(); });

    scroll->setWidget(page);
    refreshDates();
    refreshGstTile();
    refreshTotals();
    return scroll;
}

QCoro::Task<> AddRecurringInvoiceScreen::loadDependencies() {
    QPointer<AddRecurringInvoiceScreen> self(this);
    // Both at once; each store keeps its own error text.
    QCoro::Task<> customers = loadQuietly(QPointer<ListStore>(m_customers), false);
    QCoro::Task<> products = loadQuietly(QPointer<ListStore>(m_products), true);
    co_await customers;
    co_await products;
    if (self)
        storesChanged();
}

void AddRecurringInvoiceScreen::storesChanged() {
    const bool loading =
        (m_customers && m_customers->isLoading()) || (m_products && m_products->isLoading());
    const bool hasData = (m_customers && !m_customers->rows().isEmpty()) ||
                         (m_products && !m_products->products().isEmpty());
    QString error;
    if (!loading && !hasData) {
        error = m_customers ? m_customers->error() : QString();
        if (error.isEmpty() && m_products)
            error = m_products->error();
    }
    View view = View::Form;
    if (loading && !hasData)
        view = View::Loading;
    else if (!error.isEmpty())
        view = View::Error;
    m_view = view;
    if (view == View::Loading)
        m_body->showLoading();
    else if (view == View::Error)
        m_body->showError(error, [this] { loadDependencies(); });
    else
        m_body->showContent();
    if (view == View::Form) {
        refreshCustomers();
        m_items->rebuild();
    }
}

void AddRecurringInvoiceScreen::refreshCustomers() {
    std::optional<Customer>& chosen = m_draft.customer;
    showParties(m_customer, m_customerRows, m_customers ? m_customers->rows() : QList<Customer>(),
                chosen ? std::optional<int>(chosen->id) : std::nullopt);
    // The chosen customer as now listed.
    if (const int index = m_customer->currentIndex(); index >= 0)
        chosen = m_customerRows.at(index);
}

void AddRecurringInvoiceScreen::customerChosen(int index) {
    if (index < 0 || index >= m_customerRows.size())
        return;
    m_draft.customer = m_customerRows[index];
    m_draft.applyAutoGstType(business());
    refreshGstTile();
}

std::optional<QJsonObject> AddRecurringInvoiceScreen::business() {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    return auth ? auth->business() : std::nullopt;
}

void AddRecurringInvoiceScreen::refreshGstTile() {
    const std::optional<Customer>& customer = m_draft.customer;
    GstTypeTile::Values values;
    values.isInterState = m_draft.isInterState;
    values.manual = m_draft.interStateManual;
    values.route = PlaceOfSupply::route(business(), customer ? customer->gstin : QString(),
                                        customer ? customer->state : QString());
    values.partySelected = customer.has_value();
    m_gstTile->setValues(values);
}

void AddRecurringInvoiceScreen::refreshDates() {
    m_nextText->setText(RecurringDisplay::dateTileText(m_draft.nextDate));
    if (m_draft.endDate) {
        m_endText->setText(RecurringDisplay::dateTileText(*m_draft.endDate));
        AppTheme::setTextRole(m_endText, AppTheme::TextRole::Plain);
    } else {
        m_endText->setText(QStringLiteral("Not set"));
        AppTheme::setTextTone(m_endText, AppTheme::Tone::Muted);
    }
    m_endClear->setVisible(m_draft.endDate.has_value());
}

void AddRecurringInvoiceScreen::setNextDate(const QDate& date) {
    m_draft.nextDate = date;
    refreshDates();
}

void AddRecurringInvoiceScreen::setEndDate(const std::optional<QDate>& date) {
    m_draft.endDate = date;
    refreshDates();
}

void AddRecurringInvoiceScreen::pickDate(bool next) {
    const QDateTime now = Clock::now();
    const QDate initial =
        next ? m_draft.nextDate : m_draft.endDate.value_or(now.addSecs(kEndDateAheadSecs).date());
    QPointer<AddRecurringInvoiceScreen> self(this);
    auto* dialog = new DatePickerDialog(
        initial, now.date(), lastPickableDay(),
        [self, next](QDate picked) {
            if (!self)
                return;
            if (next)
                self->setNextDate(picked);
            else
                self->setEndDate(picked);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void AddRecurringInvoiceScreen::refreshTotals() {
    m_total->setText(CurrencyUtils::format(m_draft.grandTotal().toDouble()));
    for (int i = 0; i < m_draft.items.size() && i < m_editors.size(); ++i) {
        const DocumentLine& line = m_draft.items[i];
        const double total = line.total().toDouble();
        if (m_items->isTable())
            m_items->setAmount(i, total);
        if (QLabel* summary = m_editors[i].summary) {
            const bool show = line.product && line.price().isPositive();
            summary->setVisible(show);
            if (show)
                summary->setText(decimalText(line.qty()) + QStringLiteral(" × ") +
                                 CurrencyUtils::format(line.price().toDouble()) +
                                 QStringLiteral(" = ") + CurrencyUtils::format(total));
        }
    }
}

// ---- lines ------------------------------------------------------------------

AddRecurringInvoiceScreen::LineEditors AddRecurringInvoiceScreen::makeEditors(int index,
                                                                              bool table) {
    if (m_editors.size() != m_draft.items.size())
        m_editors.resize(m_draft.items.size());
    const DocumentLine& line = m_draft.items[index];
    LineEditors e;
    e.product = new QComboBox;
    e.product->setObjectName(QStringLiteral("productBox"));
    e.product->setPlaceholderText(QStringLiteral("Select product"));
    e.product->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    e.product->setMinimumContentsLength(12);
    const QList<Product> products = m_products ? m_products->products() : QList<Product>();
    int current = -1;
    for (int i = 0; i < products.size(); ++i) {
        e.product->addItem(products[i].name, products[i].id);
        if (line.product && line.product->id == products[i].id)
            current = i;
    }
    e.product->setCurrentIndex(current);
    e.qty = numberField(line.qtyText);
    e.qty->setObjectName(QStringLiteral("qtyField"));
    e.price = numberField(line.priceText);
    e.price->setObjectName(QStringLiteral("priceField"));
    e.discount = numberField(line.discountText);
    e.discount->setObjectName(QStringLiteral("discountField"));
    e.gst = new QComboBox;
    e.gst->setObjectName(QStringLiteral("gstBox"));
    for (int rate : RecurringDraft::kGstRates) e.gst->addItem(gstText(rate), rate);
    // A rate outside the five choices shows no selection.
    e.gst->setCurrentIndex(-1);
    for (int i = 0; i < RecurringDraft::kGstRates.size(); ++i)
        if (Money(RecurringDraft::kGstRates[i]) == line.gstRate)
            e.gst->setCurrentIndex(i);
    e.error = errorLabel();
    e.error->setText(QStringLiteral("Required"));
    e.error->setVisible(m_showErrors && !line.product);
    if (table) {
        DocItemsSection::styleCell(e.product, QStringLiteral("Select product"));
        for (QWidget* w : {static_cast<QWidget*>(e.qty), static_cast<QWidget*>(e.price),
                           static_cast<QWidget*>(e.discount), static_cast<QWidget*>(e.gst)})
            DocItemsSection::styleCell(w);
    }

    connect(e.product, &QComboBox::activated, this, [this, index, products](int chosen) {
        if (index >= m_draft.items.size())
            return;
        const bool known = chosen >= 0 && chosen < products.size();
        RecurringDraft::choose(m_draft.items[index],
                               known ? std::optional<Product>(products[chosen]) : std::nullopt);
        // The price and the rate editors show what the choice wrote; rebuilt
        // once this editor's signal is over, as the rebuild replaces it.
        QTimer::singleShot(0, this, [this] {
            m_items->rebuild();
            refreshTotals();
        });
    });
    connect(e.gst, &QComboBox::activated, this, [this, index](int chosen) {
        if (index < m_draft.items.size() && chosen >= 0)
            m_draft.items[index].gstRate = Money(RecurringDraft::kGstRates[chosen]);
        refreshTotals();
    });
    auto bindText = [this, index](QLineEdit* field, QString DocumentLine::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, index, member](const QString& t) {
            if (index < m_draft.items.size())
                m_draft.items[index].*member = t;
            refreshTotals();
        });
    };
    bindText(e.qty, &DocumentLine::qtyText);
    bindText(e.price, &DocumentLine::priceText);
    bindText(e.discount, &DocumentLine::discountText);
    return e;
}

DocItemRow AddRecurringInvoiceScreen::lineRow(int index) {
    LineEditors e = makeEditors(index, true);
    auto* itemCell = new QWidget;
    auto* itemColumn = new QVBoxLayout(itemCell);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(2);
    itemColumn->addWidget(e.product);
    itemColumn->addWidget(e.error);
    m_editors[index] = e;

    DocItemRow row;
    row.itemCell = itemCell;
    row.qtyCell = e.qty;
    row.priceCell = e.price;
    row.discountCell = e.discount;
    row.gstCell = e.gst;
    row.amount = m_draft.items[index].total().toDouble();
    if (m_draft.items.size() >= 2)
        row.onRemove = [this, index] {
            removeLine(index);
        };
    return row;
}

QWidget* AddRecurringInvoiceScreen::lineCard(int index) {
    LineEditors e = makeEditors(index, false);
    auto* card = new OutlineCard(nullptr, 10);
    card->setObjectName(QStringLiteral("lineCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    auto* first = new QHBoxLayout;
    first->addWidget(labelled(QStringLiteral("Product *"), e.product, e.error), 1);
    if (m_draft.items.size() > 1) {
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeLine"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
        first->addWidget(remove, 0, Qt::AlignBottom);
    }
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->addWidget(labelled(QStringLiteral("Qty"), e.qty), 1);
    second->addWidget(labelled(QStringLiteral("Price"), e.price), 1);
    second->addWidget(labelled(QStringLiteral("Disc%"), e.discount), 1);
    second->addWidget(labelled(QStringLiteral("GST%"), e.gst), 1);
    column->addLayout(second);
    e.summary = new QLabel;
    e.summary->setObjectName(QStringLiteral("lineSummary"));
    e.summary->setAlignment(Qt::AlignRight);
    AppTheme::setTextTone(e.summary, AppTheme::Tone::Muted);
    e.summary->hide();
    column->addWidget(e.summary);
    m_editors[index] = e;
    QTimer::singleShot(0, this, [this] { refreshTotals(); });
    return card;
}

void AddRecurringInvoiceScreen::addLine() {
    m_draft.items.append(DocumentLine{});
    m_editors.resize(m_draft.items.size());
    m_items->setItemCount(int(m_draft.items.size()));
    refreshTotals();
}

void AddRecurringInvoiceScreen::removeLine(int index) {
    if (m_draft.items.size() < 2 || index < 0 || index >= m_draft.items.size())
        return;
    // Later: the grid deletes the editors that called this.
    QTimer::singleShot(0, this, [this, index] {
        if (index >= m_draft.items.size() || m_draft.items.size() < 2)
            return;
        m_draft.items.removeAt(index);
        m_editors.clear();
        m_editors.resize(m_draft.items.size());
        m_items->setItemCount(int(m_draft.items.size()));
        refreshTotals();
    });
}

QComboBox* AddRecurringInvoiceScreen::productBox(int index) const {
    return index < m_editors.size() ? m_editors[index].product : nullptr;
}
QLineEdit* AddRecurringInvoiceScreen::qtyField(int index) const {
    return index < m_editors.size() ? m_editors[index].qty : nullptr;
}
QLineEdit* AddRecurringInvoiceScreen::priceField(int index) const {
    return index < m_editors.size() ? m_editors[index].price : nullptr;
}
QLineEdit* AddRecurringInvoiceScreen::discountField(int index) const {
    return index < m_editors.size() ? m_editors[index].discount : nullptr;
}
QComboBox* AddRecurringInvoiceScreen::gstBox(int index) const {
    return index < m_editors.size() ? m_editors[index].gst : nullptr;
}
QLabel* AddRecurringInvoiceScreen::productError(int index) const {
    return index < m_editors.size() ? m_editors[index].error : nullptr;
}

// ---- save -------------------------------------------------------------------

bool AddRecurringInvoiceScreen::validate() {
    m_showErrors = true;
    bool ok = true;
    const bool noTitle = m_draft.title.trimmed().isEmpty();
    m_titleError->setText(QStringLiteral("Title is required"));
    m_titleError->setVisible(noTitle);
    const bool noCustomer = !m_draft.customer;
    m_customerError->setText(QStringLiteral("Please select a customer"));
    m_customerError->setVisible(noCustomer);
    ok = !noTitle && !noCustomer;
    for (int i = 0; i < m_draft.items.size(); ++i) {
        const bool missing = !m_draft.items[i].product;
        if (QLabel* error = productError(i))
            error->setVisible(missing);
        ok = ok && !missing;
    }
    return ok;
}

void AddRecurringInvoiceScreen::setSaving(bool saving) {
    m_saving = saving;
    m_create->setEnabled(!saving);
    m_create->setText(saving ? QString() : QStringLiteral("Create Recurring Invoice"));
    m_createSpinner->setVisible(saving);
    m_createSpinner->setSpinning(saving);
}

QCoro::Task<> AddRecurringInvoiceScreen::save() {
    if (m_saving)
        co_return;
    if (!validate())
        co_return;
    if (!m_draft.customer) {
        MessageBar::show(this, QStringLiteral("Please select a customer"),
                         AppTheme::tone(AppTheme::Tone::Muted));
        co_return;
    }
    for (const DocumentLine& line : m_draft.items) {
        if (!line.product) {
            MessageBar::show(this, QStringLiteral("Please select products for all items"),
                             AppTheme::tone(AppTheme::Tone::Muted));
            co_return;
        }
    }
    QPointer<AddRecurringInvoiceScreen> self(this);
    setSaving(true);
    try {
        const RecurringDraft draft = m_draft;
        const RecurringRepository::CreateReply reply =
            co_await RecurringRepository::instance().create(draft);
        if (!self)
            co_return;
        if (reply.success) {
            QWidget* window = this->window();
            MessageBar::show(window, QStringLiteral("Recurring invoice created"),
                             QColor::fromRgba(MessageBar::kGreen));
            if (Navigator* nav = Navigator::of(this)) {
                nav->pop();
                co_return;
            }
        } else {
            MessageBar::show(this,
                             reply.message.isEmpty() ? QStringLiteral("Failed") : reply.message);
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(), QStringLiteral("Error: "));
    }
    if (self)
        setSaving(false);
}
