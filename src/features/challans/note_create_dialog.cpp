/*
 * Collects the fields of a new note, checks them and sends them while the dialog stays open. The
 * constructor builds only the inputs of the given kind, so the pointers of the other kinds stay
 * null, and draft() and setBusy() test for that. Both save buttons end in submit(), which takes a
 * copy of the form with draft(), stops on a missing field and otherwise starts send(). Only an
 * accepted reply closes the dialog, after which the caller reads reply(), andNew() and draft()
 * from it.
 */
#include "features/challans/note_create_dialog.h"
#include "ui_base/widgets/dialog_keys.h"

#include "core/platform/clock.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These bounds go to the date picker only; setDate() does not check them, so a date set from code
// may lie outside.
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2030, 1, 1);

QPlainTextEdit* twoLines(QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    // Tab moves on to the next field instead of typing a tab character into the text.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    // Two text lines plus 16 pixels of room: a line spacing of 15 gives a box 46 high.
    edit->setFixedHeight(line * 2 + 16);
    return edit;
}

// Why the server did not take the note; empty when it did.
QString refusalText(const NoteWriteReply& reply) {
    if (reply.success)
        return {};
    // An empty text would count as accepted, so a refusal without a message still has to return
    // some words.
    return reply.message.isEmpty() ? QStringLiteral("Failed") : reply.message;
}

}  // namespace

NoteCreateDialog::NoteCreateDialog(NoteKind kind, QList<NoteCustomer> customers, Submit send,
                                   QWidget* parent, QString partiesError)
    : SendingDialog(parent),
      m_kind(kind),
      m_customers(std::move(customers)),
      m_submit(std::move(send)),
      m_date(Clock::today()) {
    const NoteTexts texts = NoteTexts::of(kind);
    setObjectName(QStringLiteral("noteCreateDialog"));
    setWindowTitle(texts.dialogTitle);
    setMinimumWidth(440);
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* heading = ui::plainLabel(texts.dialogTitle, content);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);

    const QString partyLabel = texts.partyLabel + QStringLiteral(" *");
    column->addWidget(ui::plainLabel(partyLabel, content));
    m_customer = new QComboBox(content);
    m_customer->setObjectName(QStringLiteral("customerBox"));
    m_customer->setAccessibleName(partyLabel);
    for (const NoteCustomer& c : m_customers) m_customer->addItem(c.name);
    // Adding the first item to an empty box selects it. Index -1 undoes that, so no party is taken
    // unless the user picks one.
    m_customer->setCurrentIndex(-1);
    m_customer->setPlaceholderText(partyLabel);
    column->addWidget(m_customer);
    if (!partiesError.isEmpty()) {
        QLabel* why = ui::plainLabel(partiesError, content);
        why->setObjectName(QStringLiteral("partiesError"));
        why->setWordWrap(true);
        AppTheme::setTextTone(why, AppTheme::Tone::Danger);
        column->addWidget(why);
        // With an error and no parties only the reason is shown; if there are parties despite the
        // error, the box stays visible above it.
        m_customer->setVisible(!m_customers.isEmpty());
    }

    // The tile asks for the date through a callback, so it can see the current m_date and not just
    // the one held at construction.
    m_dateBox = datePickerTile(
        content, [this] { return m_date; }, kFirstDay, kLastDay,
        [this](QDate picked) { setDate(picked); });
    column->addWidget(m_dateBox);

    // Each field keeps its label above it once it holds text.
    const auto labelled = [content, column](const QString& label, QWidget* field) {
        QLabel* above = ui::plainLabel(label, content);
        above->setBuddy(field);
        field->setAccessibleName(label);
        column->addWidget(above);
        column->addWidget(field);
    };
    // The inputs handed to FormKeys::chain at the end, in their order on the form. The multi-line
    // boxes are not added.
    QList<QWidget*> chain{m_customer};
    if (kind == NoteKind::Challan) {
        m_reference = new QLineEdit(content);
        m_reference->addAction(glyphs::icon(Glyph::Receipt, grey), QLineEdit::LeadingPosition);
        labelled(QStringLiteral("Invoice / Order Reference"), m_reference);
        m_notes = twoLines(content);
        m_notes->setObjectName(QStringLiteral("notesField"));
        labelled(QStringLiteral("Notes / Items Description"), m_notes);
        chain << m_reference;
    } else {
        m_amount = new QLineEdit(content);
        m_amount->setObjectName(QStringLiteral("amountField"));
        m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_amount->addAction(glyphs::icon(Glyph::Rupee, grey), QLineEdit::LeadingPosition);
        labelled(QStringLiteral("Amount (₹) *"), m_amount);
        m_reference = new QLineEdit(content);
        m_reference->addAction(glyphs::icon(Glyph::Receipt, grey), QLineEdit::LeadingPosition);
        labelled(QStringLiteral("Invoice Reference (optional)"), m_reference);
        m_reason = twoLines(content);
        m_reason->setObjectName(QStringLiteral("reasonField"));
        // A text box has no place for an icon inside: the notes icon leads
        // its label.
        auto* reasonLabel = new QWidget(content);
        auto* reasonLine = new QHBoxLayout(reasonLabel);
        reasonLine->setContentsMargins(0, 0, 0, 0);
        reasonLine->setSpacing(6);
        auto* notesIcon = new QLabel(reasonLabel);
        notesIcon->setObjectName(QStringLiteral("reasonIcon"));
        notesIcon->setPixmap(glyphs::pixmap(Glyph::Notes, grey, 16));
        reasonLine->addWidget(notesIcon);
        QLabel* reasonText = ui::plainLabel(QStringLiteral("Reason *"), reasonLabel);
        reasonText->setBuddy(m_reason);
        reasonLine->addWidget(reasonText, 1);
        m_reason->setAccessibleName(QStringLiteral("Reason *"));
        column->addWidget(reasonLabel);
        column->addWidget(m_reason);
        chain << m_amount << m_reference;
    }
    // Both branches above create m_reference, which is why it is named once here and why draft()
    // reads it without a null test.
    m_reference->setObjectName(QStringLiteral("referenceField"));

    // The label belongs to the base class; placing it here puts its text between the fields and
    // the buttons.
    errorLabel()->setParent(content);
    column->addWidget(errorLabel());

    m_cancel = new QPushButton(buttonText(QStringLiteral("Cancel")), content);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(m_cancel, AppTheme::ButtonVariant::Text);
    // One callback serves both buttons, with the flag telling them apart. The accessors used below
    // read m_save, so the buttons can be named and placed only after this assignment.
    m_save = SaveControls(
        content, [this](bool andNew) { submit(andNew); }, false);
    saveAndNewButton()->setObjectName(QStringLiteral("saveAndNewButton"));
    saveButton()->setObjectName(QStringLiteral("saveButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(saveAndNewButton());
    buttons->addWidget(saveButton());
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->addWidget(m_save.wrap(content, this));
    // Needs the inputs and m_save to exist, because it sets the idle state of them all.
    setBusy(false);
    FormKeys::chain(chain, [this] { DialogKeys::save(this); });
    // Sends the starting date through the setter, so the tile's text and m_date agree from the
    // beginning.
    setDate(m_date);
    DialogKeys::install(this, saveButton());
}

// Keeps the date and its text on the tile in step. The text is for display only; draft() takes the
// date from m_date.
void NoteCreateDialog::setDate(QDate date) {
    m_date = date;
    m_dateBox->setText(simple_note::dateBoxText(date));
}

NoteDraft NoteCreateDialog::draft() const {
    NoteDraft d;
    const int index = m_customer->currentIndex();
    // The box was filled in the order of m_customers, so index 2 is m_customers.at(2). With
    // nothing chosen the index is -1 and the draft's customer stays unset.
    if (index >= 0 && index < m_customers.size())
        d.customer = m_customers.at(index);
    d.date = m_date;
    d.reference = m_reference->text();
    if (m_notes)
        d.notes = m_notes->toPlainText();
    if (m_amount)
        d.amount = m_amount->text();
    if (m_reason)
        d.reason = m_reason->toPlainText();
    return d;
}

// Locks or frees the whole form. Null entries are fields that this kind does not have. Cancel is
// locked with the inputs, so a click on it cannot reject the dialog while a request is out.
void NoteCreateDialog::setBusy(bool busy) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_customer, m_dateBox, m_reference, m_notes,
                                                      m_amount, m_reason, m_cancel})
        if (w)
            w->setEnabled(!busy);
    m_save.setState(!busy, busy, buttonText(QStringLiteral("Save")), true);
}

