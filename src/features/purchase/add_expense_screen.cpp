/*
 * The entry form for one expense. The constructor builds the fields, starting from carried-over
 * values if there are any, and save() checks the amount and hands a draft to m_send. draft() is
 * the one snapshot of the fields, used both for sending and for telling whether anything was
 * changed. m_saving blocks a second save while one is running, and setSaving() keeps the buttons,
 * ring and shortcuts in step with it.
 */
#include "features/purchase/add_expense_screen.h"

#include "core/models/carry_over.h"
#include "core/models/expense_table.h"
#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2030, 1, 1);

}  // namespace

AddExpenseScreen::AddExpenseScreen(const QVariant& argument, Send send, QWidget* parent)
    : QWidget(parent), m_send(std::move(send)), m_date(Clock::today()) {
    setObjectName(QStringLiteral("AddExpenseScreen"));
    // The default sender writes the date as ISO text, such as 2024-03-05, not in the form the date
    // tile shows.
    if (!m_send)
        m_send = [](ExpenseDraft d) {
            return PurchaseRepository::instance().addExpense(
                d.amount, d.category, d.description, d.paymentMode, d.date.toString(Qt::ISODate));
        };
    QString category = expense_table::kCategories.first();
    std::optional<QString> mode;
    // Each carried value may be missing on its own: the category then falls back to the first in
    // the table, the mode to the first payment mode and the date to today.
    if (const auto carry = CarryOver::from(argument)) {
        category = carry->get<QString>(QStringLiteral("category")).value_or(category);
        mode = carry->get<QString>(QStringLiteral("payment_mode"));
        const QDate carried = QDate::fromString(
            carry->get<QString>(QStringLiteral("date")).value_or(QString()), Qt::ISODate);
        // A missing date is parsed from an empty text, which gives an invalid QDate, so today's
        // date stays.
        if (carried.isValid())
            m_date = carried;
    }

    const FormPageFrame frame = buildFormPageFrame(this, QStringLiteral("Add Expense"), 12);
    QVBoxLayout* outer = frame.outer;
    QScrollArea* scroll = frame.scroll;
    QWidget* host = frame.host;
    QVBoxLayout* column = frame.column;
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);

    m_amount = new QLineEdit(host);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->addAction(glyphs::icon(Glyph::Money, grey), QLineEdit::LeadingPosition);
    acceptDecimalOnly(m_amount, DecimalSign::PositiveOnly, 2);
    m_amountError = FormLabels::helpLabel(host, QStringLiteral("amountError"));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Amount (₹) *"), m_amount, host, m_amountError));

    m_category = new QComboBox(host);
    m_category->setObjectName(QStringLiteral("categoryBox"));
    // A combo that can't be edited only accepts a current text that is among its items, so the
    // starting value is given to optionsWith() too.
    m_category->addItems(optionsWith(expense_table::kCategories, category));
    m_category->setCurrentText(category);
    column->addLayout(FormLabels::labelled(QStringLiteral("Category"), m_category, host));

    m_mode = new QComboBox(host);
    m_mode->setObjectName(QStringLiteral("modeBox"));
    m_mode->addItems(optionsWith(paymentModes, mode));
    m_mode->setCurrentText(mode.value_or(paymentModes.first()));
    column->addLayout(FormLabels::labelled(QStringLiteral("Payment Mode"), m_mode, host));

    m_description = new QPlainTextEdit(host);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 24);
    column->addLayout(FormLabels::labelled(QStringLiteral("Description"), m_description, host));

    // The tile asks for m_date through the first callback; a picked day goes through setDate(),
    // which changes the value and the text together.
    m_dateBox = datePickerTile(
        host, [this] { return m_date; }, kFirstDay, kLastDay,
        [this](QDate picked) { setDate(picked); });
    column->addWidget(m_dateBox);
    column->addSpacing(6);

    const EntrySaveRow saveRow = entrySaveRow(
        host, [this] { save(false); }, [this] { save(true); }, 20);
    m_saveAndNew = saveRow.saveAndNew;
    m_save = saveRow.save;
    m_ring = saveRow.ring;
    AppTheme::setButtonTone(m_save, AppTheme::Tone::Danger);
    column->addLayout(saveRow.layout);
    column->addStretch(1);
    // Starts with no actions; setSaving(false) further down supplies them.
    m_shortcuts = new SaveShortcuts(scroll, {}, {}, this);
    outer->addWidget(m_shortcuts, 1);
    // An error goes away as soon as the field is no longer blank. The amount itself isn't checked
    // again until the next save.
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        if (m_amountError->isVisible() && !m_amount->text().trimmed().isEmpty()) {
            m_amountError->hide();
            AppTheme::setInputError(m_amount, false);
        }
    });
    FormKeys::chain({m_amount, m_category, m_mode, m_description, m_dateBox},
                    [this] { save(false); });
    // Writes the starting date on the tile. This and setSaving() use the tile, buttons, ring and
    // shortcuts, so they come after all of those are made.
    setDate(m_date);
    setSaving(false);
    m_amount->setFocus();
    // Leaving with anything changed from how the form opened asks first.
    LeaveGuard::install(this, [this, opened = draft()] { return draft() != opened; });
}

