/*
 * Builds and runs the payment entry form around one PaymentEntry, which holds the amounts, the
 * chosen invoices and the rules for them. The input handlers write into that entry, or into the
 * screen's own date and party fields, and refresh() then redraws the widgets from this state.
 * Editing or picking a party goes through partyEdited() and loadOpenInvoices(), which replace the
 * entry's invoices and rebuild the row widgets before refreshing. The invoice load and the save
 * are coroutines: after their wait they check that the screen still exists, and the load also
 * checks a counter for stale replies. buildForm() has to run before anything else here, because
 * the other methods use the widget pointers it sets.
 */
#include "features/accounting/payments/add_payment_screen.h"

#include "core/models/carry_over.h"
#include "core/models/purchase_bill_entry.h"
#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/party_suggestions.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QVBoxLayout>

namespace {

using ui::plainLabel;

// A date can be picked up to this many years ahead of today.
constexpr int kDateYearsAhead = 5;

// Starts explicitly hidden, which the text handlers rely on: they use isHidden() to tell whether
// an error has been shown yet.
QLabel* errorLabel(QWidget* parent, const char* name) {
    QLabel* label = FormLabels::helpLabel(parent, QLatin1String(name));
    AppTheme::setTextTone(label, AppTheme::Tone::Danger);
    label->hide();
    return label;
}

// An empty text is the "no error" case: it hides the label and takes the error look off the input,
// so callers can pass a check's result straight in.
void showError(QLabel* label, QWidget* input, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
    AppTheme::setInputError(input, !text.isEmpty());
}

// The length limit counts characters; Qt also cuts text set from code to it. The object name is
// how the field can be found from outside.
QLineEdit* lineField(QWidget* parent, const char* name, int maxLength = 200) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(maxLength);
    return field;
}