void NoteCreateDialog::submit(bool andNew) {
    // Only a dialog still open, once: a second press while it sends does nothing.
    if (isBusy() || !isVisible() || result() == QDialog::Accepted)
        return;
    // Read once, so the check and the request work on the same values.
    const NoteDraft d = draft();
    // A value here is the text to show the user; no value means the draft is complete and may be
    // sent.
    if (const std::optional<QString> missing = simple_note::missingFields(m_kind, d)) {
        // Said in the message bar, in the plain colour: nothing failed, a
        // field is still to be filled.
        showError({});
        MessageBar::show(this, *missing, QColor::fromRgba(MessageBar::kPlain));
        return;
    }
    // The lambda holds copies of the callback and the draft, so the request does not depend on the
    // form. The task handle is dropped when this function returns; a QCoro task runs on without
    // it.
    QCoro::Task<> t = send([submit = m_submit, d] { return submit(d); }, andNew);
}

QCoro::Task<> NoteCreateDialog::send(std::function<QCoro::Task<NoteWriteReply>()> request,
                                     bool andNew) {
    // The base is named explicitly because this class's own send() hides the template. refusalText
    // tells it which replies count as refusals.
    const std::optional<NoteWriteReply> reply =
        co_await SendingDialog::send<NoteWriteReply>(std::move(request), refusalText);
    // Without an accepted reply nothing is stored and the dialog is not closed.
    if (!reply)
        co_return;
    // Both values are set before accept(), since the caller reads them once the dialog has closed.
    m_reply = *reply;
    m_andNew = andNew;
    accept();
}
