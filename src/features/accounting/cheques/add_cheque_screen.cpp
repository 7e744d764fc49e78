/*
 * Builds the entry form of a new cheque, checks what was typed and sends it to the repository.
 * form() gathers the fields into a ChequeForm, and the error texts, save() and the question on
 * leaving all work from that one reading. The party is held twice, as the text in its field and as
 * the id in m_partyId, which is set by picking a suggestion and dropped by typing. save() checks,
 * sends, emits saved() and then has the navigator remove the form with true as its result.
 */
#include "features/accounting/cheques/add_cheque_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/cheques_repository.h"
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
#include "ui_base/widgets/party_suggestions.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kDateYearsAhead = 5;  // the pickers' last year, as the sales form's

// Serves both to show and to clear: an empty `error` hides the label and takes the error look off
// the field.
void showError(QLabel* label, QWidget* field, const QString& error) {
    label->setText(error);
    label->setVisible(!error.isEmpty());
    AppTheme::setTextTone(label, AppTheme::Tone::Danger);
    AppTheme::setInputError(field, !error.isEmpty());
}

}  // namespace

// The cheque date starts as today. The calls at the end of the constructor read the widgets made
// above them, so they must stay last.
AddChequeScreen::AddChequeScreen(ChequeRegister kind, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_date(Clock::today()) {
    setObjectName(QStringLiteral("AddChequeScreen"));
    const bool received = kind == ChequeRegister::Received;
    const AppTheme::Tone accent = ui::toneOf(cheques::accent(kind));
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);

    const FormPageFrame frame = buildFormPageFrame(this, cheques::addLabel(kind), 10);
    QVBoxLayout* outer = frame.outer;
    QScrollArea* scroll = frame.scroll;
    QWidget* host = frame.host;
    QVBoxLayout* column = frame.column;
    m_title = frame.title;

    const auto field = [&](const char* name, Glyph glyph, const QColor& colour) {
        auto* f = new QLineEdit(host);
        f->setObjectName(QLatin1String(name));
        f->addAction(glyphs::icon(glyph, colour, 18), QLineEdit::LeadingPosition);
        return f;
    };
    m_amount = field("amountField", Glyph::Money, AppTheme::tone(accent));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    acceptDecimalOnly(m_amount, DecimalSign::PositiveOnly, 2);
    m_amountError = FormLabels::helpLabel(host, QStringLiteral("amountError"));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Amount (₹) *"), m_amount, host, m_amountError));

    m_party = field("partyField", Glyph::Person, grey);
    m_party->setPlaceholderText(QStringLiteral("Type 2 or more letters to search"));
    m_searching = new SpinnerRing(16, 2, AppTheme::tone(AppTheme::Tone::Brand), m_party);
    m_searching->setObjectName(QStringLiteral("partySearching"));
    // A layout set on the line edit itself keeps the spinner at the field's right end when the
    // field changes width.
    auto* partyRow = new QHBoxLayout(m_party);
    partyRow->setContentsMargins(0, 0, 8, 0);
    partyRow->addStretch(1);
    partyRow->addWidget(m_searching, 0, Qt::AlignVCenter);
    m_searching->setSpinning(false);
    m_partyError = FormLabels::helpLabel(host, QStringLiteral("partyError"));
    // This layout is kept in a variable so the suggestion list can be added right under the party
    // field.
    QVBoxLayout* partyBox = FormLabels::labelled(
        received ? QStringLiteral("From (Customer) *") : QStringLiteral("To (Vendor) *"), m_party,
        host, m_partyError);
    // The search captures the register's kind by value, so it needs nothing from the screen while
    // it runs.
    m_results = new PartySuggestions(
        m_party,
        [kind = m_kind](QString text) {
            return ChequesRepository::instance().searchParties(kind, text);
        },
        host);
    m_results->setObjectName(QStringLiteral("partySuggestions"));
    partyBox->addWidget(m_results);
    column->addLayout(partyBox);
    // textEdited comes from the user's typing only, not from setText(). If a party is picked and
    // one more letter is typed, its id is gone and the cheque is sent with the name alone.
    connect(m_party, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Any typing forgets a party chosen before.
        m_partyId.reset();
        // An error already shown goes away as soon as the text is more than blanks; a new one is
        // not raised while typing.
        if (!m_partyError->isHidden() && !text.trimmed().isEmpty())
            showError(m_partyError, m_party, QString());
        m_results->search(text);
    });
    connect(m_results, &PartySuggestions::changed, this, &AddChequeScreen::refreshSearching);
    connect(m_results, &PartySuggestions::picked, this, [this](const PaymentParty& party) {
        m_partyId = party.id;  // while the text stays as filled
        // The id is set before this, since form() reads it for the check.
        if (!m_partyError->isHidden())
            showError(m_partyError, m_party, form().partyError());
    });

    m_chequeNo = field("chequeNoField", Glyph::Hash, grey);
    m_chequeNoError = FormLabels::helpLabel(host, QStringLiteral("chequeNoError"));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Cheque Number *"), m_chequeNo, host, m_chequeNoError));
    m_bank = field("bankNameField", Glyph::Bank, grey);
    column->addLayout(FormLabels::labelled(QStringLiteral("Bank Name"), m_bank, host));
    m_branch = field("branchField", Glyph::Storefront, grey);
    column->addLayout(FormLabels::labelled(QStringLiteral("Branch"), m_branch, host));

    m_dateTile = new QPushButton(host);
    m_dateTile->setObjectName(QStringLiteral("chequeDateTile"));
    m_dateTile->setMinimumHeight(44);
    AppTheme::setButtonLook(m_dateTile, AppTheme::ButtonLook::Tile);
    m_dateTile->setIcon(glyphs::icon(Glyph::Calendar, AppTheme::tone(AppTheme::Tone::Brand), 18));
    connect(m_dateTile, &QPushButton::clicked, this, [this] { pickDate(); });
    column->addWidget(m_dateTile);

    m_notes = new QPlainTextEdit(host);
    m_notes->setObjectName(QStringLiteral("notesField"));
    // Tab leaves the notes for the next field instead of writing a tab character.
    m_notes->setTabChangesFocus(true);
    // The height follows the font: a line spacing of 16 px gives 16 * 2 + 36 = 68 px.
    const int line = m_notes->fontMetrics().lineSpacing();
    m_notes->setFixedHeight(line * 2 + 36);
    column->addLayout(FormLabels::labelled(QStringLiteral("Notes"), m_notes, host));
    column->addSpacing(6);

    m_save = new QPushButton(host);
    m_save->setObjectName(QStringLiteral("saveChequeButton"));
    m_save->setMinimumHeight(48);
    AppTheme::setButtonVariant(m_save, AppTheme::ButtonVariant::Filled);
    AppTheme::setButtonTone(m_save, accent);
    m_ring = ui::ringInButton(m_save, 20);
    column->addWidget(m_save);
    column->addStretch(1);
    // Ctrl+S saves from any field, as the button does (once: not while a save runs).
    auto* keys = new SaveShortcuts(scroll, [this] {
        if (!m_saving)
            save();
    });
    outer->addWidget(keys, 1);
    // The task is not kept, as save() catches the failures of sending itself.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    // The amount is checked while typing only once its error is showing, so a half-typed value is
    // not marked before the first try to save. After that, the error text follows each edit.
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        if (!m_amountError->isHidden())
            showError(m_amountError, m_amount, form().amountError());
    });
    connect(m_chequeNo, &QLineEdit::textEdited, this, [this] {
        if (!m_chequeNoError->isHidden())
            showError(m_chequeNoError, m_chequeNo, form().chequeNoError());
    });
    // The tests on isHidden() above rely on the labels starting out hidden.
    for (QLabel* error : {m_amountError, m_partyError, m_chequeNoError}) error->hide();
    // Enter moves down the fields; from the branch it saves (the date keeps
    // its tile, the notes their new lines).
    FormKeys::chain({m_amount, m_party, m_chequeNo, m_bank, m_branch}, [this] { save(); });
    setChequeDate(m_date);
    // Also gives the button its first text.
    setSaving(false);
    refreshSearching();
    m_amount->setFocus();
    // The body is read once here, after the date is set, as the state to compare with. Text typed
    // and then removed again gives the same body, so it does not count as a change.
    LeaveGuard::install(this, [this, opened = form().body()] { return form().body() != opened; });
}

