#include "features/invoices/add_invoice_screen.h"
#include "ui_base/widgets/button_text.h"

#include "core/config/preference_keys.h"
#include "core/models/invoice_entry_display.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/place_of_supply.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/doc_items_section.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/round_off_row.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"
#include "features/business_plus/serial_line_button.h"
#include "features/invoices/invoice_pickers.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kAmber = 0xFFF59E0B;
constexpr QRgb kGreen = 0xFF22C55E;
constexpr int kDateYearsAhead = 5;

const QList<std::pair<QString, QString>>& invoiceTypes() {
    static const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("TAX_INVOICE"), QStringLiteral("Tax Invoice")},
        {QStringLiteral("BILL_OF_SUPPLY"), QStringLiteral("Bill of Supply")},
        {QStringLiteral("PROFORMA"), QStringLiteral("Proforma Invoice")},
    };
    return types;
}

QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setFontSize(l, 13, QFont::Bold);
    l->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kMutedText).name()));
    return l;
}

QLabel* coloured(const QString& text, QWidget* parent, QRgb colour, double size = 11,
                 int weight = QFont::Normal) {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setFontSize(l, size, QFont::Weight(weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
    return l;
}

QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    QLabel* l = ui::plainLabel(label, box);
    AppTheme::setFontSize(l, 11);
    v->addWidget(l);
    field->setParent(box);
    v->addWidget(field);
    return box;
}

// Lets a layout narrow `w` below its natural width (its text is cut rather
// than pushing the form past its column).
void mayNarrow(QWidget* w, int least = 48) {
    w->setMinimumWidth(least);
}

QString money0(Money m) {
    return CurrencyUtils::formatNoDecimal(m.toDouble());
}
QString money2(Money m) {
    return CurrencyUtils::format(m.toDouble());
}

// A message with one button; ends when the dialog closes in any way.
QCoro::Task<> inform(QWidget* parent, QString title, QString text, QString button) {
    QPointer<QDialog> dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    auto* v = new QVBoxLayout(dialog);
    QLabel* heading = ui::plainLabel(title, dialog);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    v->addWidget(heading);
    QLabel* body = ui::plainLabel(text, dialog);
    body->setWordWrap(true);
    v->addWidget(body);
    auto* ok = new QPushButton(button, dialog);
    v->addWidget(ok, 0, Qt::AlignRight);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finished);
}

QColor plainTone() {
    return QColor(0x32, 0x3A, 0x46);
}

}  // namespace

AddInvoiceScreen::AddInvoiceScreen(QVariant argument,
                                   std::optional<InvoiceEntryController::Deps> deps,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("AddInvoiceScreen"));
    m_figuresTimer = new QTimer(this);
    m_figuresTimer->setSingleShot(true);
    m_figuresTimer->setInterval(0);
    connect(m_figuresTimer, &QTimer::timeout, this, &AddInvoiceScreen::flushFigures);
    if (deps) {
        m_deps = std::move(*deps);
    } else {
        AppStores* all = AppStores::current();
        m_deps.customers = all ? all->find<CustomersProvider>() : nullptr;
        m_deps.products = all ? all->find<ProductsProvider>() : nullptr;
        m_deps.invoices = all ? all->find<InvoicesProvider>() : nullptr;
        m_deps.source = InvoiceEntrySource::fromRepository();
        AuthService* auth = all ? all->find<AuthService>() : nullptr;
        QPointer<AuthService> authPtr(auth);
        m_deps.role = [authPtr]() -> std::optional<QString> {
            return authPtr ? authPtr->role() : std::nullopt;
        };
        m_deps.business = [authPtr]() -> std::optional<QJsonObject> {
            return authPtr ? authPtr->business() : std::nullopt;
        };
    }
    m_controller = new InvoiceEntryController(
        m_deps, BusinessSettingsService::instance().roundOffEnabled(), Clock::now(), this);
    m_controller->readArgument(argument);
    m_controller->reportTallyFailure = [](const QString& text) {
        QWidget* top = nullptr;
        if (Navigator* nav = Navigator::main())
            top = nav->stack();
        if (!top)
            top = QApplication::activeWindow();
        if (top)
            MessageBar::show(top, text);
    };
    m_business = PreviewBusiness::fromSettings(BusinessSettingsService::instance().snapshot());
    m_showPreview =
        Preferences::instance().getBool(QString(PreferenceKeys::invoiceLivePreview)).value_or(true);

    auto* frame = new QWidget;
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildAppBar());

    m_body = new QStackedWidget(frame);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, QColor::fromRgba(AppTheme::kAccent), loading), 0,
                  Qt::AlignCenter);
    lv->addStretch(1);
    m_body->addWidget(loading);
    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    m_content = new QWidget(m_body);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_formScroll = new QScrollArea(m_content);
    m_formScroll->setObjectName(QStringLiteral("invoiceFormColumn"));
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formScroll->setWidget(buildForm());
    row->addWidget(m_formScroll, 1);
    auto* divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
    m_divider = divider;
    row->addWidget(m_divider);
    m_preview = new InvoicePreviewPanel(m_content);
    row->addWidget(m_preview, 1);
    m_body->addWidget(m_content);
    v->addWidget(m_body, 1);
    v->addWidget(buildBottomBar());

    m_shortcuts = new SaveShortcuts(frame, {}, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shortcuts);

    connect(m_grid, &DocItemsSection::rebuilt, this, [this] {
        // The grid crossed its breakpoint by itself: new editors.
        if (!m_rebuilding) {
            refreshFigures();
            fixTabOrder();
        }
    });
    connect(m_controller, &InvoiceEntryController::changed, this,
            &AddInvoiceScreen::onControllerChanged);
    for (ListStore* store :
         {static_cast<ListStore*>(m_deps.customers), static_cast<ListStore*>(m_deps.products)})
        if (store)
            connect(store, &ListStore::changed, this, &AddInvoiceScreen::onStoresChanged);

    syncFields();
    rebuildLines();
    onStoresChanged();
    applyWidth();
    QPointer<AddInvoiceScreen> self(this);
    runDetached([self]() -> QCoro::Task<> {
        if (self)
            co_await self->m_controller->loadDependencies();
    });
}

AddInvoiceScreen::~AddInvoiceScreen() = default;

void AddInvoiceScreen::runDetached(std::function<QCoro::Task<>()> work) {
    runShowingErrors(this, std::move(work));
}

// ---------------------------------------------------------------- frame

