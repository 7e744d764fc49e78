/*
 * Provides the entry form for a new recurring invoice on top of the shared document entry screen.
 * The controller owns the draft: field handlers write to it through editable(), and the sync and
 * validation code reads it back through draft(). The base is given the layout settings, form
 * content, line cards and save hooks through overrides, while this code adds the title, schedule,
 * dates and estimated total. Date changes go through setters that write the draft first and then
 * sync the fields, so the tiles show what the draft holds.
 */
#include "features/recurring/add_recurring_invoice_screen.h"

#include "core/platform/clock.h"
#include "core/utils/decimal_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/outline_card.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qint64 kEndDateAheadSecs = 31536000;  // 365 days

QColor accent() {
    return AppTheme::tone(AppTheme::Tone::Brand);
}

DocumentEntryKind entryKind() {
    // Designated initialisers must follow the order in which the struct declares its members, so a
    // new entry has to be put in its matching place to compile.
    return {.namePrefix = QStringLiteral("recurring"),
            .formName = QStringLiteral("recurringFormColumn"),
            .saveName = QStringLiteral("createButton"),
            .formSpacing = 10,
            .headingPx = 12,
            .loadingRule = DocumentFormState::Rule::BothLists,
            .inAppFrame = true,
            .formMargins = QMargins(16, 12, 16, 24),
            .rowPickerHint = QStringLiteral("Select product")};
}

// A field with its small caption above it and, when given, its error line
// under it.
QWidget* captioned(const QString& label, QWidget* editor, QLabel* error = nullptr) {
    // The box starts without a parent. Adding the editor and error label to its layout makes them
    // its children, and the box itself is owned once the caller adds it to a layout.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* caption = new QLabel(label);
    // Plain text keeps Qt from guessing the format and reading markup characters in a label as
    // rich text.
    caption->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(caption, 12);
    column->addWidget(caption);
    column->addWidget(editor);
    if (error)
        column->addWidget(error);
    return box;
}

// A bordered date box: calendar mark, grey label above the value.
QPushButton* scheduleDateTile(const QString& label, QLabel*& value, QToolButton** clear) {
    // The value label is handed back through the reference so that syncKindFields can fill it
    // later. A null clear argument builds the tile without a clear button.
    auto* tile = new QPushButton;
    tile->setMinimumHeight(54);
    AppTheme::setButtonVariant(tile, AppTheme::ButtonVariant::Field);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 6, 6, 6);
    auto* icon = new QLabel(tile);
    icon->setPixmap(glyphs::pixmap(Glyph::Clock, accent(), 18));
    // The icon and both labels lie on top of the button and would take the mouse events; letting
    // these through makes the whole tile clickable.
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
        // Unlike the labels, this button keeps its mouse events, so clearing the date does not
        // also click the tile and open the picker.
        row->addWidget(*clear);
    }
    return tile;
}

}  // namespace

AddRecurringInvoiceScreen::AddRecurringInvoiceScreen(CustomersProvider* customers,
                                                     ProductsProvider* products, QWidget* parent)
    : DocumentEntryScreen(entryKind(), parent) {
    setObjectName(QStringLiteral("AddRecurringInvoiceScreen"));
    DocumentEntryController::Deps deps;
    deps.customers = customers;
    deps.products = products;
    // The session values are filled in before the controller is created, because deps is moved
    // into it and is not used here afterwards.
    fillFromSession(deps);
    m_controller = new RecurringEntryController(std::move(deps), this);
    // Called from this constructor because virtual calls made while the base constructor runs
    // would not reach the overrides of this class. The controller has to exist first, as building
    // the form reads draft().
    build(m_controller);
}

AddRecurringInvoiceScreen::View AddRecurringInvoiceScreen::view() const {
    switch (bodyState()) {
        case BodyState::Loading:
            return View::Loading;
        case BodyState::Failed:
            return View::Error;
        case BodyState::Form:
            break;
    }
    // Form is returned after the switch, not inside it, so that every path returns a value.
    return View::Form;
}

QString AddRecurringInvoiceScreen::titleText() const {
    return QStringLiteral("New Recurring Invoice");
}

QString AddRecurringInvoiceScreen::dateLabel() const {
    return QStringLiteral("First Invoice Date");
}

QString AddRecurringInvoiceScreen::saveButtonText() const {
    return QStringLiteral("Create Recurring Invoice");
}