// Day and month are not padded: 5 March 2025 gives "Date: 5/3/2025".
QString dateText(const QDate& d) {
    return QStringLiteral("Date: %1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

}  // namespace

// The carried mode and date must be in place before buildForm(), which fills the mode box from
// m_paymentMode. A missing or unreadable carry leaves the defaults: the mode "Cash" and today's
// date.
AddPaymentScreen::AddPaymentScreen(bool receipt, const QVariant& argument, QWidget* parent)
    : QWidget(parent), m_entry(receipt) {
    setObjectName(QStringLiteral("AddPaymentScreen"));
    m_date = Clock::today();
    if (const auto carry = CarryOver::from(argument)) {
        if (const auto mode = carry->get<QString>(QStringLiteral("payment_mode")))
            m_paymentMode = *mode;
        if (const auto date = carry->get<QString>(QStringLiteral("date"))) {
            // Only the first ten characters are read, so a value with a time still works:
            // "2025-03-31T10:15:00" becomes 2025-03-31. Text that is no ISO date gives an invalid
            // QDate, and today is kept.
            const QDate parsed = QDate::fromString(date->left(10), Qt::ISODate);
            if (parsed.isValid())
                m_date = parsed;
        }
    }
    buildForm();
    refresh();
    // Installed after buildForm() because holdsInput() reads the field widgets without null
    // checks.
    LeaveGuard::install(this, [this] { return holdsInput(); });
}

// True when leaving would lose something typed or ticked. Spaces alone do not count, nor do the
// payment mode and date, which always have a value. It is false while m_saving is set, and save()
// leaves that flag set after a success, so closing the saved form does not count as losing input.
bool AddPaymentScreen::holdsInput() const {
    return !m_saving &&
           (!m_amount->text().trimmed().isEmpty() || !m_party->text().trimmed().isEmpty() ||
            !m_reference->text().trimmed().isEmpty() ||
            !m_notes->toPlainText().trimmed().isEmpty() ||
            !m_entry.tdsAmountText().trimmed().isEmpty() || !m_entry.selection().isEmpty());
}

// Creates the widgets once, top to bottom, and connects them. Texts and visibility that depend on
// the entry are left to refresh(), which the constructor calls next. The Payment In and Payment
// Out forms differ here in wording, accent colour and the TDS block.
void AddPaymentScreen::buildForm() {
    const bool in = m_entry.isReceipt();
    const AppTheme::Tone accent = in ? AppTheme::Tone::Success : AppTheme::Tone::Danger;
    const QColor accentColour = AppTheme::tone(accent);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    buildAppBar(this, outer, QStringLiteral("Add ") + m_entry.documentWord());

    const CentredColumn body = buildCentredColumn(this, 720, QMargins(16, 16, 16, 24), 12);
    QWidget* host = body.host;
    QVBoxLayout* column = body.column;
    m_shortcuts = new SaveShortcuts(body.scroll);
    outer->addWidget(m_shortcuts, 1);

    // Wraps a control and its label in one widget, so the pair can be placed, or hidden, as a
    // unit; refresh() hides the TDS amount this way. It captures by reference and is used only
    // inside this method.
    auto labelled = [&](const QString& label, QWidget* control, QLabel* help = nullptr) {
        auto* box = new QWidget(host);
        QVBoxLayout* l = FormLabels::labelled(label, control, box, help);
        box->setLayout(l);
        l->setContentsMargins(0, 0, 0, 0);
        return box;
    };

    // 1. Amount.
    m_amount = lineField(host, "amountField", 20);
    acceptDecimalOnly(m_amount, DecimalSign::PositiveOnly, 2);
    m_amount->addAction(glyphs::icon(Glyph::Money, accentColour, 18), QLineEdit::LeadingPosition);
    m_amountError = errorLabel(host, "amountError");
    QWidget* amountBox =
        labelled(in ? QStringLiteral("Amount Received (₹) *") : QStringLiteral("Amount Paid (₹) *"),
                 m_amount, m_amountError);
    m_autoNote = plainLabel(QStringLiteral("Auto-distributed across selected invoices"), amountBox,
                            "autoNote");
    AppTheme::setTextTone(m_autoNote, AppTheme::Tone::Muted);
    amountBox->layout()->addWidget(m_autoNote);
    column->addWidget(amountBox);
    // textChanged also reports changes made from code, so the entry follows the field whichever
    // way it is filled. The error is rechecked only while it is showing: nobody is warned while
    // typing a first value, but after a refused save the message goes away as soon as the amount
    // is valid.
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_entry.setAmountText(text);
        if (!m_amountError->isHidden())
            showError(m_amountError, m_amount, m_entry.amountError());
        refresh();
    });

    // 2. TDS, receipts only.
    m_tdsSection = new QComboBox(host);
    m_tdsSection->setObjectName(QStringLiteral("tdsSection"));
    for (const TdsSection& s : tdsSections()) m_tdsSection->addItem(s.label, s.code);
    m_tdsSection->setMinimumContentsLength(18);
    m_tdsSection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_tdsAmount = lineField(host, "tdsAmountField", 20);
    acceptDecimalOnly(m_tdsAmount, DecimalSign::PositiveOnly, 2);
    m_tdsError = errorLabel(host, "tdsError");
    m_tdsSummary = plainLabel(QString(), host, "tdsSummary");
    AppTheme::setTextTone(m_tdsSummary, AppTheme::Tone::Muted);
    if (in) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(labelled(QStringLiteral("TDS deducted by customer"), m_tdsSection), 3,
                       Qt::AlignTop);
        m_tdsAmountBox = labelled(QStringLiteral("TDS amount (₹)"), m_tdsAmount, m_tdsError);
        row->addWidget(m_tdsAmountBox, 2, Qt::AlignTop);
        column->addLayout(row);
        column->addWidget(m_tdsSummary);
    } else {
        m_tdsSection->hide();
        m_tdsAmount->hide();
        m_tdsSummary->hide();
    }
    // activated fires for a choice by the user, not for a change made from code.
    connect(m_tdsSection, &QComboBox::activated, this, [this](int index) {
        m_entry.setTdsSection(m_tdsSection->itemData(index).toString());
        if (m_entry.tdsSection().isEmpty()) {
            // The blocker keeps this clearing out of the textChanged handler below, so the entry
            // keeps whatever setTdsSection() left in it. Any TDS error is removed here as well,
            // because that handler, which would recheck it, does not run.
            const QSignalBlocker block(m_tdsAmount);
            m_tdsAmount->clear();
            showError(m_tdsError, m_tdsAmount, QString());
        }
        refresh();
    });
    connect(m_tdsAmount, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_entry.setTdsAmountText(text);
        if (!m_tdsError->isHidden())
            showError(m_tdsError, m_tdsAmount, m_entry.tdsAmountError());
        refresh();
    });

    // 3. Party with its search results.
    m_party = lineField(host, "partyField");
    m_party->addAction(glyphs::icon(Glyph::Person, AppTheme::tone(AppTheme::Tone::Muted), 18),
                       QLineEdit::LeadingPosition);
    m_party->setPlaceholderText(QStringLiteral("Type 2 or more letters to search"));
    m_searchingNote = plainLabel(QStringLiteral("Searching..."), host, "searchingNote");
    AppTheme::setTextTone(m_searchingNote, AppTheme::Tone::Muted);
    m_results = new PartySuggestions(
        m_party,
        [this](QString text) {
            return AccountingRepository::instance().searchParties(m_entry.partyType(), text);
        },
        host);
    m_results->setObjectName(QStringLiteral("partyResults"));
    QWidget* partyBox =
        labelled(in ? QStringLiteral("From (Customer)") : QStringLiteral("To (Vendor)"), m_party);
    partyBox->layout()->addWidget(m_searchingNote);
    partyBox->layout()->addWidget(m_results);
    column->addWidget(partyBox);
    // textEdited, unlike textChanged, is silent when code sets the text. Only real typing
    // therefore drops the chosen party and its invoices.
    connect(m_party, &QLineEdit::textEdited, this, &AddPaymentScreen::partyEdited);
    connect(m_results, &PartySuggestions::changed, this, &AddPaymentScreen::refresh);
    // The id is stored and drawn first, then the load begins. A party without an id keeps
    // m_partyId empty, so the invoice block stays hidden and nothing is loaded.
    connect(m_results, &PartySuggestions::picked, this, [this](const PaymentParty& party) {
        m_partyId = party.id;
        refresh();
        if (party.id)
            loadOpenInvoices(*party.id);
    });

    // 4. Open invoices.
    m_loadingNote = plainLabel(QStringLiteral("Loading invoices..."), host, "loadingInvoices");
    AppTheme::setTextTone(m_loadingNote, AppTheme::Tone::Muted);
    column->addWidget(m_loadingNote);
    m_invoiceBox = new QFrame(host);
    m_invoiceBox->setObjectName(QStringLiteral("invoiceBox"));
    AppTheme::setSurfaceRole(m_invoiceBox, AppTheme::SurfaceRole::Card);
    auto* boxColumn = new QVBoxLayout(m_invoiceBox);
    boxColumn->setContentsMargins(12, 8, 12, 8);
    boxColumn->setSpacing(6);
    auto* header = new QHBoxLayout;
    m_invoiceHeader =
        plainLabel(in ? QStringLiteral("Against Invoice(s)") : QStringLiteral("Against Bill(s)"),
                   m_invoiceBox, "invoiceHeader");
    AppTheme::setFontSize(m_invoiceHeader, 13, QFont::Bold);
    AppTheme::setTextTone(m_invoiceHeader, accent);
    header->addWidget(m_invoiceHeader, 1);
    m_selectAll = new QPushButton(QStringLiteral("Select All"), m_invoiceBox);
    m_selectAll->setObjectName(QStringLiteral("selectAllButton"));
    AppTheme::setButtonVariant(m_selectAll, AppTheme::ButtonVariant::Text);
    AppTheme::setButtonTone(m_selectAll, accent);
    // One button does both jobs: it clears when everything is selected and otherwise selects all,
    // also when only some are ticked. refresh() picks the matching caption from the same test.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        if (m_entry.allSelected())
            m_entry.clearAll();
        else
            m_entry.selectAll();
        refresh();
    });
    header->addWidget(m_selectAll);
    boxColumn->addLayout(header);
    auto* line = new QFrame(m_invoiceBox);
    AppTheme::setSurfaceRole(line, AppTheme::SurfaceRole::Divider);
    line->setFixedHeight(1);
    boxColumn->addWidget(line);
    // Stays empty until buildInvoiceRows() fills it. A layout of its own keeps the cards between
    // the divider line and the "no invoices" text, whatever their number.
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(4);
    boxColumn->addLayout(m_rowColumn);
    m_noInvoices =
        plainLabel(QStringLiteral("No outstanding invoices found."), m_invoiceBox, "noInvoices");
    AppTheme::setTextTone(m_noInvoices, AppTheme::Tone::Muted);
    boxColumn->addWidget(m_noInvoices);

    // Clicking only ever chooses the advance; a second click does not undo it here. The mark, tint
    // and accessible name that show the choice come from refresh().
    m_advanceRow = new ClickableCard(
        [this] {
            m_entry.chooseAdvance();
            refresh();
        },
        m_invoiceBox);
    m_advanceRow->setObjectName(QStringLiteral("advanceRow"));
    m_advanceRow->setFocusPolicy(Qt::StrongFocus);
    auto* advanceLayout = new QHBoxLayout(m_advanceRow);
    advanceLayout->setContentsMargins(8, 6, 8, 6);
    m_advanceMark = new QLabel(m_advanceRow);
    advanceLayout->addWidget(m_advanceMark);
    auto* advanceTexts = new QVBoxLayout;
    auto* advanceTitle =
        plainLabel(QStringLiteral("No Invoice — Record as Advance"), m_advanceRow, "advanceTitle");
    AppTheme::setFontSize(advanceTitle, 14, QFont::DemiBold);
    auto* advanceSub =
        plainLabel(QStringLiteral("Payment not linked to any invoice"), m_advanceRow);
    AppTheme::setTextTone(advanceSub, AppTheme::Tone::Muted);
    advanceTexts->addWidget(advanceTitle);
    advanceTexts->addWidget(advanceSub);
    advanceLayout->addLayout(advanceTexts, 1);
    auto* savings = new QLabel(m_advanceRow);
    savings->setPixmap(glyphs::pixmap(Glyph::Wallet, AppTheme::tone(AppTheme::Tone::Warning), 20));
    advanceLayout->addWidget(savings);
    boxColumn->addWidget(m_advanceRow);
    column->addWidget(m_invoiceBox);

    // 5. Selection summary.
    m_summary = new QFrame(host);
    m_summary->setObjectName(QStringLiteral("selectionSummary"));
    auto* summaryColumn = new QVBoxLayout(m_summary);
    summaryColumn->setContentsMargins(12, 8, 12, 8);
    auto* summaryRow = new QHBoxLayout;
    m_selectionText = plainLabel(QString(), m_summary, "selectionText");
    m_allocatedText = plainLabel(QString(), m_summary, "allocatedText");
    AppTheme::setFontSize(m_allocatedText, 14, QFont::Bold);
    summaryRow->addWidget(m_selectionText, 1);
    summaryRow->addWidget(m_allocatedText);
    summaryColumn->addLayout(summaryRow);
    m_unallocated = plainLabel(QString(), m_summary, "unallocatedText");
    m_unallocated->setWordWrap(true);
    AppTheme::setTextTone(m_unallocated, AppTheme::Tone::Warning);
    summaryColumn->addWidget(m_unallocated);
    column->addWidget(m_summary);

    // 6. Payment mode and date.
    m_mode = new QComboBox(host);
    m_mode->setObjectName(QStringLiteral("paymentMode"));
    // A combo box that cannot be edited ignores setCurrentText() for a text it does not list, so
    // the current mode is handed to the list builder as well. The signal is connected after the
    // selection, so this setup does not run the handler.
    m_mode->addItems(optionsWith(paymentModes, std::optional<QString>(m_paymentMode)));
    m_mode->setCurrentText(m_paymentMode);
    connect(m_mode, &QComboBox::currentTextChanged, this,
            [this](const QString& mode) { m_paymentMode = mode; });
    m_dateTile = new QPushButton(host);
    m_dateTile->setObjectName(QStringLiteral("dateTile"));
    m_dateTile->setMinimumHeight(40);
    AppTheme::setButtonLook(m_dateTile, AppTheme::ButtonLook::Tile);
    m_dateTile->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 18));
    connect(m_dateTile, &QPushButton::clicked, this, &AddPaymentScreen::pickDate);
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(12);
    modeRow->addWidget(labelled(QStringLiteral("Payment Mode"), m_mode), 1, Qt::AlignBottom);
    modeRow->addWidget(m_dateTile, 1, Qt::AlignBottom);
    column->addLayout(modeRow);

    // 7. Reference and notes.
    m_reference = lineField(host, "referenceField", 100);
    m_reference->addAction(glyphs::icon(Glyph::Tag, AppTheme::tone(AppTheme::Tone::Muted), 18),
                           QLineEdit::LeadingPosition);
    column->addWidget(labelled(QStringLiteral("Reference / Cheque No."), m_reference));
    m_notes = new QPlainTextEdit(host);
    m_notes->setObjectName(QStringLiteral("notesField"));
    // Without this, Tab would type a tab character into the notes instead of moving on.
    m_notes->setTabChangesFocus(true);
    // Room for two lines of text in the current font, plus 20 pixels for frame and margins.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 20);
    column->addWidget(labelled(QStringLiteral("Notes"), m_notes));

    // 8. Save and Save & New.
    m_save = new QPushButton(host);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinimumHeight(44);
    AppTheme::setButtonVariant(m_save, AppTheme::ButtonVariant::Filled);
    AppTheme::setButtonTone(m_save, accent);
    AppTheme::setFontSize(m_save, 15, QFont::Bold);
    // No caption is given here, because refresh() switches it between the entry's save label and
    // "Saving…".
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    m_saveAndNew = new SaveAndNewButton([this] { save(true); }, true, host);
    m_saveAndNew->setObjectName(QStringLiteral("saveAndNewButton"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_save, 1);
    buttons->addWidget(m_saveAndNew);
    column->addLayout(buttons);
    column->addStretch(1);

    // Enter moves from field to field; Ctrl+S saves.
    FormKeys::chain({m_amount, m_tdsSection, m_tdsAmount, m_party, m_mode, m_reference}, {});
}

