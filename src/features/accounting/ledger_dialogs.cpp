/*
 * Builds the two entry forms of the accounting books, one for a new account and one for a journal
 * entry. Both only gather input: Save emits saveRequested, and the owner reads the values and
 * calls setSaving(true) and setSaving(false) around its request. The account form reads its
 * widgets when asked. The journal form keeps a JournalDraft as its single source: edits are
 * written into it as they happen, and adding or removing a line changes the draft first and then
 * rebuilds the line widgets from it. Both share the button row and the saving display defined at
 * the top.
 */
#include "features/accounting/ledger_dialogs.h"

#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The range the date picker offers. It binds the picker alone: a date given to the constructor or
// to setDate is not checked against it.
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2035, 1, 1);

// "Cancel" and "Save", the save button able to show a ring in place of its
// label while the save runs.
QHBoxLayout* actionRow(QDialog* dialog, QPushButton*& cancel, QPushButton*& save,
                       SpinnerRing*& ring) {
    // The row has no parent until the caller adds it to its layout. The three reference parameters
    // are all set on return; the dialog owns the buttons and the save button owns the ring.
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    save = new QPushButton(buttonText(QStringLiteral("Save")), dialog);
    save->setObjectName(QStringLiteral("saveButton"));
    // Saving empties the label, and without a minimum width the button would shrink around the
    // ring and shift the row.
    save->setMinimumWidth(96);
    // QDialog makes its push buttons auto-default, so Enter in a field could click Save by itself.
    // Enter is handled through FormKeys and DialogKeys instead.
    save->setAutoDefault(false);
    // The layout sits on the button itself, so the ring is centred where the label was.
    auto* ringRow = new QHBoxLayout(save);
    ringRow->setContentsMargins(0, 0, 0, 0);
    ring = new SpinnerRing(18, 2, AppTheme::named(AppTheme::Named::OnBrand), save);
    ring->hide();
    ringRow->addWidget(ring, 0, Qt::AlignCenter);
    row->addWidget(cancel);
    row->addWidget(save);
    return row;
}

// Changes only the look of the button. Enabling and disabling belong to each dialog's setSaving,
// which calls this last.
void showSaving(QPushButton* save, SpinnerRing* ring, bool saving) {
    save->setText(saving ? QString() : buttonText(QStringLiteral("Save")));
    ring->setVisible(saving);
    ring->setSpinning(saving);
}

}  // namespace

// --- Add Account --------------------------------------------------------------

AddAccountDialog::AddAccountDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("addAccountDialog"));
    setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(this, QStringLiteral("Add Account"), 10);
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("accountNameField"));
    m_name->addAction(glyphs::icon(Glyph::Person, grey, 18), QLineEdit::LeadingPosition);
    column->addLayout(FormLabels::labelled(QStringLiteral("Account Name"), m_name, this));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("accountTypeBox"));
    for (const auto& [label, value] : chart_of_accounts::accountTypes())
        m_type->addItem(label, value);
    // The default is looked up by its stored value, not its position, so reordering the types
    // keeps the same one selected.
    m_type->setCurrentIndex(m_type->findData(chart_of_accounts::kDefaultType));
    column->addLayout(FormLabels::labelled(QStringLiteral("Account Type"), m_type, this));
    column->addLayout(actionRow(this, m_cancel, m_save, m_ring));
    // The flag is tested here too, so one save in progress never asks for a second.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            emit saveRequested();
    });
    // The callback goes through DialogKeys::save, the same helper family that install ties to the
    // Save button below, so keyboard and mouse lead to one path.
    FormKeys::chain({m_name, m_type}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, m_save);
}

// Returned as typed, surrounding blanks included, and it may be empty; nothing in this dialog
// trims or checks it.
QString AddAccountDialog::name() const {
    return m_name->text();
}

// Reads the value stored with the item, not the label shown. With nothing selected the data is
// invalid and the result is an empty string.
QString AddAccountDialog::type() const {
    return m_type->currentData().toString();
}

// The owner calls this with false after a refused request, which gives back both buttons and the
// Save label with the input untouched.
void AddAccountDialog::setSaving(bool saving) {
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    showSaving(m_save, m_ring, saving);
}

// --- New Journal Entry -----------------------------------------------------------

