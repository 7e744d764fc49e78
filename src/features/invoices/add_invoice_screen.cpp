/*
 * Builds the widgets of the invoice form and keeps them in step with one InvoiceEntry that the
 * controller owns. Edits travel one way, from signal handlers into that entry, and the screen is
 * then refilled from it by syncKindFields for the fields and refreshTotals for the figures. The
 * handlers listen to activated, textEdited and clicked, which Qt does not emit when code sets a
 * value, so refilling a widget never writes back into the entry. The constructor's order matters:
 * the controller reads its argument first, then the widgets are built, then applyWidth lays out
 * the preview. The preview is redrawn only while it shows, and once more when it appears.
 */
#include "features/invoices/add_invoice_screen.h"

#include "core/config/preference_keys.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/providers/invoices_provider.h"
#include "core/services/business_settings_service.h"
#include "core/services/invoice_documents.h"
#include "core/utils/currency_utils.h"
#include "core/utils/dropdown_utils.h"
#include "features/business_plus/serial_line_button.h"
#include "features/invoices/invoice_preview_panel.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDateYearsAhead = 5;

// Each pair is the value stored in the entry, then the text shown in the combo box. The list is
// built on the first call and lives until the program ends, so the returned reference stays valid.
const QList<std::pair<QString, QString>>& invoiceTypes() {
    static const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("TAX_INVOICE"), QStringLiteral("Tax Invoice")},
        {QStringLiteral("BILL_OF_SUPPLY"), QStringLiteral("Bill of Supply")},
        {QStringLiteral("PROFORMA"), QStringLiteral("Proforma Invoice")},
    };
    return types;
}

// A free function because its result goes to the base constructor, which runs before any member of
// AddInvoiceScreen exists.
DocumentEntryKind entryKind() {
    DocumentEntryKind k;
    k.namePrefix = QStringLiteral("invoice");
    k.formName = QStringLiteral("invoiceFormColumn");
    k.innerFormName = QStringLiteral("invoiceForm");
    k.saveName = QStringLiteral("saveInvoice");
    k.formSpacing = 12;
    k.headingPx = 13;
    // Stored as a function, so the limit is worked out from the clock at each call. It is 1
    // January, not the same day five years on: any day in 2025 gives 1 January 2030, which is five
    // years away in January but little more than four in December.
    k.lastDay = [] {
        return QDate(Clock::today().year() + kDateYearsAhead, 1, 1);
    };
    k.loadingRule = DocumentFormState::Rule::EitherListNamed;
    k.confirmLineRemoval = true;
    k.scanBarcodes = true;
    k.reopenCustomerPicker = true;
    k.stackedBottomBar = true;
    return k;
}

}  // namespace

AddInvoiceScreen::AddInvoiceScreen(QVariant argument,
                                   std::optional<InvoiceEntryController::Deps> deps,
                                   QWidget* parent)
    : DocumentEntryScreen(entryKind(), parent) {
    setObjectName(QStringLiteral("AddInvoiceScreen"));
    InvoiceEntryController::Deps d;
    if (deps) {
        // deps was passed by value, so moving out of it takes nothing from the caller.
        d = std::move(*deps);
    } else {
        // The session fills the shared stores first, then the two invoice-specific members are set
        // on top. Without a current AppStores the invoices pointer stays null.
        fillFromSession(d);
        AppStores* all = AppStores::current();
        d.invoices = all ? all->find<InvoicesProvider>() : nullptr;
        d.source = InvoiceEntrySource::fromRepository();
    }
    // Parented to this screen, which therefore deletes it. The round-off setting and the present
    // time are read once here, so a later change of the setting is not passed on by this code.
    m_controller = new InvoiceEntryController(
        std::move(d), BusinessSettingsService::instance().roundOffEnabled(), Clock::now(), this);
    // Must come before build, because the title, the line look and the grid columns all depend on
    // whether the entry is an edit and which mode it is in.
    m_controller->readArgument(argument);
    m_controller->reportTallyFailure = &DocumentEntryScreen::tellOnShownPage;
    m_business = InvoiceDocuments::previewBusiness();
    // With no stored choice the preview counts as switched on.
    m_showPreview =
        Preferences::instance().getBool(QString(PreferenceKeys::invoiceLivePreview)).value_or(true);
    // Called here and not from the base constructor, where virtual calls would not yet reach this
    // class's overrides. applyWidth follows because it uses m_eye and m_preview without a null
    // check.
    build(m_controller);
    applyWidth();
}