// Throws away the drawn rows and makes new ones from the entry's invoices. Ticks, amounts and
// notes are not filled in here, so a refresh() has to follow, as both callers do. The cards are
// deleted at once, not later, so this must not be called from a handler of a row's own widget;
// those handlers call refresh() only.
void AddPaymentScreen::buildInvoiceRows() {
    // Deleting a card deletes its child widgets too, so every pointer in the old InvoiceRow is
    // dead afterwards and the list is emptied straight away.
    for (const InvoiceRow& row : m_rows) delete row.card;
    m_rows.clear();
    const AppTheme::Tone accent =
        m_entry.isReceipt() ? AppTheme::Tone::Success : AppTheme::Tone::Danger;
    int position = 0;
    for (const OpenInvoice& inv : m_entry.invoices()) {
        // Rows whose id does not read are not drawn: they cannot be settled.
        if (!inv.id)
            continue;
        // The handlers below capture this copy and not the invoice, whose place in the entry's
        // list may be gone after the next load.
        const qint64 id = *inv.id;
        InvoiceRow row;
        row.id = id;
        row.card = new ClickableCard(
            [this, id] {
                m_entry.toggle(id, !m_entry.isSelected(id));
                refresh();
            },
            m_invoiceBox);
        row.card->setObjectName(QStringLiteral("invoiceRow"));
        auto* rowColumn = new QVBoxLayout(row.card);
        rowColumn->setContentsMargins(4, 4, 4, 6);
        rowColumn->setSpacing(2);
        auto* top = new QHBoxLayout;
        row.check = new QCheckBox(row.card);
        row.check->setObjectName(QStringLiteral("invoiceCheck"));
        // clicked comes from the user only. The setChecked() in refresh() does not emit it, so
        // redrawing cannot toggle the selection back.
        connect(row.check, &QCheckBox::clicked, this, [this, id](bool on) {
            m_entry.toggle(id, on);
            refresh();
        });
        top->addWidget(row.check);
        auto* left = new QVBoxLayout;
        auto* number = plainLabel(inv.number, row.card, "invoiceNumber");
        AppTheme::setFontSize(number, 14, QFont::DemiBold);
        auto* date = plainLabel(inv.dateText(), row.card, "invoiceDate");
        AppTheme::setTextTone(date, AppTheme::Tone::Muted);
        left->addWidget(number);
        left->addWidget(date);
        top->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        row.due = plainLabel(QStringLiteral("Due: ") + CurrencyUtils::format(inv.due.toDouble()),
                             row.card, "invoiceDue");
        AppTheme::setFontSize(row.due, 14, QFont::Bold);
        AppTheme::setTextTone(row.due, accent);
        row.due->setAlignment(Qt::AlignRight);
        row.status = plainLabel(inv.status, row.card, "invoiceStatus");
        // Any status other than exactly "PARTIAL" gets the danger colour, including an empty or
        // unknown one.
        AppTheme::setBadge(row.status, inv.status == QLatin1String("PARTIAL")
                                           ? AppTheme::Tone::Warning
                                           : AppTheme::Tone::Danger);
        right->addWidget(row.due, 0, Qt::AlignRight);
        right->addWidget(row.status, 0, Qt::AlignRight);
        top->addLayout(right);
        rowColumn->addLayout(top);

        // The lower part of the card, indented below the check box. refresh() shows it only while
        // the invoice is selected.
        row.payLine = new QWidget(row.card);
        auto* payColumn = new QVBoxLayout(row.payLine);
        payColumn->setContentsMargins(32, 0, 0, 0);
        payColumn->setSpacing(2);
        auto* payRow = new QHBoxLayout;
        auto* payLabel = plainLabel(QStringLiteral("Paying now  ₹"), row.payLine);
        row.paying = lineField(row.payLine, "payingNow", 20);
        acceptDecimalOnly(row.paying, DecimalSign::PositiveOnly, 2);
        row.paying->setMaximumWidth(160);
        // textEdited again, because refresh() writes amounts into this field. With textChanged,
        // each automatic amount would return to the entry as if the user had typed it.
        connect(row.paying, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            m_entry.setAllocationText(id, text);
            refresh();
        });
        row.full = new QPushButton(QStringLiteral("Full"), row.payLine);
        row.full->setObjectName(QStringLiteral("fullButton"));
        AppTheme::setButtonVariant(row.full, AppTheme::ButtonVariant::Text);
        AppTheme::setButtonTone(row.full, accent);
        connect(row.full, &QPushButton::clicked, this, [this, id] {
            m_entry.payInFull(id);
            refresh();
        });
        payRow->addWidget(payLabel);
        payRow->addWidget(row.paying);
        payRow->addWidget(row.full);
        payRow->addStretch(1);
        payColumn->addLayout(payRow);
        row.note = plainLabel(QString(), row.payLine, "allocationNote");
        payColumn->addWidget(row.note);
        rowColumn->addWidget(row.payLine);
        auto* divider = new QFrame(row.card);
        AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
        divider->setFixedHeight(1);
        rowColumn->addWidget(divider);

        // position counts drawn rows only, so a skipped invoice leaves no gap in the layout.
        m_rowColumn->insertWidget(position++, row.card);
        m_rows.append(row);
    }
    // The rows are new widgets: Tab reaches them where they are shown,
    // between the party and the payment mode.
    for (QWidget* w = m_invoiceBox; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
            PageFocus::tabInReadingOrder(area->widget());
            break;
        }
}