// Takes the texts as they stand, without trimming. partyId is empty when the name was typed and
// not picked.
ChequeForm AddChequeScreen::form() const {
    ChequeForm f;
    f.kind = m_kind;
    f.amount = m_amount->text();
    f.party = m_party->text();
    f.partyId = m_partyId;
    f.chequeNo = m_chequeNo->text();
    f.bankName = m_bank->text();
    f.branch = m_branch->text();
    f.chequeDate = m_date;
    f.notes = m_notes->toPlainText();
    return f;
}

// Searches may overlap, so the spinner stays until the count of running ones is back to zero.
void AddChequeScreen::refreshSearching() {
    const bool searching = m_results->searchesRunning() > 0;
    m_searching->setVisible(searching);
    m_searching->setSpinning(searching);
}

int AddChequeScreen::searchesRunning() const {
    return m_results->searchesRunning();
}

const QList<PaymentParty>& AddChequeScreen::suggestions() const {
    return m_results->parties();
}

QListWidget* AddChequeScreen::suggestionList() const {
    return m_results;
}

void AddChequeScreen::pickParty(int row) {
    m_results->pick(row);
}

// An invalid date keeps the one held before. The tile is written either way, which is how the
// constructor fills it at first.
void AddChequeScreen::setChequeDate(const QDate& date) {
    if (date.isValid())
        m_date = date;
    m_dateTile->setText(QStringLiteral("Cheque Date: ") + cheques::tileDate(m_date));
}

