#include "features/quotations/add_quotation_screen.h"

#include "core/models/invoice_entry_display.h"
#include "core/platform/clock.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/place_of_supply.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/doc_items_section.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/round_off_row.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"
#include "features/invoices/invoice_pickers.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kAccent = 0xFF1A6EFF;
constexpr QRgb kMuted = 0xFF7A8FA6;
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2030, 1, 1);

QColor accent() {
    return QColor::fromRgba(kAccent);
}

// Section headings: grey, bold, a little spaced.
QLabel* heading(const QString& text, QWidget* parent) {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setFontSize(l, 14, QFont::Bold);
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kMuted).name()));
    return l;
}

QLabel* captioned(const QString& text, QWidget* parent) {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setFontSize(l, 11);
    return l;
}

QString money0(Money m) {
    return CurrencyUtils::formatNoDecimal(m.toDouble());
}
QString money2(Money m) {
    return CurrencyUtils::format(m.toDouble());
}

QString unitOf(const QuotationLine& l) {
    return l.product && !l.product->unit.isEmpty() ? l.product->unit : QStringLiteral("Pcs");
}

QColor plainTone() {
    return QColor(0x32, 0x3A, 0x46);
}

}  // namespace

AddQuotationScreen::AddQuotationScreen(SalesDocKind kind, QVariant argument,
                                       std::optional<QuotationEntryController::Deps> deps,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(kind == SalesDocKind::Order ? QStringLiteral("AddOrderScreen")
                                              : QStringLiteral("AddQuotationScreen"));
    if (deps) {
        m_deps = std::move(*deps);
    } else {
        AppStores* all = AppStores::current();
        m_deps.customers = all ? all->find<CustomersProvider>() : nullptr;
        m_deps.products = all ? all->find<ProductsProvider>() : nullptr;
        m_deps.source = QuotationEntrySource::fromRepository();
        QPointer<AuthService> auth(all ? all->find<AuthService>() : nullptr);
        m_deps.business = [auth]() -> std::optional<QJsonObject> {
            return auth ? auth->business() : std::nullopt;
        };
    }
    m_controller = new QuotationEntryController(
        m_deps, kind, BusinessSettingsService::instance().roundOffEnabled(), Clock::now(), this);
    std::optional<QJsonObject> edit;
    if (route_args::documentId(argument))
        edit = route_args::stringKeyedMap(argument);
    m_controller->setArgument(edit, CarryOver::from(argument));

    auto* frame = new QWidget;
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildAppBar());

    m_body = new QStackedWidget(frame);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, accent(), loading), 0, Qt::AlignCenter);
    lv->addStretch(1);
    m_body->addWidget(loading);
    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);
    m_formScroll = new QScrollArea(m_body);
    m_formScroll->setObjectName(QStringLiteral("quotationForm"));
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formScroll->setWidget(buildForm());
    m_body->addWidget(m_formScroll);
    v->addWidget(m_body, 1);
    v->addWidget(buildBottomBar());

    m_shortcuts = new SaveShortcuts(frame, {}, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shortcuts);

    connect(m_controller, &QuotationEntryController::changed, this, [this] {
        syncFields();
        rebuildLines();
        updateSaveControls();
    });
    for (ListStore* store :
         {static_cast<ListStore*>(m_deps.customers), static_cast<ListStore*>(m_deps.products)})
        if (store)
            connect(store, &ListStore::changed, this, &AddQuotationScreen::onStoresChanged);

    syncFields();
    rebuildLines();
    onStoresChanged();
    QPointer<AddQuotationScreen> self(this);
    runDetached([self]() -> QCoro::Task<> {
        if (self)
            co_await self->m_controller->loadDependencies();
    });
}

AddQuotationScreen::~AddQuotationScreen() = default;

void AddQuotationScreen::runDetached(std::function<QCoro::Task<>()> work) {
    runShowingErrors(this, std::move(work));
}

// ---------------------------------------------------------------- frame

QWidget* AddQuotationScreen::buildAppBar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("quotationAppBar"));
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::AppBar);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton(bar);
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
    });
    h->addWidget(back);
    m_title = ui::plainLabel(QString(), bar);
    AppTheme::setTextStyle(m_title, AppTheme::TextStyle::AppBarTitle);
    h->addWidget(m_title, 1);
    m_saveAction = new QPushButton(QStringLiteral("SAVE"), bar);
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    AppTheme::setButtonVariant(m_saveAction, AppTheme::ButtonVariant::Text);
    QFont f = m_saveAction->font();
    f.setBold(true);
    m_saveAction->setFont(f);
    connect(m_saveAction, &QPushButton::clicked, this, [this] { startSave(false); });
    h->addWidget(m_saveAction);
    return bar;
}