DocumentLineLook AddRecurringInvoiceScreen::lineLook() const {
    DocumentLineLook look;
    look.discount = true;
    look.productDropDown = true;
    // The rates come from the draft's own list, so the form does not offer a GST rate that the
    // list lacks.
    for (int rate : RecurringDraft::kGstRates) look.gstRates << rate;
    return look;
}

DocItemsSection::Columns AddRecurringInvoiceScreen::gridColumns() const {
    return {.showDescription = false,
            .showUnit = false,
            .showDiscount = true,
            .showGst = true,
            .priceLabel = QStringLiteral("Price"),
            .accent = accent()};
}

// ---------------------------------------------------------------- form

void AddRecurringInvoiceScreen::buildForm(QVBoxLayout* column) {
    QWidget* form = column->parentWidget();
    column->addWidget(heading(QStringLiteral("Template Details"), form));
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPlaceholderText(QStringLiteral("e.g. Monthly SaaS Subscription"));
    m_titleError = errorLine(QStringLiteral("Title is required"));
    // Stores the text as typed on every change; validateFields does the trimming for its test, so
    // a half-typed title keeps its trailing space.
    connect(m_title, &QLineEdit::textChanged, this,
            [this](const QString& text) { editable().title = text; });
    column->addWidget(captioned(QStringLiteral("Title / Name *"), m_title, m_titleError));

    QComboBox* customer = buildPartyDropDown(form, QStringLiteral("Select customer"));
    customer->setObjectName(QStringLiteral("customerBox"));
    // The width hint follows the 20-character minimum instead of the longest entry, so a long
    // customer name cannot stretch the form.
    customer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    customer->setMinimumContentsLength(20);
    m_customerError = errorLine(QStringLiteral("Please select a customer"));
    column->addWidget(captioned(QStringLiteral("Customer *"), customer, m_customerError));

    column->addWidget(heading(QStringLiteral("Schedule"), form));
    auto* scheduleRow = new QHBoxLayout;
    m_frequency = new QComboBox;
    m_frequency->setObjectName(QStringLiteral("frequencyBox"));
    // The visible label and the stored value differ: the label is for display, and the raw value
    // travels as item data, which the change handler writes to the draft.
    for (const QString& f : RecurringDraft::kFrequencies)
        m_frequency->addItem(RecurringDisplay::frequencyLabel(f), f);
    // The index is set before the signal is connected. Adding the first item already moves the
    // index from -1 to 0, and an earlier connection would overwrite the draft's frequency with the
    // first entry.
    m_frequency->setCurrentIndex(int(RecurringDraft::kFrequencies.indexOf(draft().frequency)));
    connect(m_frequency, &QComboBox::currentIndexChanged, this,
            [this](int i) { editable().frequency = m_frequency->itemData(i).toString(); });
    m_paymentMode = new QComboBox;
    m_paymentMode->setObjectName(QStringLiteral("paymentModeBox"));
    m_paymentMode->addItems(RecurringDraft::kPaymentModes);
    // As with the frequency, the draft's value is selected before connecting, so filling the box
    // does not count as a user change.
    m_paymentMode->setCurrentText(draft().paymentMode);
    connect(m_paymentMode, &QComboBox::currentTextChanged, this,
            [this](const QString& mode) { editable().paymentMode = mode; });
    scheduleRow->addWidget(captioned(QStringLiteral("Frequency"), m_frequency), 1);
    scheduleRow->addWidget(captioned(QStringLiteral("Payment Mode"), m_paymentMode), 1);
    column->addLayout(scheduleRow);

    auto* datesRow = new QHBoxLayout;
    // No clear button is requested for the first invoice date: nextDate is a plain date in the
    // draft, while endDate is optional.
    m_nextTile = scheduleDateTile(dateLabel(), m_nextText, nullptr);
    m_nextTile->setObjectName(QStringLiteral("nextDateTile"));
    m_endTile = scheduleDateTile(QStringLiteral("End Date (optional)"), m_endText, &m_endClear);
    m_endTile->setObjectName(QStringLiteral("endDateTile"));
    // Both tiles share one picker routine; true means the first invoice date and false the end
    // date.
    connect(m_nextTile, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_endTile, &QPushButton::clicked, this, [this] { pickDate(false); });
    connect(m_endClear, &QToolButton::clicked, this, [this] { setEndDate(std::nullopt); });
    datesRow->addWidget(m_nextTile, 1);
    datesRow->addWidget(m_endTile, 1);
    column->addLayout(datesRow);

    column->addWidget(buildGstTile(form));

    column->addWidget(heading(QStringLiteral("Items"), form));
    DocItemsSection* lines = buildGrid(form);
    lines->setObjectName(QStringLiteral("lineGrid"));
    column->addWidget(lines);

    column->addWidget(heading(QStringLiteral("Notes"), form));
    QPlainTextEdit* notes = buildNotes(form);
    notes->setObjectName(QStringLiteral("notesField"));
    notes->setPlaceholderText(QStringLiteral("Internal notes or billing terms"));
    // Room for three lines of text plus 16 pixels for the frame and margins: a line spacing of 18
    // gives 18 * 3 + 16 = 70.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(captioned(QStringLiteral("Notes (optional)"), notes));

    auto* totalBox = new QFrame;
    totalBox->setObjectName(QStringLiteral("totalPanel"));
    AppTheme::setTint(totalBox, AppTheme::Tone::Brand, AppTheme::TintShape::Plain);
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(14, 10, 14, 10);
    totalRow->addWidget(new QLabel(QStringLiteral("Estimated Total per Invoice")), 1);
    // Left empty here; refreshTotals writes the amount, so the label must exist before totals are
    // first refreshed.
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("estimatedTotal"));
    AppTheme::setTextTone(m_total, AppTheme::Tone::Brand);
    AppTheme::setFontSize(m_total, 18, QFont::Bold);
    totalRow->addWidget(m_total);
    column->addWidget(totalBox);
}

