/*
 * Builds the window-modal dialogs that let a user pick a party, a product, a day or a span of
 * days, plus a button tile and a drop-down filler for forms. The two list sheets keep their full
 * data in a member and rebuild the visible rows from it on a search edit or new data; each row
 * carries its index into that data, so a pick survives filtering. The day dialog keeps a text
 * field and a calendar in step, and the field decides what is picked. In each dialog the result is
 * taken first, then the dialog is accepted, and the caller's callback runs last.
 */
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/dialog_keys.h"

#include "core/models/invoice_entry_display.h"
#include "core/platform/clock.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The item data slot that holds a row's index into the dialog's own list. A search hides entries,
// so the visible row number alone does not say which entry was picked.
constexpr int kRowRole = Qt::UserRole + 1;

// Sizes a sheet from the window it opens over, within limits: over a 900 by 1000 window it is 560
// wide (860 capped) and 700 high, over a 380 by 400 one it is 360 by 320, the lower bounds.
// Without a parent no size is set. The sheet deletes itself once closed, so nobody may hold on to
// it after that.
void frameSheet(QDialog* dialog, const QString& title) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    if (QWidget* top = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr)
        dialog->resize(std::min(560, std::max(360, top->width() - 40)),
                       std::max(320, int(top->height() * 0.7)));
}

QLineEdit* makeSearchField(QWidget* parent, const QString& hint) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("pickerSearch"));
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    return field;
}

QListWidget* pickerList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("pickerList"));
    list->setUniformItemSizes(true);
    list->setSpacing(2);
    return list;
}

// Refills `list` and keeps the highlighted row where it still shows, so a
// list arriving in the background does not move the user's place.
void refillKeepingPlace(QListWidget* list, const std::function<void()>& refill) {
    // The text is copied because the refill deletes the items. It is also the only key to find the
    // row again: a row whose text changed is not found, and the highlight stays where the refill
    // put it. Of two rows with equal text the first gets it.
    const QString current = list->currentItem() ? list->currentItem()->text() : QString();
    refill();
    if (current.isEmpty())
        return;
    const QList<QListWidgetItem*> same = list->findItems(current, Qt::MatchExactly);
    if (!same.isEmpty())
        list->setCurrentItem(same.first());
}

// True when one of the texts contains the query, whatever the case: "ash" finds "Prakash". An
// empty query keeps every row. Blanks around the query would count, so the callers trim it first.
bool matches(const QString& query, const QStringList& texts) {
    if (query.isEmpty())
        return true;
    for (const QString& t : texts)
        if (t.contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

// Wires the search field to the list and fills it once. The fill reads both the search field and
// the list, so it comes after both are made.
CustomerPickerDialog::CustomerPickerDialog(QList<Customer> customers,
                                           std::function<void(Customer)> onPicked,
                                           std::function<void()> onAddNew, QWidget* parent,
                                           PartyPickerTexts texts)
    : QDialog(parent ? parent->window() : nullptr),
      m_customers(std::move(customers)),
      m_texts(std::move(texts)),
      m_onPicked(std::move(onPicked)),
      m_onAddNew(std::move(onAddNew)) {
    setObjectName(QStringLiteral("customerPicker"));
    frameSheet(this, m_texts.title);
    auto* v = new QVBoxLayout(this);
    QLabel* title = ui::plainLabel(m_texts.title, this);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::DialogTitle);
    v->addWidget(title);
    m_search = makeSearchField(this, m_texts.searchHint);
    v->addWidget(m_search);
    m_list = pickerList(this);
    v->addWidget(m_list, 1);
    connect(m_search, &QLineEdit::textChanged, this, &CustomerPickerDialog::refill);
    // Enter in the search field takes row 1, the first match, because row 0 is the entry for
    // adding a party. When nothing matches only row 0 is left and Enter does nothing, so a
    // mistyped name does not start a new party.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_list->count() > 1)
            choose(1);
    });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    refill();
    DialogKeys::install(this, nullptr, DialogKeys::Escape::Cancels);
}