void AddChequeScreen::pickDate() {
    // The callback runs later, when a date is chosen, so it holds the form weakly.
    QPointer<AddChequeScreen> self(this);
    // The range ends on 1 January of the fifth year ahead: in 2025 the last day offered is 1
    // January 2030.
    auto* dialog = new DatePickerDialog(
        m_date, QDate(2020, 1, 1), QDate(Clock::today().year() + kDateYearsAhead, 1, 1),
        [self](QDate picked) {
            if (self)
                self->setChequeDate(picked);
        },
        this);
    dialog->open();
}

// The flag and the button's look change together here, so the button shows its ring exactly while
// save() refuses another run.
void AddChequeScreen::setSaving(bool saving) {
    m_saving = saving;
    ui::showSaving(m_save, m_ring, saving,
                   buttonText(QStringLiteral("Save ") + cheques::typeLabel(m_kind) +
                              QStringLiteral(" Cheque")));
}

QCoro::Task<> AddChequeScreen::save() {
    // The button, Enter in the last field and Ctrl+S all lead here, so a second press while
    // sending must do nothing.
    if (m_saving)
        co_return;
    // The same reading is checked and sent, so typing during the wait does not alter the cheque on
    // its way.
    const ChequeForm f = form();
    // All three are set before the test below, so every wrong field is marked at once and the ones
    // put right are cleared.
    showError(m_amountError, m_amount, f.amountError());
    showError(m_partyError, m_party, f.partyError());
    showError(m_chequeNoError, m_chequeNo, f.chequeNoError());
    if (!f.isValid()) {
        // The focus goes to the first wrong field from the top. The cheque number needs no test of
        // its own, being the one left when the amount and the party are right.
        QWidget* first = !f.amountError().isEmpty()  ? static_cast<QWidget*>(m_amount)
                         : !f.partyError().isEmpty() ? static_cast<QWidget*>(m_party)
                                                     : static_cast<QWidget*>(m_chequeNo);
        first->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    QPointer<AddChequeScreen> self(this);
    setSaving(true);
    try {
        auto adding = ChequesRepository::instance().add(f);
        co_await std::move(adding);
        // The form may be closed while the cheque is being sent; after that no member may be
        // touched.
        if (!self)
            co_return;
        setSaving(false);
        emit saved();
        // This true is what ChequeListPage::openForm() waits for before it reloads the list.
        if (Navigator* nav = Navigator::of(this))
            nav->remove(this, true);
        co_return;
    } catch (...) {
        // The fields are left as typed, so the user can correct them and save again.
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (self)
        setSaving(false);
}