void AddRecurringInvoiceScreen::syncKindFields() {
    const RecurringDraft& d = draft();
    m_nextText->setText(RecurringDisplay::dateTileText(d.nextDate));
    if (d.endDate) {
        m_endText->setText(RecurringDisplay::dateTileText(*d.endDate));
        // Removes the muted look that the other branch sets; without it, a date picked after "Not
        // set" would stay grey.
        AppTheme::setTextRole(m_endText, AppTheme::TextRole::Plain);
    } else {
        m_endText->setText(QStringLiteral("Not set"));
        AppTheme::setTextTone(m_endText, AppTheme::Tone::Muted);
    }
    // The clear button is shown only while there is an end date to clear.
    m_endClear->setVisible(d.endDate.has_value());
}

void AddRecurringInvoiceScreen::refreshTotals(const InvoiceTotals& totals) {
    m_total->setText(money2(totals.grandTotal));
}

void AddRecurringInvoiceScreen::setNextDate(const QDate& date) {
    // The draft is written before syncFields, as the tile text is read back from it; the other
    // order would show the previous date.
    editable().nextDate = date;
    syncFields();
}

// An empty optional removes the end date, which is how the clear button uses this setter.
void AddRecurringInvoiceScreen::setEndDate(const std::optional<QDate>& date) {
    editable().endDate = date;
    syncFields();
}