QWidget* AddQuotationScreen::buildBottomBar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("quotationBottomBar"));
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::Card);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 8, 16, 10);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(0);
    m_footerLabel = captioned(QString(), bar);
    m_footerLabel->setObjectName(QStringLiteral("footerLabel"));
    totals->addWidget(m_footerLabel);
    m_footerTotal = ui::plainLabel(QString(), bar);
    m_footerTotal->setObjectName(QStringLiteral("footerTotal"));
    AppTheme::setFontSize(m_footerTotal, 20, QFont::Bold);
    m_footerTotal->setStyleSheet(QStringLiteral("color: %1;").arg(accent().name()));
    totals->addWidget(m_footerTotal);
    h->addLayout(totals, 1);
    m_saveNew = new SaveAndNewButton([this] { startSave(true); }, width() >= 600, bar);
    m_saveNew->setObjectName(QStringLiteral("saveAndNew"));
    h->addWidget(m_saveNew);
    m_saveButton = new QPushButton(bar);
    m_saveButton->setObjectName(QStringLiteral("saveDocument"));
    m_saveButton->setMinimumHeight(40);
    m_saveButton->setMinimumWidth(160);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { startSave(false); });
    h->addWidget(m_saveButton);
    return bar;
}

// ---------------------------------------------------------------- form

QPushButton* AddQuotationScreen::makeDateTile(std::function<std::optional<QDate>()> get,
                                              std::function<void(QDate)> set) {
    auto* tile = new QPushButton;
    tile->setMinimumHeight(48);
    tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; }"));
    tile->setIcon(glyphs::icon(Glyph::Clock, accent(), 18));
    QPointer<AddQuotationScreen> self(this);
    connect(tile, &QPushButton::clicked, this, [this, get, set, self] {
        auto* dialog = new DatePickerDialog(
            get().value_or(Clock::today()), kFirstDay, kLastDay,
            [self, set](QDate picked) {
                if (!self)
                    return;
                set(picked);
                self->syncFields();
            },
            this);
        dialog->open();
    });
    return tile;
}