QWidget* AddInvoiceScreen::buildAppBar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("invoiceAppBar"));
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
    m_eye = new QToolButton(bar);
    m_eye->setObjectName(QStringLiteral("previewToggle"));
    m_eye->setCheckable(true);
    m_eye->setAutoRaise(true);
    connect(m_eye, &QToolButton::clicked, this, [this] { togglePreview(); });
    h->addWidget(m_eye);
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

QWidget* AddInvoiceScreen::buildBottomBar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("invoiceBottomBar"));
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::Card);
    auto* v = new QVBoxLayout(bar);
    v->setContentsMargins(16, 8, 16, 10);
    v->setSpacing(8);
    auto* stats = new QHBoxLayout;
    const auto stat = [&](const QString& label, QLabel*& value, bool big) {
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        QLabel* l = coloured(label, bar, AppTheme::kMutedText, 11);
        l->setObjectName(QStringLiteral("footerLabel"));
        col->addWidget(l, 0, big ? Qt::AlignRight : Qt::AlignLeft);
        value = ui::plainLabel(QString(), bar);
        value->setObjectName(QStringLiteral("footer_") + label);
        AppTheme::setFontSize(value, big ? 20 : 14, big ? QFont::Bold : QFont::DemiBold);
        if (big)
            value->setStyleSheet(
                QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kAccent).name()));
        col->addWidget(value, 0, big ? Qt::AlignRight : Qt::AlignLeft);
        stats->addLayout(col);
    };
    const auto divider = [&] {
        auto* d = new QFrame(bar);
        d->setFrameShape(QFrame::VLine);
        d->setFixedSize(1, 28);
        AppTheme::setSurfaceRole(d, AppTheme::SurfaceRole::Divider);
        stats->addSpacing(12);
        stats->addWidget(d);
        stats->addSpacing(12);
    };
    stat(QStringLiteral("Items"), m_statItems, false);
    divider();
    stat(QStringLiteral("Subtotal"), m_statSubtotal, false);
    divider();
    stat(QStringLiteral("GST"), m_statGst, false);
    stats->addStretch(1);
    stat(QStringLiteral("Total"), m_statTotal, true);
    v->addLayout(stats);
    auto* buttons = new QHBoxLayout;
    m_saveNew = new SaveAndNewButton([this] { startSave(true); }, true, bar);
    m_saveNew->setObjectName(QStringLiteral("saveAndNew"));
    buttons->addWidget(m_saveNew, 1);
    m_saveInvoice = new QPushButton(QStringLiteral("Save Invoice"), bar);
    m_saveInvoice->setObjectName(QStringLiteral("saveInvoice"));
    m_saveInvoice->setMinimumHeight(40);
    connect(m_saveInvoice, &QPushButton::clicked, this, [this] { startSave(false); });
    buttons->addWidget(m_saveInvoice, 2);
    v->addLayout(buttons);
    return bar;
}

// ---------------------------------------------------------------- form

QPushButton* AddInvoiceScreen::dateTile(const QString& label,
                                        std::function<std::optional<QDate>()> get,
                                        std::function<void(QDate)> set) {
    auto* tile = new QPushButton;
    tile->setProperty("dateLabel", label);
    tile->setMinimumHeight(48);
    mayNarrow(tile, 96);
    tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; }"));
    tile->setIcon(glyphs::icon(Glyph::Clock, QColor::fromRgba(AppTheme::kAccent), 18));
    QPointer<AddInvoiceScreen> self(this);
    connect(tile, &QPushButton::clicked, this, [this, get, set, self] {
        const QDate today = Clock::today();
        const QDate initial = get().value_or(today);
        auto* dialog = new DatePickerDialog(
            initial, QDate(2020, 1, 1), QDate(today.year() + kDateYearsAhead, 1, 1),
            [self, set](QDate picked) {
                if (!self)
                    return;
                set(picked);
                self->syncFields();
                self->refreshFigures();
            },
            this);
        dialog->open();
    });
    return tile;
}