void AddRecurringInvoiceScreen::pickDate(bool next) {
    // Read once, so the proposed end date and the earliest selectable day come from the same
    // moment even around midnight.
    const QDateTime now = Clock::now();
    // The first date starts from the draft's value. An unset end date is proposed 365 days ahead,
    // which across a leap day lands one calendar day short of a full year; it is not stored unless
    // the user picks it.
    const QDate initial =
        next ? draft().nextDate : draft().endDate.value_or(now.addSecs(kEndDateAheadSecs).date());
    // The callback may run after the screen is gone, so it holds a guarded pointer and does
    // nothing once that is null.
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
    // open() returns at once and the result arrives through the callback, so no code here waits to
    // delete the dialog; it deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// ---------------------------------------------------------------- lines

QWidget* AddRecurringInvoiceScreen::cardFor(int line) {
    // Comes before the editors are built, because those are then kept under this line's number and
    // found again through lineEditor.
    startLineSlots(line);
    auto* card = new OutlineCard(nullptr, 10);
    card->setObjectName(QStringLiteral("lineCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    auto* first = new QHBoxLayout;
    first->addWidget(
        captioned(QStringLiteral("Product *"), buildProductBox(line), buildProductError(line)), 1);
    // A lone line gets no remove button, so the cards cannot be used to empty the item list.
    if (draft().items.size() > 1) {
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeLine"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, removeAction(line));
        keepLineEditor(line, QStringLiteral("remove"), remove);
        first->addWidget(remove, 0, Qt::AlignBottom);
    }
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    // The qualification is required: this class has accessors with the same names, and they hide
    // the base functions that build the fields. Unqualified, priceField(line) would look up an
    // existing editor instead of creating one.
    QWidget* qty = DocumentEntryScreen::qtyField(line, false);
    QLineEdit* price = DocumentEntryScreen::priceField(line);
    QLineEdit* discount = DocumentEntryScreen::discountField(line);
    // The quantity editor comes back as a plain QWidget, so the cast can give null; the test in
    // the loop then skips the alignment for it.
    for (QLineEdit* field : {qobject_cast<QLineEdit*>(qty), price, discount})
        if (field)
            field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    second->addWidget(captioned(QStringLiteral("Qty"), qty), 1);
    second->addWidget(captioned(QStringLiteral("Price"), price), 1);
    second->addWidget(captioned(QStringLiteral("Disc%"), discount), 1);
    second->addWidget(captioned(QStringLiteral("GST%"), DocumentEntryScreen::gstBox(line)), 1);
    column->addLayout(second);

    auto* summary = new QLabel;
    summary->setObjectName(QStringLiteral("lineSummary"));
    summary->setAlignment(Qt::AlignRight);
    AppTheme::setTextTone(summary, AppTheme::Tone::Muted);
    // Starts hidden because a new line has no product or price to summarise; it is kept as
    // "cardTotals" so that it can be found later.
    summary->hide();
    keepLineEditor(line, QStringLiteral("cardTotals"), summary);
    column->addWidget(summary);
    return card;
}

// A line without a product, or with a zero or negative price, gives an empty text. The last figure
// is taken from line.total() and not multiplied here, so it follows whatever the line itself
// counts into its total.
QString AddRecurringInvoiceScreen::cardTotalsText(const DocumentLine& line) const {
    // Once a product is chosen and priced: quantity × price = total.
    if (!line.product || !line.price().isPositive())
        return {};
    return decimalText(line.qty()) + QStringLiteral(" × ") + money2(line.price()) +
           QStringLiteral(" = ") + money2(line.total());
}

// This and the accessors below look up a kept editor by line and slot name. They return null if
// the slot is empty or holds another widget type, so callers must test the result.
QComboBox* AddRecurringInvoiceScreen::productBox(int index) const {
    return qobject_cast<QComboBox*>(lineEditor(index, QStringLiteral("item")));
}
QLineEdit* AddRecurringInvoiceScreen::qtyField(int index) const {
    return qobject_cast<QLineEdit*>(lineEditor(index, QStringLiteral("qty")));
}
QLineEdit* AddRecurringInvoiceScreen::priceField(int index) const {
    return qobject_cast<QLineEdit*>(lineEditor(index, QStringLiteral("price")));
}
QLineEdit* AddRecurringInvoiceScreen::discountField(int index) const {
    return qobject_cast<QLineEdit*>(lineEditor(index, QStringLiteral("discount")));
}
QComboBox* AddRecurringInvoiceScreen::gstBox(int index) const {
    return qobject_cast<QComboBox*>(lineEditor(index, QStringLiteral("gst")));
}
QLabel* AddRecurringInvoiceScreen::productError(int index) const {
    return qobject_cast<QLabel*>(lineEditor(index, QStringLiteral("itemError")));
}

// ---------------------------------------------------------------- save

bool AddRecurringInvoiceScreen::validateFields() {
    const RecurringDraft& d = draft();
    // A title of spaces alone counts as missing. Each error label is set in both directions, so a
    // corrected field loses its message at the next check.
    const bool noTitle = d.title.trimmed().isEmpty();
    m_titleError->setVisible(noTitle);
    const bool noCustomer = !d.customer;
    m_customerError->setVisible(noCustomer);
    // Evaluated before the return, because inside the && chain a missing title would skip it and
    // leave the faulty lines unmarked. With no title, no customer and an empty line, all three
    // errors appear at once.
    const bool products = markLinesWithoutProduct();
    return !noTitle && !noCustomer && products;
}

DocumentSaveUi AddRecurringInvoiceScreen::saveUi() {
    // Starts from the base hooks and replaces only the field check, so the rest of the saving
    // behaviour stays shared.
    DocumentSaveUi ui = DocumentEntryScreen::saveUi();
    QPointer<AddRecurringInvoiceScreen> self(this);
    ui.validateFields = [self] {
        // Once the screen is destroyed the check reports false, which counts as failed validation
        // and does not touch the deleted widgets.
        return self && self->validateFields();
    };
    return ui;
}