// Brings the widgets in line with the entry and the screen's flags. It changes neither and can be
// called any number of times, so the rule is simple: change the state, then call this. The setters
// it uses do not set off the row handlers, which listen for user actions.
void AddPaymentScreen::refresh() {
    const bool in = m_entry.isReceipt();
    const AppTheme::Tone accent = in ? AppTheme::Tone::Success : AppTheme::Tone::Danger;
    const bool anySelected = !m_entry.selection().isEmpty();
    m_autoNote->setVisible(anySelected);

    if (in) {
        const bool withTds = !m_entry.tdsSection().isEmpty();
        m_tdsAmountBox->setVisible(withTds);
        const QString summary = m_entry.tdsSummary();
        m_tdsSummary->setText(summary);
        m_tdsSummary->setVisible(!summary.isEmpty());
    }

    m_searchingNote->setVisible(m_results->searchesRunning() > 0);
    m_loadingNote->setVisible(m_loadingInvoices);
    // Needs a picked party and a finished load. A name that was typed but not picked has no id, so
    // it shows no invoice block and no advance row.
    m_invoiceBox->setVisible(!m_loadingInvoices && m_partyId.has_value());
    m_noInvoices->setVisible(m_entry.invoices().isEmpty());
    m_selectAll->setVisible(!m_entry.invoices().isEmpty());
    m_selectAll->setText(m_entry.allSelected() ? QStringLiteral("Clear All")
                                               : QStringLiteral("Select All"));

    for (const InvoiceRow& row : m_rows) {
        const bool selected = m_entry.isSelected(row.id);
        row.check->setChecked(selected);
        row.payLine->setVisible(selected);
        const QString text = m_entry.allocationText(row.id);
        // Written only when different. While the user types here the texts normally match, and
        // setting the same text again would throw the cursor to the end.
        if (row.paying->text() != text)
            row.paying->setText(text);
        const bool full = m_entry.isPaidInFull(row.id);
        row.full->setVisible(selected && !full);
        row.note->setText(m_entry.allocationNote(row.id));
        AppTheme::setTextTone(row.note, full ? AppTheme::Tone::Success : AppTheme::Tone::Warning);
    }

    const bool advance = m_entry.advanceChosen();
    const AppTheme::Tone advanceTone = advance ? AppTheme::Tone::Warning : AppTheme::Tone::Muted;
    m_advanceMark->setPixmap(glyphs::pixmap(advance ? Glyph::ErrorFilled : Glyph::AddCircleOutline,
                                            AppTheme::tone(advanceTone), 20));
    if (advance)
        AppTheme::setTint(m_advanceRow, AppTheme::Tone::Warning, AppTheme::TintShape::Plain);
    else
        AppTheme::clearTint(m_advanceRow);
    // The mark is only a picture, so the accessible name tells screen readers whether the advance
    // is chosen.
    m_advanceRow->setAccessibleName(advance ? QStringLiteral("Advance chosen")
                                            : QStringLiteral("Record as advance"));

    m_summary->setVisible(anySelected);
    if (anySelected) {
        const QString left = m_entry.unallocatedText();
        // A complete allocation is good news on either side: never framed
        // in the error colour, which Payment Out's accent is.
        const AppTheme::Tone tone =
            left.isEmpty() ? AppTheme::Tone::Success : AppTheme::Tone::Warning;
        // With nothing left over, box and text are both in the success tone. With a remainder the
        // box turns to warning and the text takes the accent: success for a receipt, danger for a
        // payment.
        const AppTheme::Tone textTone = left.isEmpty() ? AppTheme::Tone::Success : accent;
        AppTheme::setTint(m_summary, tone, AppTheme::TintShape::Notice);
        m_selectionText->setText(m_entry.selectionText());
        AppTheme::setTextTone(m_selectionText, textTone);
        m_allocatedText->setText(m_entry.allocatedText());
        AppTheme::setTextTone(m_allocatedText, textTone);
        m_unallocated->setText(left.isEmpty() ? QString() : QStringLiteral("ⓘ ") + left);
        m_unallocated->setVisible(!left.isEmpty());
    }

    m_dateTile->setText(dateText(m_date));
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("Saving…") : m_entry.saveLabel());
    m_saveAndNew->setEnabled(!m_saving);
    // Taking the actions away during a save stops the keyboard shortcuts from starting another
    // one, as the disabled buttons do for the mouse. save() checks m_saving too.
    if (m_saving)
        m_shortcuts->setActions({});
    else
        m_shortcuts->setActions([this] { save(false); }, [this] { save(true); });
}