QWidget* AddQuotationScreen::buildForm() {
    auto* form = new QWidget;
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(16, 16, 16, 24);
    v->setSpacing(8);

    v->addWidget(heading(QStringLiteral("Customer Details"), form));
    m_customerButton = new QPushButton(form);
    m_customerButton->setObjectName(QStringLiteral("customerSelector"));
    m_customerButton->setMinimumHeight(48);
    connect(m_customerButton, &QPushButton::clicked, this, [this] { showCustomerPicker(); });
    v->addWidget(m_customerButton);

    auto* dates = new QHBoxLayout;
    m_dateTile =
        makeDateTile([this] { return std::optional<QDate>(m_controller->entry().date.date()); },
                     [this](QDate d) {
                         QDateTime& dt = m_controller->entry().date;
                         dt = QDateTime(d, dt.time());
                     });
    m_dateTile->setObjectName(QStringLiteral("documentDate"));
    m_extraTile = makeDateTile([this] { return m_controller->entry().extraDate; },
                               [this](QDate d) { m_controller->entry().extraDate = d; });
    m_extraTile->setObjectName(QStringLiteral("extraDate"));
    dates->addWidget(m_dateTile, 1);
    dates->addWidget(m_extraTile, 1);
    v->addLayout(dates);

    m_gstTile = new GstTypeTile(
        {},
        [this](bool inter) {
            m_controller->entry().setGstTypeByHand(inter);
            syncFields();
            refreshFigures();
        },
        [this] {
            m_controller->entry().useAutoGstType(m_controller->business());
            syncFields();
            refreshFigures();
        },
        form);
    v->addWidget(m_gstTile);

    v->addSpacing(8);
    v->addWidget(heading(QStringLiteral("Items"), form));
    m_grid = new DocItemsSection(form);
    DocItemsSection::Columns columns;
    columns.showDescription = false;
    columns.showUnit = true;
    columns.showDiscount = false;
    columns.showGst = true;
    columns.priceLabel = QStringLiteral("Price");
    columns.accent = accent();
    m_grid->setContent(
        int(m_controller->entry().items.size()), [this](int i) { return cardFor(i); },
        [this](int i) { return rowFor(i); }, [this] { addItem(); }, columns);
    connect(m_grid, &DocItemsSection::rebuilt, this, [this] { refreshFigures(); });
    v->addWidget(m_grid);

    v->addSpacing(8);
    v->addWidget(heading(QStringLiteral("Summary"), form));
    QWidget* totals = ui::card(form);
    totals->setObjectName(QStringLiteral("totalsCard"));
    auto* tl = new QVBoxLayout(totals);
    tl->setContentsMargins(16, 16, 16, 16);
    const auto totalRow = [&](const QString& label, bool grand = false) {
        auto* w = new QWidget(totals);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel* l = ui::plainLabel(label, w);
        QLabel* val = ui::plainLabel(QString(), w);
        val->setObjectName(QStringLiteral("totalValue"));
        for (QLabel* x : {l, val}) {
            AppTheme::setFontSize(x, grand ? 16 : 14, grand ? QFont::Bold : QFont::Normal);
            if (grand)
                x->setStyleSheet(QStringLiteral("color: %1;").arg(accent().name()));
        }
        h->addWidget(l, 1);
        h->addWidget(val);
        tl->addWidget(w);
        m_totalRows.insert({label, {l, val}});
    };
    totalRow(QStringLiteral("Subtotal (Taxable)"));
    totalRow(QStringLiteral("IGST"));
    totalRow(QStringLiteral("CGST"));
    totalRow(QStringLiteral("SGST"));
    m_roundOffRow = new RoundOffRow(
        m_controller->entry().roundOff, 0,
        [this](bool on) {
            m_controller->entry().roundOff = on;
            refreshFigures();
        },
        totals);
    tl->addWidget(m_roundOffRow);
    auto* line = new QFrame(totals);
    line->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(line, AppTheme::SurfaceRole::Divider);
    tl->addWidget(line);
    totalRow(QStringLiteral("Grand Total"), true);
    v->addWidget(totals);

    v->addSpacing(8);
    v->addWidget(captioned(QStringLiteral("Notes (optional)"), form));
    m_notes = new QPlainTextEdit(form);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setPlaceholderText(QStringLiteral("Notes (optional)"));
    m_notes->setFixedHeight(64);
    m_notes->setTabChangesFocus(true);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_controller->entry().notesText = m_notes->toPlainText();
    });
    v->addWidget(m_notes);
    v->addStretch(1);
    return form;
}

// ---------------------------------------------------------------- lines

void AddQuotationScreen::startLineSlots(int line) {
    // The grid asks for the lines from the first one on every rebuild.
    if (line == 0 || m_lineWidgets.size() != m_controller->entry().items.size())
        m_lineWidgets =
            QList<QHash<QString, QPointer<QWidget>>>(m_controller->entry().items.size());
}

QLineEdit* AddQuotationScreen::lineEdit(int line, const QString& field, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QStringLiteral("line_") + field);
    edit->setProperty("line", line);
    m_lineWidgets[line][field] = edit;
    QString QuotationLine::*member =
        field == QLatin1String("qty") ? &QuotationLine::qtyText : &QuotationLine::priceText;
    connect(edit, &QLineEdit::textEdited, this, [this, line, member](const QString& t) {
        auto& items = m_controller->entry().items;
        if (line < items.size())
            items[line].*member = t;
        refreshFigures();
    });
    return edit;
}

QComboBox* AddQuotationScreen::gstBox(int line) {
    const QuotationLine& l = m_controller->entry().items[line];
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("line_gst"));
    const QList<double> rates =
        gstRateOptions(BusinessSettingsService::instance().gstRates(), l.gstRate.toDouble());
    for (double r : rates) {
        box->addItem(invoice_display::gstRateText(r), r);
        if (Money::fromDouble(r) == l.gstRate)
            box->setCurrentIndex(box->count() - 1);
    }
    connect(box, &QComboBox::activated, this, [this, line, box](int i) {
        auto& items = m_controller->entry().items;
        if (line < items.size())
            items[line].gstRate = Money::fromDouble(box->itemData(i).toDouble());
        refreshFigures();
    });
    m_lineWidgets[line][QStringLiteral("gst")] = box;
    return box;
}

