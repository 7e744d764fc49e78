/*
 * The entry screen for a vendor's bill, built on the shared document form. entryKind() and the
 * small overrides configure that form, and buildForm() lays out its sections. What the user
 * changes is written to the controller's entry, and syncKindFields(), syncTds() and
 * refreshTotals() bring the entry back to the widgets. Batch, expiry and serial widgets are made
 * for each line by lineExtras() and found again through m_extras by line and name.
 */
#include "features/purchase/add_purchase_invoice_screen.h"

#include "core/models/invoice_entry_display.h"
#include "core/platform/clock.h"
#include "core/providers/products_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/services/business_settings_service.h"
#include "core/utils/dropdown_utils.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kDateYearsAhead = 5;

// A free function, because its result is an argument of the base constructor and is needed before
// any member of the screen exists.
DocumentEntryKind entryKind() {
    DocumentEntryKind k;
    k.namePrefix = QStringLiteral("purchaseBill");
    k.formName = QStringLiteral("purchaseBillForm");
    k.saveName = QStringLiteral("savePurchaseBill");
    k.formSpacing = 10;
    k.headingPx = 14;
    // Worked out when asked rather than once, so it follows the clock: at any time in 2025 it
    // gives 1 January 2030.
    k.lastDay = [] {
        return QDate(Clock::today().year() + kDateYearsAhead, 1, 1);
    };
    // The form shows as soon as either list holds rows.
    k.loadingRule = DocumentFormState::Rule::BothLists;
    k.scanBarcodes = true;
    k.reloadProductsAfterAdd = true;
    k.partyPlaceholder = QStringLiteral("Select Vendor *");
    k.partyPicker.title = QStringLiteral("Select Vendor");
    k.partyPicker.addNew = QStringLiteral("Add New Vendor");
    k.partyPicker.searchHint = QStringLiteral("Search vendors...");
    k.partyPicker.initial = QStringLiteral("V");
    k.addPartyRoute = QStringLiteral("/vendors/add");
    k.cardPriceCaption = QStringLiteral("Purchase Price (₹)");
    k.purchasePrices = true;
    return k;
}

// These texts are also the keys of their rows: buildForm() adds a row under one and
// refreshTotals() fills it through the same one.
const QString kSubtotal = QStringLiteral("Subtotal (Taxable)");
const QString kGrand = QStringLiteral("Grand Total");
const QString kTds = QStringLiteral("TDS deducted (on taxable)");
const QString kPayable = QStringLiteral("Payable to vendor");

}  // namespace

AddPurchaseInvoiceScreen::AddPurchaseInvoiceScreen(
    QVariant argument, std::optional<PurchaseBillEntryController::Deps> deps, QWidget* parent)
    : DocumentEntryScreen(entryKind(), parent) {
    setObjectName(QStringLiteral("AddPurchaseInvoiceScreen"));
    PurchaseBillEntryController::Deps d;
    // Dependencies passed in are used as they are. Otherwise they come from the session, with the
    // vendors store left null when there are no AppStores or none holds it.
    if (deps) {
        d = std::move(*deps);
    } else {
        fillFromSession(d);
        AppStores* all = AppStores::current();
        d.vendors = all ? all->find<VendorsProvider>() : nullptr;
        d.source = PurchaseBillSource::fromRepository();
    }
    m_controller = new PurchaseBillEntryController(
        std::move(d), BusinessSettingsService::instance().roundOffEnabled(), Clock::now(), this);
    m_controller->setArgument(argument);
    m_controller->reportTallyFailure = &DocumentEntryScreen::tellOnShownPage;
    // Called from this constructor because the base one could not reach the overrides. They work
    // through m_controller, so it is created and given its argument first.
    build(m_controller);
    AppTheme::setButtonTone(saveButton(), AppTheme::Tone::Warning);
}

DocumentLineLook AddPurchaseInvoiceScreen::lineLook() const {
    DocumentLineLook look;
    look.altUnits = true;
    look.narrowFields = true;
    return look;
}