// Rebuilds the rows from the stored customers and the typed text. The add entry goes in before the
// loop and is not filtered, so it stays at row 0 and the list is never empty.
void CustomerPickerDialog::refill() {
    m_list->clear();
    auto* add =
        new QListWidgetItem(glyphs::icon(Glyph::AddPerson, AppTheme::tone(AppTheme::Tone::Brand)),
                            m_texts.addNew, m_list);
    add->setForeground(AppTheme::tone(AppTheme::Tone::Brand));
    // No customer has index -1, which is how the pick tells this entry from the others.
    add->setData(kRowRole, -1);
    const QString q = m_search->text().trimmed();
    for (int i = 0; i < m_customers.size(); ++i) {
        const Customer& c = m_customers[i];
        if (!matches(q, {c.name, c.phone, c.gstin}))
            continue;
        // The second line is the phone, or the GSTIN when there is no phone; with neither, the row
        // has one line.
        const QString second = c.phone.isEmpty() ? c.gstin : c.phone;
        const QString initial = c.name.isEmpty() ? m_texts.initial : c.name.left(1).toUpper();
        // A customer "ravi" with phone 555 reads "R   ravi" with 555 indented below. Passing the
        // three texts in one call fills the places in a single pass, so a name that itself
        // contains "%3" is shown as it is.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1   %2%3")
                .arg(initial, c.name,
                     second.isEmpty() ? QString() : QStringLiteral("\n      ") + second),
            m_list);
        item->setData(kRowRole, i);
    }
    // Highlights the first match, or the add entry when no customer matches.
    m_list->setCurrentRow(m_list->count() > 1 ? 1 : 0);
}

void CustomerPickerDialog::setCustomers(QList<Customer> customers) {
    // The indexes on the old rows belong to the old list, so the refill has to follow at once.
    m_customers = std::move(customers);
    refillKeepingPlace(m_list, [this] { refill(); });
}

// Works on visible rows and turns one into a customer through the index stored on it. A row that
// does not exist is ignored.
void CustomerPickerDialog::choose(int row) {
    QListWidgetItem* item = m_list->item(row);
    if (!item)
        return;
    const int index = item->data(kRowRole).toInt();
    // The callbacks and the customer are copied out before the sheet is accepted, since accepting
    // it also schedules its deletion. Nothing after that point reads a member.
    auto onPicked = m_onPicked;
    auto onAddNew = m_onAddNew;
    const std::optional<Customer> picked =
        index >= 0 ? std::optional<Customer>(m_customers[index]) : std::nullopt;
    accept();
    if (picked) {
        if (onPicked)
            onPicked(*picked);
    } else if (onAddNew) {
        onAddNew();
    }
}

// The scan and new-product buttons close the sheet without picking a product and hand over to
// their own callbacks. The list and the label for an empty store take the same space, and the
// refill shows one of them at a time.
ProductPickerDialog::ProductPickerDialog(QList<Product> products,
                                         std::function<void(Product)> onPicked,
                                         std::function<void()> onScan,
                                         std::function<void()> onAddNew, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr),
      m_products(std::move(products)),
      m_onPicked(std::move(onPicked)) {
    setObjectName(QStringLiteral("productPicker"));
    frameSheet(this, QStringLiteral("Select Product"));
    auto* v = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    QLabel* title = ui::plainLabel(QStringLiteral("Select Product"), this);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::DialogTitle);
    head->addWidget(title, 1);
    m_scan = new QPushButton(glyphs::icon(Glyph::Barcode, AppTheme::tone(AppTheme::Tone::Brand)),
                             QString(), this);
    m_scan->setObjectName(QStringLiteral("scanBarcode"));
    m_scan->setToolTip(QStringLiteral("Scan barcode"));
    m_scan->setAccessibleName(QStringLiteral("Scan barcode"));
    AppTheme::setButtonVariant(m_scan, AppTheme::ButtonVariant::Text);
    head->addWidget(m_scan);
    m_new = new QPushButton(glyphs::icon(Glyph::Plus, AppTheme::tone(AppTheme::Tone::Brand)),
                            QStringLiteral("New Product"), this);
    m_new->setObjectName(QStringLiteral("newProduct"));
    AppTheme::setButtonVariant(m_new, AppTheme::ButtonVariant::Text);
    head->addWidget(m_new);
    v->addLayout(head);
    // Enter in the search field picks a product, never one of these.
    m_scan->setAutoDefault(false);
    m_new->setAutoDefault(false);
    m_search = makeSearchField(this, QStringLiteral("Search products..."));
    v->addWidget(m_search);
    m_list = pickerList(this);
    v->addWidget(m_list, 1);
    m_empty = ui::plainLabel(QStringLiteral("No products yet. Add one first."), this);
    m_empty->setAlignment(Qt::AlignCenter);
    v->addWidget(m_empty, 1);
    connect(m_scan, &QPushButton::clicked, this, [this, onScan] {
        accept();
        if (onScan)
            onScan();
    });
    connect(m_new, &QPushButton::clicked, this, [this, onAddNew] {
        accept();
        if (onAddNew)
            onAddNew();
    });
    connect(m_search, &QLineEdit::textChanged, this, &ProductPickerDialog::refill);
    // Enter takes the highlighted product. With no highlight the current row is -1, which is
    // raised to 0, the first match.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_list->count() > 0)
            choose(std::max(0, m_list->currentRow()));
    });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    refill();
    DialogKeys::install(this, nullptr, DialogKeys::Escape::Cancels);
}