QWidget* AddInvoiceScreen::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("invoiceForm"));
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(16, 16, 16, 24);
    v->setSpacing(12);
    InvoiceEntry& e = m_controller->entry();

    // Mode.
    m_modeRow = new QWidget(form);
    auto* mh = new QHBoxLayout(m_modeRow);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->addWidget(ui::plainLabel(QStringLiteral("Mode:"), m_modeRow));
    m_simpleChip = new QPushButton(QStringLiteral("Simple"), m_modeRow);
    m_fullChip = new QPushButton(QStringLiteral("Full (GST)"), m_modeRow);
    for (QPushButton* chip : {m_simpleChip, m_fullChip}) {
        chip->setCheckable(true);
        AppTheme::setButtonVariant(chip, AppTheme::ButtonVariant::Chip);
        mh->addWidget(chip);
    }
    mh->addStretch(1);
    connect(m_simpleChip, &QPushButton::clicked, this, [this] { setLiteMode(true); });
    connect(m_fullChip, &QPushButton::clicked, this, [this] { setLiteMode(false); });
    v->addWidget(m_modeRow);

    // Customer.
    v->addWidget(caption(QStringLiteral("Customer Details"), form));
    m_customerButton = new QPushButton(form);
    m_customerButton->setObjectName(QStringLiteral("customerSelector"));
    m_customerButton->setMinimumHeight(48);
    mayNarrow(m_customerButton, 120);
    connect(m_customerButton, &QPushButton::clicked, this, [this] { showCustomerPicker(); });
    v->addWidget(m_customerButton);

    // Dates.
    auto* dates = new QHBoxLayout;
    m_dateTile = dateTile(
        QStringLiteral("Invoice Date"),
        [this] { return std::optional<QDate>(m_controller->entry().date.date()); },
        [this](QDate d) {
            QDateTime& dt = m_controller->entry().date;
            dt = QDateTime(d, dt.time());
        });
    m_dueTile = dateTile(
        QStringLiteral("Due Date (optional)"), [this] { return m_controller->entry().dueDate; },
        [this](QDate d) { m_controller->entry().dueDate = d; });
    m_dateTile->setObjectName(QStringLiteral("invoiceDate"));
    m_dueTile->setObjectName(QStringLiteral("dueDate"));
    dates->addWidget(m_dateTile, 1);
    dates->addWidget(m_dueTile, 1);
    v->addLayout(dates);

    // Type and payment.
    auto* typeRow = new QHBoxLayout;
    m_invoiceType = new QComboBox;
    m_invoiceType->setObjectName(QStringLiteral("invoiceType"));
    for (const auto& [value, text] : invoiceTypes()) m_invoiceType->addItem(text, value);
    connect(m_invoiceType, &QComboBox::activated, this, [this](int i) {
        m_controller->entry().invoiceType = m_invoiceType->itemData(i).toString();
        refreshFigures();
    });
    m_paymentMode = new QComboBox;
    m_paymentMode->setObjectName(QStringLiteral("paymentMode"));
    connect(m_paymentMode, &QComboBox::activated, this, [this](int i) {
        m_controller->entry().paymentMode = m_paymentMode->itemData(i).toString();
        syncFields();
        refreshFigures();
    });
    for (QComboBox* box : {m_invoiceType, m_paymentMode}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
    }
    QWidget* typeBox = labelled(QStringLiteral("Invoice Type"), m_invoiceType, form);
    typeBox->setObjectName(QStringLiteral("invoiceTypeBox"));
    typeRow->addWidget(typeBox, 1);
    typeRow->addWidget(labelled(QStringLiteral("Payment Mode"), m_paymentMode, form), 1);
    v->addLayout(typeRow);
    m_creditNote = coloured(QStringLiteral("Credit creates an unpaid invoice. The amount will "
                                           "stay in the customer outstanding balance until you "
                                           "record payment."),
                            form, kAmber, 12);
    m_creditNote->setObjectName(QStringLiteral("creditNote"));
    m_creditNote->setWordWrap(true);
    v->addWidget(m_creditNote);

    // GST type.
    m_gstTile = new GstTypeTile(
        {},
        [this](bool inter) {
            m_controller->entry().setGstTypeByHand(inter);
            syncFields();
            refreshFigures();
        },
        [this] {
            m_controller->entry().useAutoGstType(m_deps.business ? m_deps.business()
                                                                 : std::nullopt);
            syncFields();
            refreshFigures();
        },
        form);
    v->addWidget(m_gstTile);

    // Salesman.
    m_salesman = new QComboBox;
    m_salesman->setObjectName(QStringLiteral("salesman"));
    connect(m_salesman, &QComboBox::activated, this, [this](int i) {
        const QVariant id = m_salesman->itemData(i);
        m_controller->entry().salesmanId =
            id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
    });
    m_salesmanRow = labelled(QStringLiteral("Salesman (optional)"), m_salesman, form);
    v->addWidget(m_salesmanRow);

    // Lines.
    v->addWidget(caption(QStringLiteral("Items"), form));
    m_grid = new DocItemsSection(form);
    m_grid->setContent(
        int(e.items.size()), [this](int i) { return cardFor(i); },
        [this](int i) { return rowFor(i); }, [this] { addItem(); }, {});
    v->addWidget(m_grid);

    // Totals.
    v->addWidget(caption(QStringLiteral("Summary"), form));
    m_totalsBox = ui::card(form);
    m_totalsBox->setObjectName(QStringLiteral("totalsSection"));
    auto* tl = new QVBoxLayout(m_totalsBox);
    tl->setContentsMargins(16, 16, 16, 16);
    const auto totalRow = [&](const QString& label, QRgb colour = 0, bool bold = false,
                              double size = 14) {
        auto* w = new QWidget(m_totalsBox);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel* l = ui::plainLabel(label, w);
        QLabel* val = ui::plainLabel(QString(), w);
        val->setObjectName(QStringLiteral("totalValue"));
        for (QLabel* x : {l, val}) {
            AppTheme::setFontSize(x, bold ? 16 : size, bold ? QFont::Bold : QFont::Normal);
            if (colour)
                x->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
        }
        h->addWidget(l, 1);
        h->addWidget(val);
        tl->addWidget(w);
        m_totalRows.append(std::pair<QLabel*, QLabel*>(l, val));
        m_totalRowWidgets.insert({label, std::pair<QLabel*, QLabel*>(l, val)});
    };
    totalRow(QStringLiteral("Gross Amount"));
    totalRow(QStringLiteral("Discount (-)"), kAmber);
    totalRow(QStringLiteral("Taxable Amount"));
    totalRow(QStringLiteral("IGST"));
    totalRow(QStringLiteral("CGST"));
    totalRow(QStringLiteral("SGST"));
    {
        auto* flat = new QWidget(m_totalsBox);
        auto* fh = new QHBoxLayout(flat);
        fh->setContentsMargins(0, 0, 0, 0);
        fh->addWidget(ui::plainLabel(QStringLiteral("Flat Discount (₹)"), flat), 1);
        m_flatDiscount = new QLineEdit(flat);
        m_flatDiscount->setObjectName(QStringLiteral("flatDiscount"));
        m_flatDiscount->setFixedWidth(120);
        m_flatDiscount->setAlignment(Qt::AlignRight);
        connect(m_flatDiscount, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_controller->entry().flatDiscountText = text;
            scheduleFigures();
        });
        fh->addWidget(m_flatDiscount);
        tl->addWidget(flat);
    }
    {
        // TCS: the section, and its rate once a section is chosen.
        m_tcsRow = new QWidget(m_totalsBox);
        m_tcsRow->setObjectName(QStringLiteral("tcsRow"));
        auto* th = new QHBoxLayout(m_tcsRow);
        th->setContentsMargins(0, 0, 0, 0);
        th->setSpacing(8);
        m_tcsSection = new QComboBox;
        m_tcsSection->setObjectName(QStringLiteral("tcsSection"));
        m_tcsSection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_tcsSection->setMinimumContentsLength(12);
        for (const TcsSection& section : tcsSections())
            m_tcsSection->addItem(section.label, section.code);
        connect(m_tcsSection, &QComboBox::activated, this, [this](int i) {
            InvoiceEntry& entry = m_controller->entry();
            entry.chooseTcsSection(m_tcsSection->itemData(i).toString());
            syncFields();
            refreshFigures();
        });
        th->addWidget(labelled(QStringLiteral("TCS"), m_tcsSection, m_tcsRow), 1);
        auto* rate = new QWidget;
        auto* rh = new QHBoxLayout(rate);
        rh->setContentsMargins(0, 0, 0, 0);
        rh->setSpacing(4);
        m_tcsRate = new QLineEdit(rate);
        m_tcsRate->setObjectName(QStringLiteral("tcsRate"));
        m_tcsRate->setFixedWidth(90);
        m_tcsRate->setAlignment(Qt::AlignRight);
        rh->addWidget(m_tcsRate);
        rh->addWidget(ui::plainLabel(QStringLiteral("%"), rate));
        connect(m_tcsRate, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_controller->entry().tcsRateText = text;
            scheduleFigures();
        });
        m_tcsRateBox = labelled(QStringLiteral("Rate"), rate, m_tcsRow);
        th->addWidget(m_tcsRateBox, 0, Qt::AlignBottom);
        tl->addWidget(m_tcsRow);
    }
    totalRow(QStringLiteral("TCS"));
    m_roundOffRow = new RoundOffRow(
        e.roundOff, 0,
        [this](bool on) {
            m_controller->entry().roundOff = on;
            refreshFigures();
        },
        m_totalsBox);
    tl->addWidget(m_roundOffRow);
    auto* totalLine = new QFrame(m_totalsBox);
    totalLine->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(totalLine, AppTheme::SurfaceRole::Divider);
    tl->addWidget(totalLine);
    totalRow(QStringLiteral("Grand Total"), AppTheme::kAccent, true);
    totalRow(QStringLiteral("Est. profit on this bill"), AppTheme::kMutedText, false, 12);
    v->addWidget(m_totalsBox);

    // Notes.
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