DocItemsSection::Columns AddPurchaseInvoiceScreen::gridColumns() const {
    DocItemsSection::Columns columns;
    columns.showDescription = false;
    columns.showUnit = true;
    columns.showDiscount = false;
    columns.showGst = true;
    columns.priceLabel = QStringLiteral("Purchase price");
    columns.accent = AppTheme::tone(AppTheme::Tone::Warning);
    return columns;
}

// ---------------------------------------------------------------- form

void AddPurchaseInvoiceScreen::buildForm(QVBoxLayout* v) {
    QWidget* form = v->parentWidget();
    v->addWidget(heading(QStringLiteral("Vendor Details"), form));
    v->addWidget(buildCustomerSelector(form));
    m_vendorInvoice = new QLineEdit(form);
    m_vendorInvoice->setObjectName(QStringLiteral("vendorInvoice"));
    m_vendorInvoice->setPlaceholderText(QStringLiteral("Vendor's Invoice No (optional)"));
    m_vendorInvoice->setMaxLength(100);
    // textEdited is emitted for typing only, so setting the text in syncKindFields() doesn't write
    // back to the entry.
    connect(m_vendorInvoice, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_controller->entry().vendorInvoiceText = t; });
    v->addWidget(m_vendorInvoice);

    v->addSpacing(6);
    v->addWidget(heading(QStringLiteral("Invoice Details"), form));
    m_dueTile = addDatesRow(
        v, [this] { return entry().dueDate; },
        [this](QDate d) { m_controller->entry().dueDate = d; });
    m_dueTile->setObjectName(QStringLiteral("dueDate"));
    m_paymentMode = new QComboBox(form);
    m_paymentMode->setObjectName(QStringLiteral("paymentMode"));
    // activated is emitted only when the user chooses, so clearing and refilling the combo in
    // syncKindFields() leaves the entry's mode alone. currentIndexChanged would overwrite it.
    connect(m_paymentMode, &QComboBox::activated, this, [this](int i) {
        m_controller->entry().paymentMode = m_paymentMode->itemData(i).toString();
    });
    v->addWidget(labelled(QStringLiteral("Payment Mode"), m_paymentMode, form));
    v->addWidget(buildGstTile(form));

    v->addSpacing(6);
    v->addWidget(heading(QStringLiteral("Items"), form));
    v->addWidget(buildGrid(form));

    v->addSpacing(6);
    v->addWidget(heading(QStringLiteral("Summary"), form));
    QFrame* card = buildTotalsCard(form, QStringLiteral("totalsCard"));
    v->addWidget(card);
    addTotalRow(kSubtotal);
    addTotalRow(QStringLiteral("IGST"));
    addTotalRow(QStringLiteral("CGST"));
    addTotalRow(QStringLiteral("SGST"));
    addRoundOffRow();
    addTotalsDivider();
    addTotalRow(kGrand, AppTheme::Tone::Warning, true);
    // Placed between the grand total and the two rows that depend on it, so the card reads from
    // total through deduction to what is payable.
    totalsLayout()->addWidget(buildTdsRow(card));
    addTotalRow(kTds);
    addTotalRow(kPayable);
    if (QLabel* l = totalRowLabel(kPayable))
        AppTheme::setFontSize(l, 14, QFont::Bold);
    if (QLabel* l = totalRowValue(kPayable))
        AppTheme::setFontSize(l, 14, QFont::Bold);

    v->addSpacing(6);
    QPlainTextEdit* notes = buildNotes(form);
    notes->setFixedHeight(56);
    v->addWidget(notes);
}