// The row text includes the price, so a product whose price changed meanwhile loses the highlight,
// which then goes to the first row.
void ProductPickerDialog::setProducts(QList<Product> products) {
    m_products = std::move(products);
    refillKeepingPlace(m_list, [this] { refill(); });
}

void ProductPickerDialog::refill() {
    m_list->clear();
    // Asks whether there are products at all, not whether some match: a search without a match
    // shows an empty list, not the advice to add a product.
    const bool none = m_products.isEmpty();
    m_empty->setVisible(none);
    m_list->setVisible(!none);
    const QString q = m_search->text().trimmed();
    const QColor red = QColor::fromRgba(AppTheme::kError);
    for (int i = 0; i < m_products.size(); ++i) {
        const Product& p = m_products[i];
        if (!matches(q, {p.name, p.barcode}))
            continue;
        // Out of stock warns a sale only: a purchase adds to the stock.
        const bool out = !m_purchasePrices && !(p.stock > 0);
        const QString initial = p.name.isEmpty() ? QStringLiteral("P") : p.name.left(1).toUpper();
        QString text = QStringLiteral("%1   %2  —  %3%4\n      %5")
                           .arg(initial, p.name,
                                CurrencyUtils::format(
                                    (m_purchasePrices ? p.purchasePrice : p.salePrice).toDouble()),
                                out ? QStringLiteral("  OUT OF STOCK") : QString(),
                                m_purchasePrices ? invoice_display::purchasePickerSubtitle(p)
                                                 : invoice_display::productPickerSubtitle(p));
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(kRowRole, i);
        if (out)
            item->setForeground(red);
    }
    // Highlights the first match so that Enter has a product to pick.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

// Also switches the second line to its purchase form and drops the out-of-stock mark. Rows already
// built are made again, with the highlight back on the first; there is no way back to sale prices.
void ProductPickerDialog::showPurchasePrices() {
    m_purchasePrices = true;
    refill();
}

void ProductPickerDialog::choose(int row) {
    QListWidgetItem* item = m_list->item(row);
    if (!item)
        return;
    // Copied by value before the sheet closes, so the callback does not depend on the dialog's
    // list.
    const Product picked = m_products[item->data(kRowRole).toInt()];
    auto onPicked = m_onPicked;
    accept();
    if (onPicked)
        onPicked(picked);
}

// Edits pass both ways between field and calendar: a typed day moves the calendar with its signals
// blocked, and a day chosen on the calendar rewrites the field. `first` must not be after `last`,
// or clamping has no defined result.
DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last,
                                   std::function<void(QDate)> onPicked, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr) {
    setObjectName(QStringLiteral("datePicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    auto* v = new QVBoxLayout(this);
    // The day can be typed as well as picked; the field leads, so a keyboard
    // user types over it and presses Enter. What is wrong with a typed day is
    // said under the field, which keeps its whole width.
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("dateText"));
    m_field->setPlaceholderText(QStringLiteral("dd-mm-yyyy"));
    m_field->setMaxLength(16);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("dateError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppTheme::tone(AppTheme::Tone::Danger).name()));
    m_error->setWordWrap(true);
    m_error->hide();
    v->addWidget(m_field);
    v->addWidget(m_error);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    v->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("dateOk"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    v->addLayout(buttons);

    // Setting the text from code does not emit textEdited, so writing the day here does not come
    // back as if the user had typed it.
    const auto showDay = [this](QDate day) {
        m_field->setText(showDate(day));
        m_error->hide();
    };
    showDay(m_calendar->selectedDate());
    // A typed day moves the calendar; text that is no day leaves it where it
    // was and says so once it is complete.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::optional<QDate> day = typedDay();
        if (day) {
            // Without the blocker the calendar would report the new selection and the field would
            // be rewritten under the user's cursor in the middle of typing.
            const QSignalBlocker quiet(m_calendar);
            m_calendar->setSelectedDate(*day);
        } else if (const std::optional<QDate> outside = parseTypedDate(text)) {
            // A day outside the range shows the nearest one that may be
            // picked, not wherever the typing passed through on its way.
            const QSignalBlocker quiet(m_calendar);
            // With a range ending 31-03-2024, typing 05-04-2024 puts the calendar on 31-03-2024.
            // The field keeps the typed text, so this day is shown but not picked.
            m_calendar->setSelectedDate(
                std::clamp(*outside, m_calendar->minimumDate(), m_calendar->maximumDate()));
        }
        // Unfinished text stays without a message: "45-13" is silent, while "45-13-2024" has the
        // full shape and names no day, so it is reported.
        showInvalid(!day && parseShape(text));
    });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this, showDay] { showDay(m_calendar->selectedDate()); });

    // The two connections below each hold their own copy of the lambda. The shared flag is common
    // to both, so the callback runs at most once even if OK and the calendar both fire before the
    // dialog is gone.
    auto done = std::make_shared<bool>(false);
    const auto pick = [this, onPicked, done] {
        if (*done)
            return;
        // Reads the field, not the calendar, which may be showing the nearest allowed day instead
        // of the typed one.
        const std::optional<QDate> date = typedDay();
        if (!date) {
            // Refused where it was typed: nothing is picked.
            showInvalid(true);
            m_field->setFocus(Qt::OtherFocusReason);
            m_field->selectAll();
            return;
        }
        *done = true;
        accept();
        if (onPicked)
            onPicked(*date);
    };
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, pick);
    connect(m_calendar, &QCalendarWidget::activated, this, pick);
    // The whole text is selected, so the first key typed replaces the day shown.
    m_field->selectAll();
    DialogKeys::install(this, ok, DialogKeys::Escape::Cancels);
}