QString AddInvoiceScreen::titleText() const {
    return entry().isEdit() ? QStringLiteral("Edit Invoice") : QStringLiteral("New Sales Invoice");
}

DocumentLineLook AddInvoiceScreen::lineLook() const {
    DocumentLineLook look;
    look.description = true;
    look.steppers = true;
    look.altUnits = true;
    look.discount = true;
    // Read from the mode at the time of the call, as is showGst in gridColumns. Lines already on
    // screen do not follow a mode change by themselves, which is why setLiteMode rebuilds them.
    look.gst = !entry().liteMode;
    look.priceNote = true;
    look.narrowFields = true;
    return look;
}

DocItemsSection::Columns AddInvoiceScreen::gridColumns() const {
    DocItemsSection::Columns columns;
    columns.showGst = !entry().liteMode;
    columns.accent = AppTheme::tone(AppTheme::Tone::Brand);
    return columns;
}

// ---------------------------------------------------------------- frame

void AddInvoiceScreen::addAppBarButtons(QHBoxLayout* bar) {
    // Text, tooltip, check mark and visibility are left to applyWidth, so that they are set in one
    // place.
    m_eye = new QToolButton;
    m_eye->setObjectName(QStringLiteral("previewToggle"));
    m_eye->setCheckable(true);
    m_eye->setAutoRaise(true);
    connect(m_eye, &QToolButton::clicked, this, [this] { togglePreview(); });
    bar->addWidget(m_eye);
}

QWidget* AddInvoiceScreen::buildSidePanel(QWidget* parent) {
    m_preview = new InvoicePreviewPanel(parent);
    return m_preview;
}