void AddInvoiceScreen::startLineSlots(int line) {
    // The grid asks for the lines from the first one on every rebuild.
    if (line == 0 || m_lineWidgets.size() != m_controller->entry().items.size())
        m_lineWidgets =
            QList<QHash<QString, QPointer<QWidget>>>(m_controller->entry().items.size());
}

QLineEdit* AddInvoiceScreen::lineEdit(int line, const QString& field, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QStringLiteral("line_") + field);
    edit->setProperty("line", line);
    if (line >= 0 && line < m_lineWidgets.size())
        m_lineWidgets[line][field] = edit;
    return edit;
}

QWidget* AddInvoiceScreen::qtyField(int line, bool table) {
    InvoiceEntryLine& l = m_controller->entry().items[line];
    QLineEdit* qty = lineEdit(line, QStringLiteral("qty"), l.qtyText);
    qty->setAlignment(table ? Qt::AlignRight : Qt::AlignCenter);
    connect(qty, &QLineEdit::textEdited, this, [this, line](const QString& text) {
        auto& items = m_controller->entry().items;
        if (line >= items.size())
            return;
        items[line].qtyText = text;
        const QString before = items[line].priceText;
        m_controller->entry().onQtyChanged(line);
        if (items[line].priceText != before)
            if (auto* price = qobject_cast<QLineEdit*>(lineEditor(line, QStringLiteral("price"))))
                price->setText(items[line].priceText);
        scheduleFigures(line);
    });
    if (table) {
        DocItemsSection::styleCell(qty);
        return qty;
    }
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    const auto stepper = [&](const QString& sign, int delta) {
        auto* b = new QPushButton(sign, box);
        b->setObjectName(delta > 0 ? QStringLiteral("line_plus") : QStringLiteral("line_minus"));
        b->setFixedSize(28, 36);
        b->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;")
                             .arg(QColor::fromRgba(AppTheme::kAccent).name()));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, line, delta] { stepQuantity(line, delta); });
        m_lineWidgets[line][b->objectName()] = b;
        return b;
    };
    h->addWidget(stepper(QStringLiteral("−"), -1));
    qty->setParent(box);
    h->addWidget(qty, 1);
    h->addWidget(stepper(QStringLiteral("+"), 1));
    return box;
}

QWidget* AddInvoiceScreen::unitControl(int line, bool card) {
    const InvoiceEntryLine& l = m_controller->entry().items[line];
    const QString unit = invoice_display::unitInUse(l);
    if (l.product && l.product->hasAltUnit()) {
        auto* b = new QPushButton(unit);
        b->setObjectName(QStringLiteral("line_unit"));
        b->setToolTip(QStringLiteral("Switch unit"));
        const bool alt = l.inAltUnit();
        b->setStyleSheet(
            QStringLiteral("QPushButton { padding: 4px 8px; border-radius: 6px; border: 1px solid "
                           "%1; color: %2; %3 }")
                .arg(QColor::fromRgba(AppTheme::kAccent).name(),
                     alt || !card ? QColor::fromRgba(AppTheme::kAccent).name()
                                  : QStringLiteral("palette(text)"),
                     alt && card ? QStringLiteral("background: rgba(26,110,255,40);") : QString()));
        connect(b, &QPushButton::clicked, this, [this, line] { toggleAltUnit(line); });
        m_lineWidgets[line][QStringLiteral("unit")] = b;
        return b;
    }
    QLabel* text = coloured(unit, nullptr, AppTheme::kMutedText, 12);
    text->setObjectName(QStringLiteral("line_unitText"));
    m_lineWidgets[line][QStringLiteral("unit")] = text;
    return text;
}

QComboBox* AddInvoiceScreen::gstBox(int line) {
    const InvoiceEntryLine& l = m_controller->entry().items[line];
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

QPushButton* AddInvoiceScreen::lineSerialButton(int line) {
    const auto current = [this, line]() -> const InvoiceEntryLine* {
        const auto& items = m_controller->entry().items;
        return line < items.size() ? &items[line] : nullptr;
    };
    const auto apply = [this, line](const QStringList& serials) {
        auto& items = m_controller->entry().items;
        if (line < items.size())
            items[line].serialNos = serials;
    };
    return serialLineButton(this, m_controller->entry().items[line], current, apply);
}

DocItemRow AddInvoiceScreen::rowFor(int line) {
    InvoiceEntry& e = m_controller->entry();
    startLineSlots(line);
    const InvoiceEntryLine& l = e.items[line];
    DocItemRow row;
    QPushButton* picker = DocItemsSection::pickerCell(l.product ? l.product->name : QString(),
                                                      [this, line] { showProductPicker(line); });
    picker->setProperty("line", line);
    m_lineWidgets[line][QStringLiteral("item")] = picker;
    row.itemCell = picker;
    QLineEdit* desc = lineEdit(line, QStringLiteral("description"), l.descriptionText);
    desc->setMaxLength(500);
    DocItemsSection::styleCell(desc, QStringLiteral("Optional"));
    connect(desc, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        if (line < m_controller->entry().items.size())
            m_controller->entry().items[line].descriptionText = t;
        scheduleFigures(line);
    });
    row.descriptionCell = desc;
    row.qtyCell = qtyField(line, true);
    row.unitCell = unitControl(line, false);
    QLineEdit* price = lineEdit(line, QStringLiteral("price"), l.priceText);
    price->setAlignment(Qt::AlignRight);
    DocItemsSection::styleCell(price);
    connect(price, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        m_controller->entry().setPriceTyped(line, t);
        scheduleFigures(line);
    });
    row.priceCell = price;
    QLineEdit* disc = lineEdit(line, QStringLiteral("discount"), l.discountText);
    disc->setAlignment(Qt::AlignRight);
    DocItemsSection::styleCell(disc);
    connect(disc, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        if (line < m_controller->entry().items.size())
            m_controller->entry().items[line].discountText = t;
        scheduleFigures(line);
    });
    row.discountCell = disc;
    QComboBox* gst = gstBox(line);
    DocItemsSection::styleCell(gst);
    row.gstCell = gst;
    row.amount = l.total().toDouble();
    if (e.items.size() > 1)
        row.onRemove = [this, line] {
            runDetached([this, line] { return removeItem(line); });
        };
    QLabel* note = coloured(invoice_display::priceSourceNote(l), nullptr, kGreen, 11);
    note->setObjectName(QStringLiteral("line_note"));
    m_lineWidgets[line][QStringLiteral("note")] = note;
    row.extras.append(note);
    if (QPushButton* serials = lineSerialButton(line))
        row.extras.append(serials);
    return row;
}