// Looks at the form only, not at whether the day exists: "1/2/24" and "1-2/2024" pass, "1/2/202"
// does not, as a three-digit year is still being typed.
bool DatePickerDialog::parseShape(const QString& text) {
    // Complete enough to judge: day, month and a year of two or four digits.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*[0-9]{1,2}[/.-][0-9]{1,2}[/.-]([0-9]{2}|[0-9]{4})\s*$)"));
    return shape.match(text).hasMatch();
}

// The range is read back from the calendar, the one place that keeps it. Both ends count as
// allowed.
std::optional<QDate> DatePickerDialog::typedDay() const {
    const std::optional<QDate> day = parseTypedDate(m_field->text());
    if (!day || *day < m_calendar->minimumDate() || *day > m_calendar->maximumDate())
        return std::nullopt;
    return day;
}

void DatePickerDialog::showInvalid(bool invalid) {
    if (invalid) {
        // Callers pass true only after the range check has refused the text, so a day that still
        // parses here must lie outside the range, and anything else is no day.
        const std::optional<QDate> day = parseTypedDate(m_field->text());
        // Out of range says which range: the user need not guess the end.
        m_error->setText(
            day ? QStringLiteral("Out of range (%1 – %2)")
                      .arg(showDate(m_calendar->minimumDate()), showDate(m_calendar->maximumDate()))
                : QStringLiteral("Invalid date"));
    }
    m_error->setVisible(invalid);
}