DocItemRow AddQuotationScreen::rowFor(int line) {
    startLineSlots(line);
    const QuotationEntry& e = m_controller->entry();
    const QuotationLine& l = e.items[line];
    DocItemRow row;
    QPushButton* picker = DocItemsSection::pickerCell(
        l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); },
        accent());
    m_lineWidgets[line][QStringLiteral("item")] = picker;
    row.itemCell = picker;
    QLineEdit* qty = lineEdit(line, QStringLiteral("qty"), l.qtyText);
    qty->setAlignment(Qt::AlignRight);
    DocItemsSection::styleCell(qty);
    row.qtyCell = qty;
    QLabel* unit = ui::plainLabel(unitOf(l), nullptr);
    unit->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kMuted).name()));
    m_lineWidgets[line][QStringLiteral("unit")] = unit;
    row.unitCell = unit;
    QLineEdit* price = lineEdit(line, QStringLiteral("price"), l.priceText);
    price->setAlignment(Qt::AlignRight);
    DocItemsSection::styleCell(price);
    row.priceCell = price;
    QComboBox* gst = gstBox(line);
    DocItemsSection::styleCell(gst);
    row.gstCell = gst;
    row.amount = l.total().toDouble();
    if (e.items.size() > 1)
        row.onRemove = [this, line] {
            removeItem(line);
        };
    return row;
}

QWidget* AddQuotationScreen::cardFor(int line) {
    startLineSlots(line);
    const QuotationEntry& e = m_controller->entry();
    const QuotationLine& l = e.items[line];
    QFrame* card = ui::card(nullptr);
    card->setObjectName(QStringLiteral("lineCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    QLabel* title = ui::plainLabel(QStringLiteral("Item %1").arg(line + 1), card);
    AppTheme::setFontSize(title, 12, QFont::Bold);
    head->addWidget(title, 1);
    if (e.items.size() > 1) {
        auto* remove = new QPushButton(card);
        remove->setObjectName(QStringLiteral("line_remove"));
        remove->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18));
        remove->setToolTip(QStringLiteral("Remove item"));
        remove->setAccessibleName(QStringLiteral("Remove item"));
        AppTheme::setButtonVariant(remove, AppTheme::ButtonVariant::Text);
        connect(remove, &QPushButton::clicked, this, [this, line] { removeItem(line); });
        m_lineWidgets[line][QStringLiteral("remove")] = remove;
        head->addWidget(remove);
    }
    v->addLayout(head);
    QPushButton* picker = DocItemsSection::pickerCell(
        l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); },
        accent(), QStringLiteral("Select Product / Item"), card);
    m_lineWidgets[line][QStringLiteral("item")] = picker;
    v->addWidget(picker);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    const auto labelled = [&](const QString& label, QWidget* field) {
        auto* box = new QWidget(card);
        auto* bv = new QVBoxLayout(box);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(4);
        bv->addWidget(captioned(label, box));
        field->setParent(box);
        bv->addWidget(field);
        fields->addWidget(box, 1);
    };
    labelled(QStringLiteral("Qty (") + unitOf(l) + QLatin1Char(')'),
             lineEdit(line, QStringLiteral("qty"), l.qtyText));
    labelled(QStringLiteral("Price (₹)"), lineEdit(line, QStringLiteral("price"), l.priceText));
    labelled(QStringLiteral("GST%"), gstBox(line));
    v->addLayout(fields);

    QLabel* totals = ui::plainLabel(QString(), card);
    totals->setObjectName(QStringLiteral("line_cardTotals"));
    totals->setAlignment(Qt::AlignRight);
    m_lineWidgets[line][QStringLiteral("cardTotals")] = totals;
    v->addWidget(totals);
    return card;
}

// ---------------------------------------------------------------- state → screen

void AddQuotationScreen::onStoresChanged() {
    const CustomersProvider* c = m_deps.customers;
    const ProductsProvider* p = m_deps.products;
    const QuotationFormState form =
        QuotationFormState::of(m_controller->entry().isOrder(),
                               QuotationFormState::viewOf(c, !c || c->customers().isEmpty()),
                               QuotationFormState::viewOf(p, !p || p->products().isEmpty()));
    if (form.body == BodyState::Failed &&
        (!m_errorView || m_errorView->messageLabel()->text() != form.error)) {
        delete m_errorView;
        QPointer<AddQuotationScreen> self(this);
        m_errorView = new ErrorView(
            form.error,
            [self] {
                if (self)
                    self->runDetached([self]() -> QCoro::Task<> {
                        if (self)
                            co_await self->m_controller->loadDependencies();
                    });
            },
            m_errorHolder);
        m_errorHolder->layout()->addWidget(m_errorView);
    }
    m_state = form.body;
    m_body->setCurrentIndex(int(form.body));
    updateSaveControls();
}