// Texts are taken untrimmed, so even a space added to the description counts as a change when
// leaving.
ExpenseDraft AddExpenseScreen::draft() const {
    return ExpenseDraft{m_amount->text(), m_category->currentText(), m_description->toPlainText(),
                        m_mode->currentText(), m_date};
}

// Keeps the stored date and the tile's text together. Day and month have no leading zeros: 5 March
// 2024 reads 5/3/2024.
void AddExpenseScreen::setDate(QDate date) {
    m_date = date;
    m_dateBox->setText(QStringLiteral("Date: ") + date.toString(QStringLiteral("d/M/yyyy")));
}

void AddExpenseScreen::setSaving(bool saving) {
    m_saving = saving;
    ui::showSaving(m_save, m_ring, saving, buttonText(QStringLiteral("Save Expense")));
    m_saveAndNew->setEnabled(!saving);
    // The shortcuts are separate from the buttons, so disabling a button would not stop its keys.
    // While saving, their actions are emptied as well.
    m_saveAndNew->setOnPressed(saving ? std::function<void()>() : [this] { save(true); });
    if (saving)
        m_shortcuts->setActions({}, {});
    else
        m_shortcuts->setActions([this] { save(false); }, [this] { save(true); });
}

QCoro::Task<> AddExpenseScreen::save(bool andNew) {
    if (m_saving)
        co_return;
    // The amount is checked here, so nothing that is not a sum leaves.
    const ExpenseDraft d = draft();
    QString problem;
    // An empty field is "Required"; anything else must read as a number above 0 once trimmed.
    // "12.50" passes, while "0" gets "Enter a valid amount".
    if (d.amount.isEmpty())
        problem = QStringLiteral("Required");
    else if (const std::optional<Money> amount = readTypedNumber(d.amount.trimmed());
             !amount || !amount->isPositive())
        problem = QStringLiteral("Enter a valid amount");
    // Runs for a good amount too: the empty problem text then clears an error left by an earlier
    // try.
    m_amountError->setText(problem);
    m_amountError->setVisible(!problem.isEmpty());
    AppTheme::setTextTone(m_amountError, AppTheme::Tone::Danger);
    AppTheme::setInputError(m_amount, !problem.isEmpty());
    if (!problem.isEmpty()) {
        m_amount->setFocus();
        co_return;
    }
    QPointer<AddExpenseScreen> self(this);
    // Set before the first await, so a second press during the request finds m_saving true and
    // returns.
    setSaving(true);
    std::optional<SavedAndNew> next;
    // For a plain save, next stays empty. The keys must match those the constructor reads, and
    // amount and description are left out so that the new form starts without them.
    if (andNew) {
        CarryOver carry;
        carry.values.insert(QStringLiteral("category"), d.category);
        carry.values.insert(QStringLiteral("payment_mode"), d.paymentMode);
        carry.values.insert(QStringLiteral("date"), d.date.toString(Qt::ISODate));
        next = SavedAndNew{QStringLiteral("Expense"), carry};
    }
    // The draft is captured by value, so typing during the request doesn't change what is sent.
    QCoro::Task<bool> finishing = finishEntrySave(
        this, [this, d] { return m_send(d); }, next);
    // The form may be gone once this finishes. If it is still there, for instance after a refusal,
    // saving is made possible again.
    co_await std::move(finishing);
    if (self)
        setSaving(false);
}