QWidget* AddInvoiceScreen::cardFor(int line) {
    InvoiceEntry& e = m_controller->entry();
    startLineSlots(line);
    const InvoiceEntryLine& l = e.items[line];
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
        AppTheme::setButtonVariant(remove, AppTheme::ButtonVariant::Text);
        connect(remove, &QPushButton::clicked, this,
                [this, line] { runDetached([this, line] { return removeItem(line); }); });
        m_lineWidgets[line][QStringLiteral("remove")] = remove;
        head->addWidget(remove);
    }
    v->addLayout(head);
    QPushButton* picker = DocItemsSection::pickerCell(
        l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); },
        QColor::fromRgba(AppTheme::kAccent), QStringLiteral("Select Product / Item"), card);
    picker->setProperty("line", line);
    m_lineWidgets[line][QStringLiteral("item")] = picker;
    v->addWidget(picker);
    QLineEdit* desc = lineEdit(line, QStringLiteral("description"), l.descriptionText);
    desc->setMaxLength(500);
    desc->setPlaceholderText(QStringLiteral("Description (optional)"));
    desc->setToolTip(QStringLiteral("Shown under the item on this invoice"));
    connect(desc, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        if (line < m_controller->entry().items.size())
            m_controller->entry().items[line].descriptionText = t;
        scheduleFigures(line);
    });
    desc->setParent(card);
    v->addWidget(desc);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    auto* qtyBox = new QWidget(card);
    auto* qv = new QVBoxLayout(qtyBox);
    qv->setContentsMargins(0, 0, 0, 0);
    qv->setSpacing(4);
    auto* qcap = new QHBoxLayout;
    QLabel* qtyCaption =
        ui::plainLabel(QStringLiteral("Qty (") + invoice_display::unitInUse(l) + ')', qtyBox);
    AppTheme::setFontSize(qtyCaption, 11);
    qcap->addWidget(qtyCaption);
    if (l.product && l.product->hasAltUnit())
        qcap->addWidget(unitControl(line, true));
    qcap->addStretch(1);
    qv->addLayout(qcap);
    qv->addWidget(qtyField(line, false));
    fields->addWidget(qtyBox, 1);

    QLineEdit* price = lineEdit(line, QStringLiteral("price"), l.priceText);
    connect(price, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        m_controller->entry().setPriceTyped(line, t);
        scheduleFigures(line);
    });
    auto* priceBox = new QWidget(card);
    auto* pv = new QVBoxLayout(priceBox);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(4);
    QLabel* pcap = ui::plainLabel(QStringLiteral("Price (₹)"), priceBox);
    AppTheme::setFontSize(pcap, 11);
    pv->addWidget(pcap);
    price->setParent(priceBox);
    pv->addWidget(price);
    QLabel* note = coloured(invoice_display::priceSourceNote(l), priceBox, kGreen, 10);
    note->setObjectName(QStringLiteral("line_note"));
    m_lineWidgets[line][QStringLiteral("note")] = note;
    pv->addWidget(note);
    fields->addWidget(priceBox, 1);
    if (QPushButton* serials = lineSerialButton(line))
        v->addWidget(serials);

    QLineEdit* disc = lineEdit(line, QStringLiteral("discount"), l.discountText);
    connect(disc, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        if (line < m_controller->entry().items.size())
            m_controller->entry().items[line].discountText = t;
        scheduleFigures(line);
    });
    QWidget* discBox = labelled(QStringLiteral("Disc%"), disc, card);
    fields->addWidget(discBox, 1, Qt::AlignTop);
    if (!e.liteMode)
        fields->addWidget(labelled(QStringLiteral("GST%"), gstBox(line), card), 1, Qt::AlignTop);
    for (int i = 0; i < fields->count(); ++i)
        if (QWidget* w = fields->itemAt(i)->widget())
            for (QWidget* inner : w->findChildren<QWidget*>())
                if ((qobject_cast<QLineEdit*>(inner) &&
                     inner->objectName() != QLatin1String("line_qty")) ||
                    qobject_cast<QComboBox*>(inner))
                    mayNarrow(inner, 40);
    v->addLayout(fields);

    QLabel* totals = ui::plainLabel(QString(), card);
    totals->setObjectName(QStringLiteral("line_cardTotals"));
    totals->setAlignment(Qt::AlignRight);
    totals->setTextFormat(Qt::PlainText);
    m_lineWidgets[line][QStringLiteral("cardTotals")] = totals;
    v->addWidget(totals);
    return card;
}

// ---------------------------------------------------------------- state → screen