void AddQuotationScreen::syncFields() {
    m_syncing = true;
    const QuotationEntry& e = m_controller->entry();
    m_title->setText(e.title());
    m_saveNew->setVisible(!e.isEdit());
    m_footerLabel->setText(e.totalLabel());

    const bool hasCustomer = e.customer.has_value();
    m_customerButton->setText(
        buttonText(hasCustomer ? e.customer->name : QStringLiteral("Select Customer *")));
    m_customerButton->setIcon(glyphs::icon(hasCustomer ? Glyph::Person : Glyph::AddPerson,
                                           hasCustomer ? accent() : QColor::fromRgba(kMuted), 20));
    m_customerButton->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border-radius: 10px; "
                       "border: 1px solid %1; color: %2; }")
            .arg(hasCustomer ? accent().name() : QColor::fromRgba(DocItemsSection::kNeutral).name(),
                 hasCustomer ? QStringLiteral("palette(text)") : QColor::fromRgba(kMuted).name()));

    m_dateTile->setText(e.dateLabel() + QLatin1Char('\n') +
                        invoice_display::dateTileText(e.date.date()));
    m_extraTile->setText(e.extraDateLabel() + QLatin1Char('\n') +
                         invoice_display::dateTileText(e.extraDate));

    const std::optional<QJsonObject> business = m_controller->business();
    const QString gstin = hasCustomer ? e.customer->gstin : QString();
    const QString state = hasCustomer ? e.customer->state : QString();
    GstTypeTile::Values gst;
    gst.isInterState = e.isInterState;
    gst.manual = e.interStateManual;
    gst.route = PlaceOfSupply::route(business, gstin, state);
    gst.partySelected = hasCustomer;
    m_gstTile->setValues(gst);

    if (m_notes->toPlainText() != e.notesText)
        m_notes->setPlainText(e.notesText);
    m_syncing = false;
    updateSaveControls();
}

void AddQuotationScreen::rebuildLines() {
    m_grid->setItemCount(int(m_controller->entry().items.size()));
    m_grid->rebuild();
}

void AddQuotationScreen::refreshFigures() {
    const QuotationEntry& e = m_controller->entry();
    const InvoiceTotals t = e.totals();
    for (int i = 0; i < e.items.size() && i < m_lineWidgets.size(); ++i) {
        const QuotationLine& l = e.items[i];
        m_grid->setAmount(i, l.total().toDouble());
        if (auto* totals =
                qobject_cast<QLabel*>(m_lineWidgets[i].value(QStringLiteral("cardTotals"))))
            totals->setText(QStringLiteral("Taxable: ") + money0(l.taxable()) +
                            QStringLiteral("  GST: ") + money0(l.gstAmount()) +
                            QStringLiteral("  Total: ") + money2(l.total()));
    }
    const auto setRow = [this](const QString& key, const QString& value, bool shown) {
        const auto it = m_totalRows.find(key);
        if (it == m_totalRows.end())
            return;
        it->second.second->setText(value);
        it->second.first->parentWidget()->setVisible(shown);
    };
    setRow(QStringLiteral("Subtotal (Taxable)"), money2(t.subtotal), true);
    setRow(QStringLiteral("IGST"), money2(t.igst), e.isInterState);
    setRow(QStringLiteral("CGST"), money2(t.cgst), !e.isInterState);
    setRow(QStringLiteral("SGST"), money2(t.sgst), !e.isInterState);
    m_roundOffRow->setValues(e.roundOff, t.roundOff.toDouble());
    setRow(QStringLiteral("Grand Total"), money2(t.grandTotal), true);
    m_footerTotal->setText(money2(t.grandTotal));
    emit redrawn();
}

QString AddQuotationScreen::totalsText(const QString& label) const {
    const auto it = m_totalRows.find(label);
    if (it == m_totalRows.end() || it->second.first->parentWidget()->isHidden())
        return {};
    return it->second.second->text();
}

QWidget* AddQuotationScreen::lineEditor(int line, const QString& field) const {
    if (line < 0 || line >= m_lineWidgets.size())
        return nullptr;
    return m_lineWidgets[line].value(field);
}

void AddQuotationScreen::updateSaveControls() {
    if (!m_saveButton)
        return;
    const QuotationEntry& e = m_controller->entry();
    const bool saving = m_controller->isSaving();
    const bool enabled = !saving && m_state == BodyState::Form;
    m_saveAction->setEnabled(enabled);
    m_saveAction->setText(saving ? QStringLiteral("…") : QStringLiteral("SAVE"));
    m_saveButton->setEnabled(enabled);
    m_saveButton->setText(saving ? QStringLiteral("Saving…") : e.saveButtonText());
    m_saveNew->setEnabled(enabled);
    // The shortcuts stop only while a save runs.
    if (!saving)
        m_shortcuts->setActions([this] { startSave(false); },
                                e.isEdit() ? SaveShortcuts::Action() : [this] { startSave(true); });
    else
        m_shortcuts->setActions({}, {});
}