// Runs on each keystroke in the party field. The invoices belong to the party picked before, so
// they go at once, together with any selection in them. Until a suggestion is picked, a save
// passes the typed name with no id.
void AddPaymentScreen::partyEdited(const QString& text) {
    m_partyId.reset();
    // Makes a load still under way stale. Its reply then returns early without resetting the
    // loading flag, so the flag has to be cleared here.
    ++m_invoiceLoads;
    m_loadingInvoices = false;
    m_entry.forgetInvoices();
    buildInvoiceRows();
    refresh();
    searchParties(text);
}

QCoro::Task<> AddPaymentScreen::searchParties(QString text) {
    return m_results->search(std::move(text));
}

void AddPaymentScreen::pickParty(int row) {
    m_results->pick(row);
}

QListWidget* AddPaymentScreen::partyResults() const {
    return m_results;
}

bool AddPaymentScreen::isSearching() const {
    return m_results->searchesRunning() > 0;
}

// Fetches what the party still owes or is owed and shows it. Each call takes a new number and only
// the newest may write its result. Say A's load gets 1, editing the name moves the counter to 2,
// and picking B starts load 3: A's late reply finds 1 against 3 and is dropped.
QCoro::Task<> AddPaymentScreen::loadOpenInvoices(qint64 partyId) {
    QPointer<AddPaymentScreen> self(this);
    const int load = ++m_invoiceLoads;
    m_loadingInvoices = true;
    // Emptied before the wait, so the previous party's invoices cannot be ticked while the new
    // ones are on their way.
    m_entry.setInvoices({});
    buildInvoiceRows();
    refresh();
    QList<OpenInvoice> invoices;
    try {
        const QString kind = m_entry.partyType();
        invoices = co_await AccountingRepository::instance().outstandingInvoices(partyId, kind);
    } catch (...) {
        invoices.clear();  // the block then reads "No outstanding invoices found."
    }
    // The pointer is tested first, because reading m_invoiceLoads on a destroyed screen would be
    // undefined behaviour.
    if (!self || load != m_invoiceLoads)
        co_return;
    m_entry.setInvoices(invoices);
    m_loadingInvoices = false;
    buildInvoiceRows();
    refresh();
}