QWidget* AddInvoiceScreen::buildFigures(QWidget* bar) {
    auto* figures = new QWidget(bar);
    auto* stats = new QHBoxLayout(figures);
    stats->setContentsMargins(0, 0, 0, 0);
    // value is a reference to a member pointer, so each call stores its new label in the member it
    // is given. The labels start empty and refreshTotals fills them.
    const auto stat = [&](const QString& label, QLabel*& value, bool big) {
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        QLabel* l = ui::tonedLabel(label, figures, AppTheme::Tone::Muted, 11);
        l->setObjectName(QStringLiteral("footerLabel"));
        col->addWidget(l, 0, big ? Qt::AlignRight : Qt::AlignLeft);
        value = ui::plainLabel(QString(), figures);
        // Gives names such as "footer_Items", while the captions above the figures all share the
        // name "footerLabel".
        value->setObjectName(QStringLiteral("footer_") + label);
        AppTheme::setFontSize(value, big ? 20 : 14, big ? QFont::Bold : QFont::DemiBold);
        if (big)
            AppTheme::setTextTone(value, AppTheme::Tone::Brand);
        col->addWidget(value, 0, big ? Qt::AlignRight : Qt::AlignLeft);
        stats->addLayout(col);
    };
    const auto divider = [&] {
        auto* d = new QFrame(figures);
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
    // Takes up the spare width, which keeps the three small figures on the left and the total at
    // the right edge.
    stats->addStretch(1);
    stat(QStringLiteral("Total"), m_statTotal, true);
    return figures;
}

// ---------------------------------------------------------------- form

void AddInvoiceScreen::buildForm(QVBoxLayout* v) {
    // The layout must already be installed on a widget, or this is null and the rows below have no
    // parent.
    QWidget* form = v->parentWidget();

    // Mode.
    m_modeRow = new QWidget(form);
    auto* mh = new QHBoxLayout(m_modeRow);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->addWidget(ui::plainLabel(QStringLiteral("Mode:"), m_modeRow));
    m_simpleChip = new QPushButton(QStringLiteral("Simple"), m_modeRow);
    m_fullChip = new QPushButton(QStringLiteral("Full (GST)"), m_modeRow);
    // The chips are in no button group, so Qt does not make them exclusive. syncKindFields checks
    // one and unchecks the other from liteMode.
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
    v->addWidget(heading(QStringLiteral("Customer Details"), form));
    v->addWidget(buildCustomerSelector(form));

    // Dates.
    m_dueTile = addDatesRow(
        v, [this] { return entry().dueDate; },
        [this](QDate d) { m_controller->entry().dueDate = d; });
    dateTile()->setObjectName(QStringLiteral("invoiceDate"));
    m_dueTile->setObjectName(QStringLiteral("dueDate"));

    // Type and payment.
    auto* typeRow = new QHBoxLayout;
    m_invoiceType = new QComboBox;
    m_invoiceType->setObjectName(QStringLiteral("invoiceType"));
    for (const auto& [value, text] : invoiceTypes()) m_invoiceType->addItem(text, value);
    // The stored value comes from the item data, never from the visible text, so the wording can
    // change without affecting saved invoices.
    connect(m_invoiceType, &QComboBox::activated, this, [this](int i) {
        m_controller->entry().invoiceType = m_invoiceType->itemData(i).toString();
        refreshFigures();
    });
    m_paymentMode = new QComboBox;
    m_paymentMode->setObjectName(QStringLiteral("paymentMode"));
    connect(m_paymentMode, &QComboBox::activated, this, [this](int i) {
        // The value is copied into the entry before the sync, since syncKindFields clears and
        // refills this same combo box. The sync is needed here because the credit note's
        // visibility depends on the payment mode.
        m_controller->entry().paymentMode = m_paymentMode->itemData(i).toString();
        syncFields();
        refreshFigures();
    });
    for (QComboBox* box : {m_invoiceType, m_paymentMode}) {
        // Sizes the boxes by a minimum of 8 characters and not by their longest item, so that two
        // of them fit side by side in a narrow form column.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
    }
    // syncKindFields hides this box through m_invoiceType->parentWidget(), so the combo box has to
    // stay a direct child of the box that also holds its caption.
    QWidget* typeBox = labelled(QStringLiteral("Invoice Type"), m_invoiceType, form);
    typeBox->setObjectName(QStringLiteral("invoiceTypeBox"));
    typeRow->addWidget(typeBox, 1);
    typeRow->addWidget(labelled(QStringLiteral("Payment Mode"), m_paymentMode, form), 1);
    v->addLayout(typeRow);
    m_creditNote =
        ui::tonedLabel(QStringLiteral("Credit creates an unpaid invoice. The amount will "
                                      "stay in the customer outstanding balance until you "
                                      "record payment."),
                       form, AppTheme::Tone::Warning, 12);
    m_creditNote->setObjectName(QStringLiteral("creditNote"));
    m_creditNote->setWordWrap(true);
    v->addWidget(m_creditNote);

    v->addWidget(buildGstTile(form));

    // Salesman.
    m_salesman = new QComboBox;
    m_salesman->setObjectName(QStringLiteral("salesman"));
    connect(m_salesman, &QComboBox::activated, this, [this](int i) {
        // The "None" item carries no data, so its QVariant is invalid and the entry's salesman
        // becomes nullopt instead of 0.
        const QVariant id = m_salesman->itemData(i);
        m_controller->entry().salesmanId =
            id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
    });
    m_salesmanRow = labelled(QStringLiteral("Salesman (optional)"), m_salesman, form);
    v->addWidget(m_salesmanRow);

    v->addWidget(heading(QStringLiteral("Items"), form));
    v->addWidget(buildGrid(form));

    v->addWidget(heading(QStringLiteral("Summary"), form));
    // Has to run before the next line, because it creates the card whose layout totalsLayout() is
    // then asked for.
    buildTotals(form);
    v->addWidget(totalsLayout()->parentWidget());
    v->addWidget(buildNotes(form));
}

// Adds the rows in the order they appear on screen, with the discount and TCS inputs placed
// between them. The label texts double as keys: refreshTotals finds each row by the same string,
// so a label must be changed in both places.
void AddInvoiceScreen::buildTotals(QWidget* form) {
    QWidget* card = buildTotalsCard(form, QStringLiteral("totalsSection"));
    QVBoxLayout* tl = totalsLayout();
    addTotalRow(QStringLiteral("Gross Amount"));
    addTotalRow(QStringLiteral("Discount (-)"), AppTheme::Tone::Warning);
    addTotalRow(QStringLiteral("Taxable Amount"));
    addTotalRow(QStringLiteral("IGST"));
    addTotalRow(QStringLiteral("CGST"));
    addTotalRow(QStringLiteral("SGST"));
    {
        auto* flat = new QWidget(card);
        auto* fh = new QHBoxLayout(flat);
        fh->setContentsMargins(0, 0, 0, 0);
        fh->addWidget(ui::plainLabel(QStringLiteral("Flat Discount (₹)"), flat), 1);
        m_flatDiscount = new QLineEdit(flat);
        m_flatDiscount->setObjectName(QStringLiteral("flatDiscount"));
        m_flatDiscount->setFixedWidth(120);
        m_flatDiscount->setAlignment(Qt::AlignRight);
        connect(m_flatDiscount, &QLineEdit::textEdited, this, [this](const QString& text) {
            // Keeps the text exactly as typed, so a half-typed "12." is not reformatted under the
            // cursor when refreshTotals compares the field with the entry.
            m_controller->entry().flatDiscountText = text;
            scheduleFigures();
        });
        fh->addWidget(m_flatDiscount);
        tl->addWidget(flat);
    }
    {
        // TCS: the section, and its rate once a section is chosen.
        m_tcsRow = new QWidget(card);
        m_tcsRow->setObjectName(QStringLiteral("tcsRow"));
        auto* th = new QHBoxLayout(m_tcsRow);
        th->setContentsMargins(0, 0, 0, 0);
        th->setSpacing(8);
        m_tcsSection = new QComboBox;
        m_tcsSection->setObjectName(QStringLiteral("tcsSection"));
        m_tcsSection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_tcsSection->setMinimumContentsLength(12);
        // The code is the item data by which syncKindFields finds the entry's section again.
        for (const TcsSection& section : tcsSections())
            m_tcsSection->addItem(section.label, section.code);
        connect(m_tcsSection, &QComboBox::activated, this, [this](int i) {
            // Goes through the entry's own method, then syncs, because the rate box's visibility
            // and the rate text are both taken from the entry after the choice.
            m_controller->entry().chooseTcsSection(m_tcsSection->itemData(i).toString());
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
        // The caption, the field and the percent sign sit in one box, so hiding m_tcsRateBox
        // removes all of them together.
        m_tcsRateBox = labelled(QStringLiteral("Rate"), rate, m_tcsRow);
        th->addWidget(m_tcsRateBox, 0, Qt::AlignBottom);
        tl->addWidget(m_tcsRow);
    }
    addTotalRow(QStringLiteral("TCS"));
    addRoundOffRow();
    addTotalsDivider();
    addTotalRow(QStringLiteral("Grand Total"), AppTheme::Tone::Brand, true);
    addTotalRow(QStringLiteral("Est. profit on this bill"), AppTheme::Tone::Muted, false, 12);
}

// The button outlives this call, so both lambdas keep the line's index and look the line up again
// each time. A stored reference could dangle once the list changes. If index 2 was captured and
// only two lines remain, 2 < 2 is false: current gives null and apply does nothing. The index must
// be valid when this method is called, as the last line uses it unchecked.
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

// ---------------------------------------------------------------- state → screen

void AddInvoiceScreen::syncKindFields() {
    // Everything below is copied from the entry to the widgets, so it can be repeated at will
    // without changing the entry.
    const InvoiceEntry& e = entry();
    const bool edit = e.isEdit();
    const bool full = !e.liteMode;
    // The mode can be chosen only for a new invoice; an edited one keeps the mode it has.
    m_modeRow->setVisible(!edit);
    m_simpleChip->setChecked(e.liteMode);
    m_fullChip->setChecked(!e.liteMode);

    m_dueTile->setText(QStringLiteral("Due Date (optional)\n") +
                       invoice_display::dateTileText(e.dueDate));
    m_dueTile->setVisible(full);

    m_invoiceType->parentWidget()->setVisible(full);
    for (int i = 0; i < m_invoiceType->count(); ++i)
        if (m_invoiceType->itemData(i).toString() == e.invoiceType)
            m_invoiceType->setCurrentIndex(i);

    // Refilled on each sync because the options depend on the entry's current mode as well as on
    // the fixed list. The selection is then looked up by stored value, not by label.
    m_paymentMode->clear();
    for (const QString& mode : optionsWith(paymentModes, std::optional<QString>(e.paymentMode)))
        m_paymentMode->addItem(invoice_display::paymentModeLabel(mode), mode);
    m_paymentMode->setCurrentIndex(m_paymentMode->findData(e.paymentMode));
    m_creditNote->setVisible(e.paymentMode == QLatin1String("Credit"));

    m_salesmanRow->setVisible(!e.salesmen.isEmpty());
    m_salesman->clear();
    m_salesman->addItem(QStringLiteral("None"));
    // Starts at "None", which also stays selected when the entry's salesman is not in the list.
    // With salesmen 4 and 7 and salesmanId 7, the box holds three items once 7 is added, so
    // selected becomes 2.
    int selected = 0;
    for (const Salesman& s : e.salesmen) {
        // A salesman with id 0 gets an invalid QVariant, so picking that item stores no salesman.
        m_salesman->addItem(s.name, s.id ? QVariant(s.id) : QVariant());
        if (s.id && e.salesmanId && s.id == *e.salesmanId)
            selected = m_salesman->count() - 1;
    }
    m_salesman->setCurrentIndex(selected);

    m_tcsRow->setVisible(full);
    {
        // findData gives -1 for a code that is not listed, and the box then shows its first item.
        const int at = m_tcsSection->findData(e.tcsSection);
        m_tcsSection->setCurrentIndex(at >= 0 ? at : 0);
    }
    m_tcsRateBox->setVisible(!e.tcsSection.isEmpty());
    // setText moves the cursor to the end, so it is called only when the text differs. While the
    // user types, field and entry already agree and the cursor stays put. The flat discount in
    // refreshTotals follows the same rule.
    if (m_tcsRate->text() != e.tcsRateText)
        m_tcsRate->setText(e.tcsRateText);

    notesField()->setVisible(full);
}

// The last argument of setTotalRow decides whether the row shows. Simple mode keeps gross, grand
// total, a discount above zero and the profit if the entry allows it; the tax, taxable and TCS
// rows need full mode.
void AddInvoiceScreen::refreshTotals(const InvoiceTotals& t) {
    const InvoiceEntry& e = entry();
    const bool full = !e.liteMode;
    setTotalRow(QStringLiteral("Gross Amount"), money2(t.gross), true);
    setTotalRow(QStringLiteral("Discount (-)"), money2(t.totalDiscount), t.totalDiscount > 0);
    setTotalRow(QStringLiteral("Taxable Amount"), money2(t.subtotal), full);
    // An inter-state sale shows its whole tax in one IGST row, and any other sale shows it as CGST
    // and SGST, so the three rows are never visible together.
    setTotalRow(QStringLiteral("IGST"), money2(t.totalGst), full && e.isInterState);
    setTotalRow(QStringLiteral("CGST"), money2(t.cgst), full && !e.isInterState);
    setTotalRow(QStringLiteral("SGST"), money2(t.sgst), full && !e.isInterState);
    m_flatDiscount->parentWidget()->setVisible(full);
    if (m_flatDiscount->text() != e.flatDiscountText)
        m_flatDiscount->setText(e.flatDiscountText);
    // Only the visible text changes, for instance when another section is chosen. The row is still
    // addressed by its original key "TCS" on the next line.
    totalRowLabel(QStringLiteral("TCS"))->setText(e.tcsRowLabel());
    setTotalRow(QStringLiteral("TCS"), money2(t.tcsAmount), full && t.tcsAmount > 0);
    setTotalRow(QStringLiteral("Grand Total"), money2(t.grandTotal), true);
    const Money profit = e.estimatedProfit();
    const QString profitRow = QStringLiteral("Est. profit on this bill");
    setTotalRow(profitRow, money2(profit), e.showsProfit());
    // A profit of exactly zero takes the success tone; only a loss is shown as danger.
    AppTheme::setTextTone(totalRowValue(profitRow),
                          profit < 0 ? AppTheme::Tone::Danger : AppTheme::Tone::Success);

    m_statItems->setText(QString::number(e.items.size()));
    // Whole rupees where the figure is whole, its paise where it has any:
    // a tax of 1.80 never reads as 2.
    m_statSubtotal->setText(CurrencyUtils::formatCompact(t.subtotal.toDouble()));
    m_statGst->setText(CurrencyUtils::formatCompact(t.totalGst.toDouble()));
    m_statTotal->setText(money2(t.grandTotal));

    // A hidden preview is skipped to save the work. applyWidth brings it up to date when it
    // appears again.
    if (previewShown())
        m_preview->showEntry(e, m_business);
}

// The four footer captions are matched first and anything else is looked up among the totals rows,
// so "Total" reads the footer while "Grand Total" reads the card.
QString AddInvoiceScreen::footerText(const QString& label) const {
    if (label == QLatin1String("Items"))
        return m_statItems->text();
    if (label == QLatin1String("Subtotal"))
        return m_statSubtotal->text();
    if (label == QLatin1String("GST"))
        return m_statGst->text();
    if (label == QLatin1String("Total"))
        return m_statTotal->text();
    return totalRowByText(label);
}

bool AddInvoiceScreen::previewAvailable() const {
    return width() >= kPreviewFrom;
}

// Needs both a wide enough window and the user's choice. Narrowing the window hides the preview
// but leaves the choice alone, so it returns when the window is widened.
bool AddInvoiceScreen::previewShown() const {
    return previewAvailable() && m_showPreview;
}

void AddInvoiceScreen::resizeEvent(QResizeEvent* event) {
    DocumentEntryScreen::resizeEvent(event);
    applyWidth();
}

// Integer arithmetic, rounded down: 900 gives 495, 800 gives 440 and is raised to 460, and from
// 1310 upwards the result is held at 720.
int AddInvoiceScreen::formColumnWidth(int screenWidth) {
    // About 55 % of the page, never narrower than the phone-like column nor
    // wider than the form can use.
    return std::clamp(screenWidth * 55 / 100, kFormColumn, kFormColumnWide);
}

// Brings the toggle, the preview, its divider and the form's width in line with the window width
// and m_showPreview. It runs after building, on each resize and on each toggle, so it must be
// harmless to repeat.
void AddInvoiceScreen::applyWidth() {
    const bool wide = previewAvailable();
    const bool shown = previewShown();
    m_eye->setVisible(wide);
    m_eye->setChecked(m_showPreview);
    m_eye->setText(m_showPreview ? QStringLiteral("Preview ●") : QStringLiteral("Preview ○"));
    m_eye->setToolTip(m_showPreview ? QStringLiteral("Hide live preview")
                                    : QStringLiteral("Show live preview"));
    // Must be read before setVisible changes it. isVisible() is also false while the screen itself
    // is not yet shown, so until then each pass with the preview wanted fills it again.
    const bool wasShown = m_preview->isVisible();
    m_preview->setVisible(shown);
    sidePanelDivider()->setVisible(shown);
    if (shown)
        formScroll()->setFixedWidth(formColumnWidth(width()));
    else {
        // setFixedWidth sets both the minimum and the maximum, so both have to be released for the
        // form to take the full width again.
        formScroll()->setMinimumWidth(0);
        formScroll()->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Catches up on changes made while the preview was hidden. A plain resize with the preview
    // already visible does not redraw it.
    if (shown && !wasShown)
        m_preview->showEntry(entry(), m_business);
}

// ---------------------------------------------------------------- actions

void AddInvoiceScreen::togglePreview() {
    // Flipped first, since applyWidth reads it. The choice is then stored, and the next screen's
    // constructor starts from it.
    m_showPreview = !m_showPreview;
    applyWidth();
    Preferences::instance().setBool(QString(PreferenceKeys::invoiceLivePreview), m_showPreview);
}

void AddInvoiceScreen::setLiteMode(bool lite) {
    InvoiceEntry& e = m_controller->entry();
    // Clicking the chip of the current mode makes Qt uncheck it, as chips are plain checkable
    // buttons. The sync restores its check mark, and the lines need no rebuilding.
    if (e.liteMode == lite) {
        syncFields();
        return;
    }
    e.liteMode = lite;
    syncFields();
    // The GST parts of the lines and the grid depend on the mode, so the lines are made anew after
    // liteMode has changed.
    rebuildLines();
}