// ---------------------------------------------------------------- actions

void AddQuotationScreen::addItem() {
    m_controller->entry().items.append(QuotationLine());
    rebuildLines();
    const int last = int(m_controller->entry().items.size()) - 1;
    if (QWidget* picker = lineEditor(last, QStringLiteral("item")))
        picker->setFocus();
}

void AddQuotationScreen::removeItem(int line) {
    if (m_controller->entry().removeItem(line))
        rebuildLines();
}

void AddQuotationScreen::showCustomerPicker() {
    QPointer<AddQuotationScreen> self(this);
    const QList<Customer> customers =
        m_deps.customers ? m_deps.customers->customers() : QList<Customer>();
    auto* dialog = new CustomerPickerDialog(
        customers,
        [self](Customer c) {
            if (self)
                self->m_controller->selectCustomer(c);
        },
        [self] {
            if (!self)
                return;
            // The new customer is listed, not chosen; the picker stays closed.
            self->runDetached([self]() -> QCoro::Task<> {
                Navigator* nav = self ? Navigator::of(self) : nullptr;
                if (!nav)
                    co_return;
                co_await nav->push(QStringLiteral("/customers/add"));
                if (self && self->m_deps.customers)
                    co_await self->m_deps.customers->loadAll();
            });
        },
        this);
    dialog->open();
}

void AddQuotationScreen::showProductPicker(int line) {
    QPointer<AddQuotationScreen> self(this);
    const QList<Product> products =
        m_deps.products ? m_deps.products->products() : QList<Product>();
    auto* dialog = new ProductPickerDialog(
        products,
        [self, line](Product p) {
            if (!self || line >= self->m_controller->entry().items.size())
                return;
            self->m_controller->entry().applyProduct(line, p);
            self->rebuildLines();
            if (QWidget* qty = self->lineEditor(line, QStringLiteral("qty")))
                qty->setFocus();
        },
        {},
        [self, line] {
            if (!self)
                return;
            self->runDetached([self, line]() -> QCoro::Task<> {
                Navigator* nav = self ? Navigator::of(self) : nullptr;
                if (!nav)
                    co_return;
                co_await nav->push(QStringLiteral("/products/add"));
                if (self && self->m_deps.products)
                    co_await self->m_deps.products->loadAll();
                if (self)
                    self->showProductPicker(line);
            });
        },
        this);
    // These forms pick by name only.
    dialog->scanButton()->hide();
    dialog->open();
}

// ---------------------------------------------------------------- save

void AddQuotationScreen::startSave(bool andNew) {
    if (m_controller->isSaving())
        return;
    runDetached([this, andNew]() -> QCoro::Task<> {
        const QuotationSaveResult result = co_await save(andNew);
        Q_UNUSED(result);
    });
}

QCoro::Task<QuotationSaveResult> AddQuotationScreen::save(bool andNew) {
    QPointer<AddQuotationScreen> self(this);
    QuotationEntryController::MessageSink message = [self](const QString& text,
                                                           EntryMessageTone tone) {
        if (!self)
            return;
        const QColor colour = tone == EntryMessageTone::Success  ? QColor::fromRgba(0xFF22C55E)
                              : tone == EntryMessageTone::Danger ? QColor::fromRgba(0xFFEF4444)
                                                                 : plainTone();
        MessageBar::show(self, text, colour);
    };
    const QuotationSaveResult result = co_await m_controller->save(message, andNew);
    if (!self)
        co_return result;
    emit saveFinished(result);
    Navigator* nav = Navigator::of(this);
    switch (result.next) {
        case QuotationSaveResult::Next::Stay:
            break;
        case QuotationSaveResult::Next::OpenDetail:
            if (nav) {
                const QCoro::Task<QVariant> replaced = nav->pushReplacement(
                    m_controller->entry().detailRoute(), QVariant::fromValue(result.saved));
            }
            break;
        case QuotationSaveResult::Next::Close:
            if (nav)
                nav->pop(true);
            break;
        case QuotationSaveResult::Next::NewForm:
            if (result.carry)
                completeSaveAndNew(this, result.savedAndNewLabel, *result.carry);
            break;
    }
    co_return result;
}