JournalEntryDialog::JournalEntryDialog(const QList<LedgerAccount>& accounts, const QDate& date,
                                       QWidget* parent)
    : QDialog(parent), m_accounts(accounts), m_draft(date) {
    setObjectName(QStringLiteral("journalEntryDialog"));
    setFixedWidth(560);
    // Room for three lines and the totals, within a laptop's 768 px.
    setMinimumHeight(620);
    QVBoxLayout* outer = ui::dialogColumn(this, QStringLiteral("New Journal Entry"), 10);

    // The content scrolls, so a long entry still fits a laptop screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("journalScroll"));
    // The content follows the width of the viewport, which is what lets the horizontal bar be
    // switched off without cutting the lines.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    // The 8 px on the right keep the line cards clear of the vertical scroll bar.
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);

    auto* dateRow = new QHBoxLayout;
    auto* dateCaption = new QLabel(QStringLiteral("Entry Date"), content);
    m_dateLabel = ui::plainLabel(QString(), content);
    m_dateLabel->setObjectName(QStringLiteral("entryDateLabel"));
    AppTheme::setTextStyle(m_dateLabel, AppTheme::TextStyle::TitleSmall);
    m_dateButton = new QPushButton(
        glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 18), QString(), content);
    m_dateButton->setObjectName(QStringLiteral("entryDateButton"));
    m_dateButton->setToolTip(QStringLiteral("Change date"));
    AppTheme::setButtonVariant(m_dateButton, AppTheme::ButtonVariant::Text);
    dateRow->addWidget(dateCaption);
    dateRow->addStretch(1);
    dateRow->addWidget(m_dateLabel);
    dateRow->addWidget(m_dateButton);
    column->addLayout(dateRow);
    // The picker's callback holds a guarded pointer, so a date reported after this dialog is
    // destroyed is dropped.
    QPointer<JournalEntryDialog> self(this);
    connect(m_dateButton, &QPushButton::clicked, this, [this, self] {
        auto* picker = new DatePickerDialog(
            m_draft.date, kFirstDay, kLastDay,
            [self](QDate picked) {
                if (self)
                    self->setDate(picked);
            },
            this);
        // open() returns at once, so the picker has to outlive this handler; it deletes itself
        // when closed, and each click creates a new one.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->open();
    });

    m_narration = new QLineEdit(content);
    m_narration->setObjectName(QStringLiteral("narrationField"));
    m_narration->addAction(glyphs::icon(Glyph::Document, grey, 18), QLineEdit::LeadingPosition);
    column->addLayout(FormLabels::labelled(QStringLiteral("Narration"), m_narration, content));
    // Written on each change, so draft() is current whenever the owner reads it, with no
    // collecting step before a save.
    connect(m_narration, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_draft.narration = text; });

    // This host holds the line cards and nothing else, which lets rebuildLines empty its layout
    // without touching the date, the narration or the Add Line button.
    m_lineHost = new QWidget(content);
    m_lineColumn = new QVBoxLayout(m_lineHost);
    m_lineColumn->setContentsMargins(0, 0, 0, 0);
    m_lineColumn->setSpacing(8);
    column->addWidget(m_lineHost);

    m_addLine =
        new QPushButton(glyphs::icon(Glyph::Plus, AppTheme::tone(AppTheme::Tone::Brand), 18),
                        QStringLiteral("Add Line"), content);
    m_addLine->setObjectName(QStringLiteral("addLineButton"));
    m_addLine->setAutoDefault(false);
    AppTheme::setButtonVariant(m_addLine, AppTheme::ButtonVariant::Text);
    connect(m_addLine, &QPushButton::clicked, this, &JournalEntryDialog::addLine);
    column->addWidget(m_addLine, 0, Qt::AlignLeft);

    // The totals stand under the scrolling lines, never scrolled away: with
    // three lines or more on a laptop they stay in sight as lines are typed.
    auto* totals = ui::card(this);
    totals->setObjectName(QStringLiteral("journalTotals"));
    auto* totalsColumn = new QVBoxLayout(totals);
    totalsColumn->setContentsMargins(12, 8, 12, 8);
    m_debit = ui::plainLabel(QString(), totals);
    m_debit->setObjectName(QStringLiteral("debitTotal"));
    m_credit = ui::plainLabel(QString(), totals);
    m_credit->setObjectName(QStringLiteral("creditTotal"));
    for (QLabel* l : {m_debit, m_credit}) {
        AppTheme::setTextStyle(l, AppTheme::TextStyle::TitleSmall);
        totalsColumn->addWidget(l);
    }
    // Takes up the spare height, so a short entry stays at the top instead of spreading out.
    column->addStretch(1);
    outer->addWidget(scroll, 1);
    outer->addWidget(totals);
    outer->addLayout(actionRow(this, m_cancel, m_save, m_ring));
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            emit saveRequested();
    });

    // These come after all widgets exist: setDate writes the date label, and rebuildLines fills
    // the line column and, through refreshTotals, both total labels.
    setDate(date);
    rebuildLines();
    DialogKeys::install(this, m_save);
}