// An invalid date is ignored and the old one stays, so m_date is always usable for saving.
void AddPaymentScreen::setDate(const QDate& date) {
    if (date.isValid())
        m_date = date;
    refresh();
}

void AddPaymentScreen::pickDate() {
    QPointer<AddPaymentScreen> self(this);
    // The range starts on 1 January 2020 and its upper bound is 1 January of the year
    // kDateYearsAhead from now: in 2025 that is 1 January 2030.
    auto* dialog = new DatePickerDialog(
        m_date, QDate(2020, 1, 1), QDate(Clock::today().year() + kDateYearsAhead, 1, 1),
        [self](QDate picked) {
            if (self)
                self->setDate(picked);
        },
        this);
    // open() returns at once, so the choice arrives later through the callback; that is why the
    // callback holds a QPointer and not a bare this.
    dialog->open();
}

// Checks the entry, stores it, then closes the form or hands over to a new one. Field errors come
// first and are shown at the fields; a refusal of the entry as a whole goes to the message bar.
// Both leave before m_saving is set, so the form stays open for editing.
QCoro::Task<> AddPaymentScreen::save(bool andNew) {
    if (m_saving)
        co_return;
    QPointer<AddPaymentScreen> self(this);
    const QString amountError = m_entry.amountError();
    const QString tdsError = m_entry.tdsAmountError();
    // Both results are shown, also the empty ones, so an error from an earlier attempt disappears.
    // Focus goes to the amount first if both are wrong.
    showError(m_amountError, m_amount, amountError);
    showError(m_tdsError, m_tdsAmount, tdsError);
    if (!amountError.isEmpty() || !tdsError.isEmpty()) {
        (amountError.isEmpty() ? m_tdsAmount : m_amount)->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    if (const auto refusal = m_entry.refusal()) {
        MessageBar::show(this, *refusal);
        co_return;
    }
    // Set before the wait: from here a second click or shortcut returns at the top of this method.
    m_saving = true;
    refresh();
    try {
        // A local of the coroutine, so it outlives the wait. The texts are copied now, and later
        // typing in the party, reference or notes does not alter what is sent.
        const PaymentEntry::Details details{m_party->text(),     m_partyId,
                                            m_paymentMode,       m_date,
                                            m_reference->text(), m_notes->toPlainText()};
        const AccountingRepository::Saved saved =
            co_await AccountingRepository::instance().addPayment(m_entry, details);
        // The screen may have been destroyed during the wait; no member may be touched before this
        // test.
        if (!self)
            co_return;
        if (saved.success) {
            if (andNew) {
                // The same two keys and the ISO date form that the constructor reads, so the next
                // form opens with this mode and date.
                CarryOver carry;
                carry.values.insert(QStringLiteral("payment_mode"), m_paymentMode);
                carry.values.insert(QStringLiteral("date"), m_date.toString(Qt::ISODate));
                completeSaveAndNew(this, m_entry.documentWord(), carry);
            } else if (Navigator* nav = Navigator::of(this)) {
                nav->remove(this, true);
            }
            // Leaves with m_saving still set on purpose of the flow above: the form is on its way
            // out, and its input no longer counts as unsaved.
            co_return;
        }
        MessageBar::show(
            this, saved.message.isEmpty() ? QStringLiteral("Failed to save") : saved.message);
    } catch (...) {
        // A failure can also arrive after the screen is gone, and then there is nowhere to show
        // it.
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    // Reached only when the save failed. The buttons and shortcuts come back and the input is
    // untouched, so the user can try again.
    m_saving = false;
    refresh();
}