InvoiceDateRangeDialog::InvoiceDateRangeDialog(std::optional<std::pair<QDate, QDate>> current,
                                               QDate first, QDate last,
                                               std::function<void(QDate, QDate)> onPicked,
                                               QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr) {
    setObjectName(QStringLiteral("dateRangePicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Filter by date range"));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // The start for both calendars when no range is set yet, pulled into the allowed span.
    const QDate today = std::clamp(Clock::today(), first, last);
    // Each entry carries the address of a member, so one loop body creates both calendars alike
    // and stores them in their fields.
    for (auto [slot, label, date] :
         {std::tuple{&m_start, QStringLiteral("From"), current ? current->first : today},
          std::tuple{&m_end, QStringLiteral("To"), current ? current->second : today}}) {
        auto* col = new QVBoxLayout;
        col->addWidget(ui::plainLabel(label, this));
        *slot = new QCalendarWidget(this);
        (*slot)->setDateRange(first, last);
        (*slot)->setSelectedDate(std::clamp(date, first, last));
        col->addWidget(*slot);
        row->addLayout(col);
    }
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    auto* ok = new QPushButton(QStringLiteral("Apply"), this);
    ok->setObjectName(QStringLiteral("rangeOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this, onPicked] {
        QDate a = m_start->selectedDate();
        QDate b = m_end->selectedDate();
        // The calendars do not restrict each other. A start of 20 March and an end of 5 March is
        // passed on as 5 to 20 March; the same day twice is a range of one day.
        if (b < a)
            std::swap(a, b);
        accept();
        if (onPicked)
            onPicked(a, b);
    });
    DialogKeys::install(this, ok, DialogKeys::Escape::Cancels);
}

// The day is asked for at each click, so the dialog opens on the value the form has then, not the
// one it had when the tile was made.
QPushButton* datePickerTile(QWidget* parent, std::function<QDate()> current, QDate first,
                            QDate last, std::function<void(QDate)> onPicked) {
    auto* tile = new QPushButton(parent);
    tile->setObjectName(QStringLiteral("dateBox"));
    tile->setIcon(glyphs::icon(Glyph::Calendar, AppTheme::tone(AppTheme::Tone::Muted), 18));
    AppTheme::setButtonVariant(tile, AppTheme::ButtonVariant::Outlined);
    AppTheme::setButtonLook(tile, AppTheme::ButtonLook::Tile);
    QObject::connect(tile, &QPushButton::clicked, tile, [tile, current, first, last, onPicked] {
        // The dialog belongs to the window, not to the tile, and opening it returns at once. The
        // tile can therefore be destroyed before a day is picked, and the guarded pointer turns to
        // null when that happens.
        QPointer<QPushButton> alive(tile);
        auto* picker = new DatePickerDialog(
            current(), first, last,
            [alive, onPicked](QDate picked) {
                if (alive)
                    onPicked(picked);
            },
            tile->window());
        picker->open();
    });
    return tile;
}

// Each box needs its own `shown` list, changed nowhere else: the comparison with it decides
// whether the box is refilled, so a list out of step would leave old entries in place.
void showParties(QComboBox* box, QList<Customer>& shown, const QList<Customer>& rows,
                 std::optional<int> chosenId) {
    const QSignalBlocker quiet(box);
    if (rows != shown) {
        shown = rows;
        box->clear();
        for (const Customer& c : rows) box->addItem(c.name, c.id);
    }
    // Runs even when the rows are unchanged. A combo box selects its first entry by itself when
    // filled from empty, and this line replaces that. An id that is not listed gives -1, which
    // means no selection.
    box->setCurrentIndex(chosenId ? box->findData(*chosenId) : -1);
}