// The draft and its label change together here; set the date through this method, or the form
// would show one day and save another.
void JournalEntryDialog::setDate(const QDate& date) {
    m_draft.date = date;
    m_dateLabel->setText(JournalDraft::shownDate(date));
}

// The draft grows first and the widgets follow from it. Nothing happens while a save runs, so the
// number of lines cannot change under the request.
void JournalEntryDialog::addLine() {
    if (m_saving)
        return;
    m_draft.addLine();
    rebuildLines();
    if (m_lines.isEmpty())
        return;
    // The new line is laid out first, so that the scroll to it knows where
    // it stands; then it gets the keyboard and is brought into view whole.
    for (QWidget* w = m_lineHost; w && w != this; w = w->parentWidget())
        if (w->layout())
            w->layout()->activate();
    // Guarded, because another rebuild may delete this box before the timer below fires.
    QPointer<QComboBox> account = m_lines.last().account;
    account->setFocus(Qt::TabFocusReason);
    // A zero timer runs once control is back in the event loop, when the new card has its place
    // and the scroll range has grown.
    QTimer::singleShot(0, this, [account] {
        if (!account)
            return;
        // The box was created with the card as its parent. From there the walk goes outward
        // through the line host, the content and the viewport to the scroll area.
        QWidget* card = account->parentWidget();
        for (QWidget* w = card; w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->ensureWidgetVisible(card, 0, 12);
                break;
            }
    });
}

// The draft decides whether the line may go, and a refusal leaves the widgets as they are. With
// three lines, removing index 1 puts the focus at min(1, 1) = 1, the former third line; removing
// index 2 gives min(2, 1) = 1, the new last line.
void JournalEntryDialog::removeLine(int index) {
    if (m_saving || !m_draft.removeLine(index))
        return;
    rebuildLines();
    // The removed line's button is gone: the keyboard goes on at the line
    // that took its place.
    if (!m_lines.isEmpty())
        m_lines[std::min<qsizetype>(index, m_lines.size() - 1)].account->setFocus();
}