void AddInvoiceScreen::onStoresChanged() {
    const CustomersProvider* c = m_deps.customers;
    const ProductsProvider* p = m_deps.products;
    const bool cEmpty = !c || c->customers().isEmpty();
    const bool pEmpty = !p || p->products().isEmpty();
    BodyState state = BodyState::Form;
    if ((c && c->isLoading() && cEmpty) || (p && p->isLoading() && pEmpty)) {
        state = BodyState::Loading;
    } else if ((c && cEmpty && !c->error().isEmpty()) || (p && pEmpty && !p->error().isEmpty())) {
        state = BodyState::Failed;
        QStringList parts;
        if (c && cEmpty && !c->error().isEmpty())
            parts << QStringLiteral("Customers: ") + c->error();
        if (p && pEmpty && !p->error().isEmpty())
            parts << QStringLiteral("Products: ") + p->error();
        const QString message = parts.join(QStringLiteral("\n\n"));
        if (!m_errorView || m_errorView->messageLabel()->text() != message) {
            delete m_errorView;
            QPointer<AddInvoiceScreen> self(this);
            m_errorView = new ErrorView(
                message,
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
    }
    if (state == m_state && m_body->currentIndex() == int(state))
        return;
    m_state = state;
    m_body->setCurrentIndex(int(state));
    updateSaveControls();
}

void AddInvoiceScreen::onControllerChanged() {
    syncFields();
    rebuildLines();
}

void AddInvoiceScreen::syncFields() {
    m_syncing = true;
    const InvoiceEntry& e = m_controller->entry();
    const bool edit = e.isEdit();
    const bool full = !e.liteMode;
    m_title->setText(edit ? QStringLiteral("Edit Invoice") : QStringLiteral("New Sales Invoice"));
    m_modeRow->setVisible(!edit);
    m_simpleChip->setChecked(e.liteMode);
    m_fullChip->setChecked(!e.liteMode);
    m_saveNew->setVisible(!edit);

    const bool hasCustomer = e.customer.has_value();
    m_customerButton->setText(
        buttonText(hasCustomer ? e.customer->name : QStringLiteral("Select Customer *")));
    m_customerButton->setIcon(glyphs::icon(
        hasCustomer ? Glyph::Person : Glyph::AddPerson,
        hasCustomer ? QColor::fromRgba(AppTheme::kAccent) : QColor::fromRgba(AppTheme::kMutedText),
        20));
    m_customerButton->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border-radius: 10px; "
                       "border: 1px solid %1; color: %2; }")
            .arg(QColor::fromRgba(hasCustomer ? AppTheme::kAccent : DocItemsSection::kNeutral)
                     .name(),
                 hasCustomer ? QStringLiteral("palette(text)")
                             : QColor::fromRgba(AppTheme::kMutedText).name()));

    m_dateTile->setText(QStringLiteral("Invoice Date\n") +
                        invoice_display::dateTileText(e.date.date()));
    m_dueTile->setText(QStringLiteral("Due Date (optional)\n") +
                       invoice_display::dateTileText(e.dueDate));
    m_dueTile->setVisible(full);

    m_invoiceType->parentWidget()->setVisible(full);
    for (int i = 0; i < m_invoiceType->count(); ++i)
        if (m_invoiceType->itemData(i).toString() == e.invoiceType)
            m_invoiceType->setCurrentIndex(i);

    m_paymentMode->clear();
    for (const QString& mode : optionsWith(paymentModes, std::optional<QString>(e.paymentMode)))
        m_paymentMode->addItem(invoice_display::paymentModeLabel(mode), mode);
    m_paymentMode->setCurrentIndex(m_paymentMode->findData(e.paymentMode));
    m_creditNote->setVisible(e.paymentMode == QLatin1String("Credit"));

    GstTypeTile::Values gst;
    gst.isInterState = e.isInterState;
    gst.manual = e.interStateManual;
    gst.partySelected = hasCustomer;
    if (hasCustomer)
        gst.route = PlaceOfSupply::route(m_deps.business ? m_deps.business() : std::nullopt,
                                         e.customer->gstin, e.customer->state);
    m_gstTile->setValues(gst);

    m_salesmanRow->setVisible(!e.salesmen.isEmpty());
    m_salesman->clear();
    m_salesman->addItem(QStringLiteral("None"));
    int selected = 0;
    for (const Salesman& s : e.salesmen) {
        m_salesman->addItem(s.name, s.id ? QVariant(s.id) : QVariant());
        if (s.id && e.salesmanId && s.id == *e.salesmanId)
            selected = m_salesman->count() - 1;
    }
    m_salesman->setCurrentIndex(selected);

    m_tcsRow->setVisible(full);
    {
        const int at = m_tcsSection->findData(e.tcsSection);
        m_tcsSection->setCurrentIndex(at >= 0 ? at : 0);
    }
    m_tcsRateBox->setVisible(!e.tcsSection.isEmpty());
    if (m_tcsRate->text() != e.tcsRateText)
        m_tcsRate->setText(e.tcsRateText);

    m_notes->setVisible(full);
    if (m_notes->toPlainText() != e.notesText)
        m_notes->setPlainText(e.notesText);
    m_syncing = false;
    updateSaveControls();
}

void AddInvoiceScreen::rebuildLines() {
    // Keep the keyboard where it was across the rebuild.
    QWidget* focus = QApplication::focusWidget();
    int focusLine = -1;
    QString focusName;
    int cursor = -1;
    if (focus && m_grid->isAncestorOf(focus)) {
        focusLine = focus->property("line").toInt();
        focusName = focus->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            cursor = edit->cursorPosition();
    }
    const InvoiceEntry& e = m_controller->entry();
    DocItemsSection::Columns columns;
    columns.showGst = !e.liteMode;
    columns.accent = QColor::fromRgba(AppTheme::kAccent);
    m_rebuilding = true;
    m_grid->reset(int(e.items.size()), columns);
    m_rebuilding = false;
    if (focusLine >= 0 && focusLine < m_lineWidgets.size()) {
        for (const auto& w : m_lineWidgets[focusLine]) {
            if (w && w->objectName() == focusName) {
                w->setFocus();
                if (auto* edit = qobject_cast<QLineEdit*>(w.data()); edit && cursor >= 0)
                    edit->setCursorPosition(cursor);
            }
        }
    }
    refreshFigures();
    fixTabOrder();
}

namespace {

// The widgets Tab stops at under `item`, in the order their layouts place
// them (which is the order the form reads in).
void collectInLayoutOrder(QLayout* layout, QList<QWidget*>& out);

void collectInLayoutOrder(QWidget* w, QList<QWidget*>& out) {
    if (!w || w->isWindow())
        return;
    if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QScrollArea*>(w))
        out.append(w);
    if (w->layout())
        collectInLayoutOrder(w->layout(), out);
}

void collectInLayoutOrder(QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            collectInLayoutOrder(w, out);
        else if (QLayout* inner = item->layout())
            collectInLayoutOrder(inner, out);
    }
}

}  // namespace

void AddInvoiceScreen::fixTabOrder() {
    // Rebuilt lines are new widgets, which Qt would otherwise visit last.
    QList<QWidget*> order;
    collectInLayoutOrder(m_formScroll->widget(), order);
    order << m_saveNew << m_saveInvoice;
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    // Enter walks the fields in the same order. It never saves: the last
    // field keeps Enter (a new line in the notes) and the save keys save.
    QList<QWidget*> fields;
    for (QWidget* w : std::as_const(order))
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPlainTextEdit*>(w))
            fields << w;
    delete m_enterChain;
    m_enterChain = FormKeys::chain(fields, {});
}

void AddInvoiceScreen::refreshFigures() {
    m_allLinesDirty = true;
    flushFigures();
}

void AddInvoiceScreen::scheduleFigures(int line) {
    if (line >= 0)
        m_dirtyLines.insert(line);
    if (!m_figuresTimer->isActive())
        m_figuresTimer->start();
}