// The section combo shows labels and keeps the codes as item data; the entry works with the codes.
// The rate is passed on as typed text.
QWidget* AddPurchaseInvoiceScreen::buildTdsRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 0);
    m_tdsBox = new QComboBox(row);
    m_tdsBox->setObjectName(QStringLiteral("tdsSection"));
    m_tdsBox->setToolTip(QStringLiteral("TDS"));
    m_tdsBox->setAccessibleName(QStringLiteral("TDS"));
    m_tdsBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_tdsBox->setMinimumContentsLength(12);
    for (const TdsSection& s : tdsSections()) m_tdsBox->addItem(s.label, s.code);
    // The order matters: the entry takes the section first, syncTds() then shows the rate the
    // entry now holds and shows or hides its field, and the figures are refreshed last from the
    // finished state.
    connect(m_tdsBox, &QComboBox::activated, this, [this](int i) {
        m_controller->entry().chooseTdsSection(m_tdsBox->itemData(i).toString());
        syncTds();
        refreshFigures();
    });
    h->addWidget(labelled(QStringLiteral("TDS"), m_tdsBox, row), 3);
    m_tdsRate = new QLineEdit(row);
    m_tdsRate->setObjectName(QStringLiteral("tdsRate"));
    m_tdsRate->setAlignment(Qt::AlignRight);
    acceptDecimalOnly(m_tdsRate);
    // Typing schedules the figures, where choosing a section refreshes them at once.
    connect(m_tdsRate, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_controller->entry().tdsRateText = t;
        scheduleFigures();
    });
    h->addWidget(labelled(QStringLiteral("Rate %"), m_tdsRate, row), 1);
    return row;
}

QWidget* AddPurchaseInvoiceScreen::buildFigures(QWidget* bar) {
    auto* figures = new QWidget(bar);
    auto* totals = new QVBoxLayout(figures);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(0);
    QLabel* label = ui::plainLabel(QStringLiteral("Total Amount"), figures);
    AppTheme::setFontSize(label, 11);
    AppTheme::setTextTone(label, AppTheme::Tone::Muted);
    totals->addWidget(label);
    // Empty until refreshTotals() fills it.
    m_footerTotal = ui::plainLabel(QString(), figures);
    m_footerTotal->setObjectName(QStringLiteral("footerTotal"));
    AppTheme::setFontSize(m_footerTotal, 20, QFont::Bold);
    AppTheme::setTextTone(m_footerTotal, AppTheme::Tone::Warning);
    totals->addWidget(m_footerTotal);
    return figures;
}

// ---------------------------------------------------------------- lines

QWidget* AddPurchaseInvoiceScreen::lineExtra(int line, const QString& field) const {
    // Null comes back for a line out of range, for a line without that field, and for a widget
    // that has since been deleted, as the table holds QPointers. Callers have to check.
    if (line < 0 || line >= m_extras.size())
        return nullptr;
    return m_extras[line].value(field);
}