// Builds all rows anew from the draft instead of patching them, because each row's handlers
// capture its index and an added or removed line changes which indexes are right.
void JournalEntryDialog::rebuildLines() {
    // takeAt hands over the layout item but not its widget, so the two are freed separately.
    while (QLayoutItem* item = m_lineColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The call may come from a click on the remove button inside this very card, so
            // deletion waits for the event loop; hiding takes the old card off the screen at once.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_lines.clear();
    const bool removable = m_draft.canRemoveLines();
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);
    QList<QWidget*> chain{m_narration};
    for (int i = 0; i < m_draft.lines().size(); ++i) {
        const JournalDraft::Line& line = m_draft.lines()[i];
        auto* card = ui::card(m_lineHost);
        card->setObjectName(QStringLiteral("journalLine"));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(10, 8, 10, 8);
        rows->setSpacing(6);
        LineWidgets w;
        w.account = new QComboBox(card);
        w.account->setObjectName(QStringLiteral("lineAccountBox"));
        // The box is sized for 12 characters rather than its longest entry, so a long account name
        // cannot push the row beyond the dialog's fixed width.
        w.account->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        w.account->setMinimumContentsLength(12);
        // An account without an id is left out, as the draft refers to accounts by id.
        for (const LedgerAccount& a : m_accounts)
            if (a.id)
                w.account->addItem(a.name, *a.id);
        // QComboBox selects the first item added to an empty box. Without the explicit -1, a line
        // with no account would show the first one as chosen while the draft held none.
        w.account->setCurrentIndex(line.accountId ? w.account->findData(*line.accountId) : -1);
        w.type = new QComboBox(card);
        w.type->setObjectName(QStringLiteral("lineTypeBox"));
        w.type->setFixedWidth(120);
        w.type->addItem(QStringLiteral("Debit"), JournalDraft::kDebit);
        w.type->addItem(QStringLiteral("Credit"), JournalDraft::kCredit);
        // The indexes follow the order of the two addItem calls above.
        w.type->setCurrentIndex(line.isDebit() ? 0 : 1);
        auto* first = new QHBoxLayout;
        first->addLayout(FormLabels::labelled(QStringLiteral("Ledger Account"), w.account, card),
                         1);
        first->addLayout(FormLabels::labelled(QStringLiteral("Type"), w.type, card));
        rows->addLayout(first);
        auto* second = new QHBoxLayout;
        w.amount = new QLineEdit(line.amountText, card);
        w.amount->setObjectName(QStringLiteral("lineAmountField"));
        w.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        w.amount->addAction(glyphs::icon(Glyph::Money, grey, 18), QLineEdit::LeadingPosition);
        // The amount carries no sign, since the type box says which side it counts on.
        acceptDecimalOnly(w.amount, DecimalSign::PositiveOnly, 4);
        second->addLayout(FormLabels::labelled(QStringLiteral("Amount"), w.amount, card), 1);
        if (removable) {
            w.remove = new QToolButton(card);
            w.remove->setObjectName(QStringLiteral("removeLineButton"));
            w.remove->setToolTip(QStringLiteral("Delete line"));
            w.remove->setIcon(
                glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 20));
            w.remove->setAutoRaise(true);
            w.remove->setEnabled(!m_saving);
            second->addWidget(w.remove, 0, Qt::AlignBottom);
            connect(w.remove, &QToolButton::clicked, this, [this, i] { removeLine(i); });
        }
        rows->addLayout(second);
        // The handlers are connected after the initial values are set, so filling a row does not
        // write back into the draft.
        connect(w.account, &QComboBox::currentIndexChanged, this, [this, i, box = w.account] {
            // A replaced card lives until its deferred deletion. After the last of three lines is
            // removed, a late signal from its box carries index 2 against a size of 2 and is
            // ignored.
            if (i >= m_draft.lines().size())
                return;
            // With nothing selected the data is invalid, and the line goes back to having no
            // account.
            const QVariant v = box->currentData();
            m_draft.line(i).accountId =
                v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        });
        connect(w.type, &QComboBox::currentIndexChanged, this, [this, i, box = w.type] {
            if (i >= m_draft.lines().size())
                return;
            const QString type = box->currentData().toString();
            m_draft.line(i).type = type.isEmpty() ? JournalDraft::kDebit : type;
            refreshTotals();
        });
        connect(w.amount, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (i >= m_draft.lines().size())
                return;
            // The text is kept as typed, so a rebuild puts back exactly what the user entered,
            // even a half-typed number.
            m_draft.line(i).amountText = text;
            refreshTotals();
        });
        w.account->setEnabled(!m_saving);
        w.type->setEnabled(!m_saving);
        m_lineColumn->addWidget(card);
        m_lines.append(w);
        chain << w.account << w.type << w.amount;
    }
    // The old chain was made for the replaced fields. The pointer is null on the first build,
    // where delete does nothing.
    delete m_chain;
    // Enter follows the order narration, then account, type and amount of each line in turn.
    m_chain = FormKeys::chain(chain, [this] { DialogKeys::save(this); });
    // The rows are new widgets: Tab reaches them where they stand, between
    // the narration and "Add Line", not after the dialog's buttons.
    PageFocus::tabInReadingOrder(this);
    refreshTotals();
}

// The draft does the adding; the conversion to double serves only the text shown.
void JournalEntryDialog::refreshTotals() {
    m_debit->setText(QStringLiteral("Debit: ") +
                     CurrencyUtils::format(m_draft.debitTotal().toDouble()));
    m_credit->setText(QStringLiteral("Credit: ") +
                      CurrencyUtils::format(m_draft.creditTotal().toDouble()));
}

// Besides the buttons, this locks each line's account and type. The remove button is tested first
// because rows built with the minimum of lines have none.
void JournalEntryDialog::setSaving(bool saving) {
    m_saving = saving;
    m_dateButton->setEnabled(!saving);
    m_addLine->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    for (const LineWidgets& w : m_lines) {
        w.account->setEnabled(!saving);
        w.type->setEnabled(!saving);
        if (w.remove)
            w.remove->setEnabled(!saving);
    }
    showSaving(m_save, m_ring, saving);
}