void AddInvoiceScreen::flushFigures() {
    m_figuresTimer->stop();
    const InvoiceEntry& e = m_controller->entry();
    const InvoiceTotals t = e.totals();
    const bool full = !e.liteMode;
    const auto refreshLine = [&](int i) {
        if (i < 0 || i >= e.items.size() || i >= m_lineWidgets.size())
            return;
        const InvoiceEntryLine& l = e.items[i];
        m_grid->setAmount(i, l.total().toDouble());
        if (auto* note = qobject_cast<QLabel*>(m_lineWidgets[i].value(QStringLiteral("note"))))
            note->setText(invoice_display::priceSourceNote(l));
        if (auto* totals =
                qobject_cast<QLabel*>(m_lineWidgets[i].value(QStringLiteral("cardTotals")))) {
            QString text;
            if (full && l.discount() > 0)
                text += QStringLiteral("Disc: -") + money0(l.discountAmount()) + "  ";
            if (full)
                text += QStringLiteral("Taxable: ") + money0(l.taxable()) +
                        QStringLiteral("  GST: ") + money0(l.gstAmount()) + "  ";
            text += QStringLiteral("Total: ") + money2(l.total());
            totals->setText(text);
        }
    };
    if (m_allLinesDirty) {
        for (int i = 0; i < e.items.size(); ++i) refreshLine(i);
    } else {
        for (int i : std::as_const(m_dirtyLines)) refreshLine(i);
    }
    m_allLinesDirty = false;
    m_dirtyLines.clear();

    // Totals panel.
    const auto setRow = [this](const QString& key, const QString& value, bool shown) {
        const auto it = m_totalRowWidgets.find(key);
        if (it == m_totalRowWidgets.end())
            return;
        it->second.second->setText(value);
        it->second.first->parentWidget()->setVisible(shown);
    };
    setRow(QStringLiteral("Gross Amount"), money2(t.gross), true);
    setRow(QStringLiteral("Discount (-)"), money2(t.totalDiscount), t.totalDiscount > 0);
    setRow(QStringLiteral("Taxable Amount"), money2(t.subtotal), full);
    setRow(QStringLiteral("IGST"), money2(t.totalGst), full && e.isInterState);
    setRow(QStringLiteral("CGST"), money2(t.cgst), full && !e.isInterState);
    setRow(QStringLiteral("SGST"), money2(t.sgst), full && !e.isInterState);
    m_flatDiscount->parentWidget()->setVisible(full);
    if (m_flatDiscount->text() != e.flatDiscountText)
        m_flatDiscount->setText(e.flatDiscountText);
    {
        const auto it = m_totalRowWidgets.find(QStringLiteral("TCS"));
        it->second.first->setText(e.tcsRowLabel());
        it->second.second->setText(money2(t.tcsAmount));
        it->second.first->parentWidget()->setVisible(full && t.tcsAmount > 0);
    }
    m_roundOffRow->setValues(e.roundOff, t.roundOff.toDouble());
    setRow(QStringLiteral("Grand Total"), money2(t.grandTotal), true);
    {
        const Money profit = e.estimatedProfit();
        setRow(QStringLiteral("Est. profit on this bill"), money2(profit), e.showsProfit());
        QLabel* value =
            m_totalRowWidgets.find(QStringLiteral("Est. profit on this bill"))->second.second;
        const QString style =
            QStringLiteral("color: %1;")
                .arg(QColor::fromRgba(profit < 0 ? AppTheme::kError : kGreen).name());
        if (value->styleSheet() != style)
            value->setStyleSheet(style);
    }

    // Footer.
    m_statItems->setText(QString::number(e.items.size()));
    m_statSubtotal->setText(money0(t.subtotal));
    m_statGst->setText(money0(t.totalGst));
    m_statTotal->setText(money2(t.grandTotal));

    if (previewShown())
        m_preview->showEntry(e, m_business);
    emit redrawn();
}

QString AddInvoiceScreen::footerText(const QString& label) const {
    if (label == QLatin1String("Items"))
        return m_statItems->text();
    if (label == QLatin1String("Subtotal"))
        return m_statSubtotal->text();
    if (label == QLatin1String("GST"))
        return m_statGst->text();
    if (label == QLatin1String("Total"))
        return m_statTotal->text();
    for (const auto& [l, v] : m_totalRows)
        if (l->text() == label)
            return v->text();
    return {};
}

QWidget* AddInvoiceScreen::lineEditor(int line, const QString& field) const {
    if (line < 0 || line >= m_lineWidgets.size())
        return nullptr;
    return m_lineWidgets[line].value(field);
}

QWidget* AddInvoiceScreen::formColumn() const {
    return m_formScroll;
}

bool AddInvoiceScreen::previewAvailable() const {
    return width() >= kPreviewFrom;
}

bool AddInvoiceScreen::previewShown() const {
    return previewAvailable() && m_showPreview;
}

void AddInvoiceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void AddInvoiceScreen::applyWidth() {
    const bool wide = previewAvailable();
    const bool shown = previewShown();
    m_eye->setVisible(wide);
    m_eye->setChecked(m_showPreview);
    m_eye->setText(m_showPreview ? QStringLiteral("Preview ●") : QStringLiteral("Preview ○"));
    m_eye->setToolTip(m_showPreview ? QStringLiteral("Hide live preview")
                                    : QStringLiteral("Show live preview"));
    const bool wasShown = m_preview->isVisible();
    m_preview->setVisible(shown);
    m_divider->setVisible(shown);
    if (shown)
        m_formScroll->setFixedWidth(kFormColumn);
    else {
        m_formScroll->setMinimumWidth(0);
        m_formScroll->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (shown && !wasShown)
        m_preview->showEntry(m_controller->entry(), m_business);
}

void AddInvoiceScreen::updateSaveControls() {
    const bool saving = m_controller->isSaving();
    const bool enabled = !saving && m_state == BodyState::Form;
    const bool edit = m_controller->entry().isEdit();
    m_saveAction->setEnabled(enabled);
    m_saveAction->setText(saving ? QStringLiteral("…") : QStringLiteral("SAVE"));
    m_saveInvoice->setEnabled(enabled);
    m_saveInvoice->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save Invoice"));
    m_saveNew->setEnabled(enabled);
    if (enabled)
        m_shortcuts->setActions([this] { startSave(false); },
                                edit ? SaveShortcuts::Action() : [this] { startSave(true); });
    else
        m_shortcuts->setActions({}, {});
}

// ---------------------------------------------------------------- actions

void AddInvoiceScreen::togglePreview() {
    m_showPreview = !m_showPreview;
    applyWidth();
    Preferences::instance().setBool(QString(PreferenceKeys::invoiceLivePreview), m_showPreview);
}

void AddInvoiceScreen::setLiteMode(bool lite) {
    InvoiceEntry& e = m_controller->entry();
    if (e.liteMode == lite) {
        syncFields();
        return;
    }
    e.liteMode = lite;
    syncFields();
    rebuildLines();
}

void AddInvoiceScreen::addItem() {
    m_controller->entry().items.append(InvoiceEntryLine());
    rebuildLines();
    const int last = int(m_controller->entry().items.size()) - 1;
    if (QWidget* picker = lineEditor(last, QStringLiteral("item")))
        picker->setFocus();
}

void AddInvoiceScreen::stepQuantity(int line, int delta) {
    auto& items = m_controller->entry().items;
    if (line < 0 || line >= items.size())
        return;
    const std::optional<QString> next = invoice_display::stepQuantity(items[line].qtyText, delta);
    if (!next)
        return;
    items[line].qtyText = *next;
    m_controller->entry().onQtyChanged(line);
    if (auto* qty = qobject_cast<QLineEdit*>(lineEditor(line, QStringLiteral("qty"))))
        qty->setText(*next);
    if (auto* price = qobject_cast<QLineEdit*>(lineEditor(line, QStringLiteral("price"))))
        price->setText(items[line].priceText);
    scheduleFigures(line);
}

void AddInvoiceScreen::toggleAltUnit(int line) {
    m_controller->entry().toggleAltUnit(line);
    rebuildLines();
}

void AddInvoiceScreen::showCustomerPicker() {
    QPointer<AddInvoiceScreen> self(this);
    const QList<Customer> customers =
        m_deps.customers ? m_deps.customers->customers() : QList<Customer>();
    auto* dialog = new CustomerPickerDialog(
        customers,
        [self](Customer c) {
            if (!self)
                return;
            self->runDetached([self, c]() -> QCoro::Task<> {
                if (self)
                    co_await self->m_controller->selectCustomer(c);
            });
        },
        [self] {
            if (!self)
                return;
            self->runDetached([self]() -> QCoro::Task<> {
                Navigator* nav = self ? Navigator::of(self) : nullptr;
                if (!nav)
                    co_return;
                co_await nav->push(QStringLiteral("/customers/add"));
                if (self)
                    self->showCustomerPicker();
            });
        },
        this);
    dialog->open();
}

void AddInvoiceScreen::showProductPicker(int line) {
    QPointer<AddInvoiceScreen> self(this);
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
        [self, line] {
            if (self)
                self->scanProductBarcode(line);
        },
        [self, line] {
            if (!self)
                return;
            self->runDetached([self, line]() -> QCoro::Task<> {
                Navigator* nav = self ? Navigator::of(self) : nullptr;
                if (!nav)
                    co_return;
                co_await nav->push(QStringLiteral("/products/add"));
                if (self)
                    self->showProductPicker(line);
            });
        },
        this);
    dialog->open();
}

void AddInvoiceScreen::scanProductBarcode(int line) {
    QPointer<AddInvoiceScreen> self(this);
    auto* dialog = new BarcodeDialog(
        [self, line](QString text) {
            if (!self || text.isEmpty())
                return;
            if (self->m_controller->applyBarcode(line, text))
                return;
            MessageBar::show(self, QStringLiteral("No product found for barcode: ") + text,
                             plainTone());
        },
        this);
    dialog->open();
}

QCoro::Task<> AddInvoiceScreen::removeItem(int line) {
    QPointer<AddInvoiceScreen> self(this);
    if (m_controller->entry().items.size() <= 1)
        co_return;
    const QString question = m_controller->entry().removeItemQuestion(line);
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Remove Item?"), question,
                              QStringLiteral("Cancel"), QStringLiteral("Remove"), true);
    if (!yes || !self)
        co_return;
    if (m_controller->entry().removeItem(line))
        rebuildLines();
}

// ---------------------------------------------------------------- save

InvoiceSaveUi AddInvoiceScreen::saveUi() {
    QPointer<AddInvoiceScreen> self(this);
    InvoiceSaveUi ui;
    ui.message = [self](const QString& text, EntryMessageTone tone) {
        if (!self)
            return;
        const QColor colour =
            tone == EntryMessageTone::Success  ? QColor::fromRgba(MessageBar::kGreen)
            : tone == EntryMessageTone::Danger ? QColor::fromRgba(MessageBar::kRed)
                                               : plainTone();
        MessageBar::show(self, text, colour);
    };
    ui.stockDialog = [self](QString title, QString text) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await inform(self, title, text, QStringLiteral("OK"));
    };
    ui.creditLimitDialog = [self](QString message, bool offer) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        if (!offer) {
            co_await inform(self, QStringLiteral("Credit limit exceeded"), message,
                            QStringLiteral("Cancel"));
            co_return false;
        }
        co_return co_await askToConfirm(self, QStringLiteral("Credit limit exceeded"), message,
                                        QStringLiteral("Cancel"), QStringLiteral("Save anyway"));
    };
    return ui;
}

void AddInvoiceScreen::startSave(bool andNew) {
    if (m_controller->isSaving() || m_state != BodyState::Form)
        return;
    runDetached([this, andNew]() -> QCoro::Task<> {
        const InvoiceSaveResult result = co_await save(andNew);
        Q_UNUSED(result);
    });
}

QCoro::Task<InvoiceSaveResult> AddInvoiceScreen::save(bool andNew) {
    QPointer<AddInvoiceScreen> self(this);
    const bool newForm = andNew && !m_controller->entry().isEdit();
    const InvoiceSaveUi ui = saveUi();
    const InvoiceSaveResult result = co_await m_controller->save(ui, newForm);
    if (!self)
        co_return result;
    emit saveFinished(result);
    Navigator* nav = Navigator::of(this);
    switch (result.next) {
        case InvoiceSaveResult::Next::Stay:
            break;
        case InvoiceSaveResult::Next::OpenDetail:
            if (nav && result.invoiceId) {
                const QCoro::Task<QVariant> replaced =
                    nav->pushReplacement(QStringLiteral("/invoices/detail"), *result.invoiceId);
            }
            break;
        case InvoiceSaveResult::Next::Close:
            if (nav)
                nav->pop(true);
            break;
        case InvoiceSaveResult::Next::NewForm:
            if (result.carry)
                completeSaveAndNew(this, result.savedAndNewLabel, *result.carry);
            break;
    }
    co_return result;
}