// Makes the tracking widgets of one line and records them in m_extras: a row with batch and expiry
// if the product tracks batches, then a serials field if it tracks serials. A product that tracks
// both gets both, in that order. The returned widgets have no parent yet, so the caller has to
// place them.
QList<QWidget*> AddPurchaseInvoiceScreen::lineExtras(int line, bool card) {
    const QList<DocumentLine>& items = entry().items;
    if (line == 0 || m_extras.size() != items.size()) {
        m_extras = QList<QHash<QString, QPointer<QWidget>>>(items.size());
        m_extrasInCard = QList<bool>(items.size(), card);
    }
    if (line < 0 || line >= items.size() || !items[line].product)
        return {};
    m_extrasInCard[line] = card;
    // Used only while the widgets are being made. The handlers below capture the line number
    // instead, since this reference would not survive a change of the list.
    const DocumentLine& l = items[line];
    QList<QWidget*> out;
    if (l.product->trackBatch) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* batch = new QLineEdit(l.batchText, row);
        batch->setObjectName(QStringLiteral("line_batch"));
        batch->setProperty("line", line);
        batch->setPlaceholderText(QStringLiteral("Batch no."));
        batch->setMaxLength(60);
        if (card)
            batch->addAction(glyphs::icon(Glyph::Barcode, AppTheme::tone(AppTheme::Tone::Muted)),
                             QLineEdit::LeadingPosition);
        else
            batch->setFixedWidth(180);
        // Batch numbers are written in capitals, whatever was typed.
        connect(batch, &QLineEdit::textEdited, this, [this, line, batch](const QString& t) {
            const QString upper = t.toUpper();
            if (upper != t) {
                // setText() moves the cursor to the end, so it is put back. Typing c after AB in
                // AB12 gives ABc12 with the cursor at 3; the text becomes ABC12, the cursor jumps
                // to 5 and returns to 3. setText() doesn't emit textEdited, so this handler isn't
                // entered again.
                const int cursor = batch->cursorPosition();
                batch->setText(upper);
                batch->setCursorPosition(cursor);
            }
            QList<DocumentLine>& rows = m_controller->entry().items;
            // The line may have been removed since the field was made.
            if (line < rows.size())
                rows[line].batchText = upper;
        });
        h->addWidget(batch, card ? 1 : 0);
        auto* expiry = new QPushButton(PurchaseBillEntry::expiryText(l.expiry), row);
        expiry->setObjectName(QStringLiteral("line_expiry"));
        expiry->setProperty("line", line);
        expiry->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Warning), 16));
        AppTheme::setButtonVariant(expiry, AppTheme::ButtonVariant::Outlined);
        connect(expiry, &QPushButton::clicked, this, [this, line] { pickExpiry(line); });
        h->addWidget(expiry);
        if (!card)
            h->addStretch(1);
        // lineExtra() finds the widgets under these names; pickExpiry() uses "expiry" to update
        // the button.
        m_extras[line][QStringLiteral("batch")] = batch;
        m_extras[line][QStringLiteral("expiry")] = expiry;
        out << row;
    }
    if (l.product->trackSerial) {
        auto* serials = new QPlainTextEdit(l.serialText);
        serials->setObjectName(QStringLiteral("line_serials"));
        serials->setProperty("line", line);
        serials->setTabChangesFocus(true);
        serials->setFixedHeight(card ? 76 : 56);
        if (!card)
            serials->setFixedWidth(420);
        serials->setToolTip(QStringLiteral("One per line or comma-separated (IMEI / serial)"));
        // Unlike textEdited, textChanged is also emitted when code sets the text, so changes made
        // during a sync are ignored here instead of being written back to the entry.
        connect(serials, &QPlainTextEdit::textChanged, this, [this, line, serials] {
            if (isSyncing())
                return;
            QList<DocumentLine>& rows = m_controller->entry().items;
            if (line < rows.size())
                rows[line].serialText = serials->toPlainText();
        });
        m_extras[line][QStringLiteral("serials")] = serials;
        out << serials;
    }
    return out;
}

// Puts the entry's current serial count in each serials field; refreshTotals() calls it, so the
// count is renewed along with the figures. Lines without such a field are skipped, as the cast of
// a null widget gives null.
void AddPurchaseInvoiceScreen::refreshSerialHints() {
    for (int i = 0; i < m_extras.size(); ++i) {
        auto* serials = qobject_cast<QPlainTextEdit*>(m_extras[i].value(QStringLiteral("serials")));
        if (!serials)
            continue;
        const QString n = QString::number(entry().serialCount(i));
        // A card has room for a second line of help, which the narrower grid field leaves to its
        // tooltip.
        serials->setPlaceholderText(
            m_extrasInCard.value(i)
                ? QStringLiteral("Serial numbers received (%1)\nOne per line or comma-separated "
                                 "(IMEI / serial)")
                      .arg(n)
                : QStringLiteral("Serial numbers received (%1), comma-separated").arg(n));
        // A placeholder is visible only while the field is empty; the accessible name keeps the
        // count after serials are entered.
        serials->setAccessibleName(QStringLiteral("Serial numbers received (%1)").arg(n));
    }
}

// Opens on the line's expiry or, without one, 365 days from today. Days from 365 back to 3650
// ahead are offered, so goods that have already expired can be entered too.
void AddPurchaseInvoiceScreen::pickExpiry(int line) {
    const QList<DocumentLine>& items = entry().items;
    if (line < 0 || line >= items.size())
        return;
    const QDate today = Clock::today();
    QPointer<AddPurchaseInvoiceScreen> self(this);
    auto* dialog = new DatePickerDialog(
        items[line].expiry.value_or(today.addDays(365)), today.addDays(-365), today.addDays(3650),
        [self, line](QDate picked) {
            // open() returns at once and this runs later, when a day is picked. By then the screen
            // may be gone or the line removed, so both are checked again and the list is fetched
            // anew.
            if (!self)
                return;
            QList<DocumentLine>& rows = self->m_controller->entry().items;
            if (line >= rows.size())
                return;
            rows[line].expiry = picked;
            // The button is looked up now rather than captured, because the line's widgets may
            // have been rebuilt while the dialog was open.
            if (auto* b =
                    qobject_cast<QPushButton*>(self->lineExtra(line, QStringLiteral("expiry"))))
                b->setText(PurchaseBillEntry::expiryText(picked));
        },
        this);
    dialog->open();
}

// ---------------------------------------------------------------- state → screen

void AddPurchaseInvoiceScreen::syncKindFields() {
    const PurchaseBillEntry& e = entry();
    // Written only when different, as setText() would move the cursor to the end of a field in
    // use.
    if (m_vendorInvoice->text() != e.vendorInvoiceText)
        m_vendorInvoice->setText(e.vendorInvoiceText);
    m_dueTile->setText(QStringLiteral("Due Date (optional)") + QLatin1Char('\n') +
                       invoice_display::dateTileText(e.dueDate));
    // Refilled each time because the options depend on the entry's own mode. The mode is then
    // selected by its item data.
    m_paymentMode->clear();
    for (const QString& mode : optionsWith(paymentModes, std::optional<QString>(e.paymentMode)))
        m_paymentMode->addItem(mode, mode);
    m_paymentMode->setCurrentIndex(m_paymentMode->findData(e.paymentMode));
    syncTds();
}

void AddPurchaseInvoiceScreen::syncTds() {
    const PurchaseBillEntry& e = entry();
    // A saved section outside the table shows as "No TDS" and still counts.
    const int index = m_tdsBox->findData(e.tdsSection);
    m_tdsBox->setCurrentIndex(index >= 0 ? index : 0);
    if (m_tdsRate->text() != e.tdsRateText)
        m_tdsRate->setText(e.tdsRateText);
    // The rate's parent is shown only while the entry has a TDS section.
    m_tdsRate->parentWidget()->setVisible(!e.tdsSection.isEmpty());
}

// Fills the totals card and the footer from the given totals, with the TDS amount taken from the
// entry. An inter-state bill shows IGST; any other shows CGST and SGST instead.
void AddPurchaseInvoiceScreen::refreshTotals(const InvoiceTotals& t) {
    const PurchaseBillEntry& e = entry();
    const bool inter = e.isInterState;
    setTotalRow(kSubtotal, money2(t.subtotal), true);
    setTotalRow(QStringLiteral("IGST"), money2(t.igst), inter);
    setTotalRow(QStringLiteral("CGST"), money2(t.cgst), !inter);
    setTotalRow(QStringLiteral("SGST"), money2(t.sgst), !inter);
    setTotalRow(kGrand, money2(t.grandTotal), true);
    const Money tds = e.tdsAmount();
    const bool showTds = tds.isPositive();
    setTotalRow(kTds, QStringLiteral("- ") + money2(tds), showTds);
    // With a grand total of 11,800 and TDS of 100, 11,700 is payable. Without TDS this row would
    // only repeat the grand total, so it is hidden together with the deduction.
    setTotalRow(kPayable, money2(t.grandTotal - tds), showTds);
    // The footer shows the grand total before TDS, not the payable sum.
    m_footerTotal->setText(money2(t.grandTotal));
    refreshSerialHints();
}
