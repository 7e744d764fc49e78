/*
 * Builds the input forms and the problem list used by the e-invoice and e-way bill workflow. Each
 * constructor lays out its widgets and connects the buttons to accept() or reject(); whoever
 * opened the dialog then reads the texts through the field accessors. The small helpers below give
 * the dialogs a common column, button row and field behaviour, while the IRN form builds its own
 * inside a scroll area. Typing is shaped in some fields, by capitals or permitted characters, but
 * no confirm button depends on what was entered. Object names give each dialog and its main
 * widgets a stable handle for lookup.
 */
#include "features/business/einvoice_dialogs.h"

#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QVBoxLayout* frame(QDialog* dialog, const QString& title) {
    QVBoxLayout* column = ui::dialogColumn(dialog, translateUiText(title), 10);
    return column;
}

// Appends the Cancel and confirm row and returns the confirm button, which the constructors pass
// on to DialogKeys::install(). Call it after the fields have been added, because the row goes to
// the end of the column.
QPushButton* addButtons(QDialog* dialog, QVBoxLayout* column, const QString& confirm,
                        const char* confirmName) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(translateUiText(QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* ok = new QPushButton(translateUiText(confirm), dialog);
    ok->setObjectName(QLatin1String(confirmName));
    // The default button is the one QDialog presses when Enter reaches the dialog.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    return ok;
}

QLineEdit* field(QDialog* dialog, const char* name) {
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Letters typed in capitals, as the portals print them.
void capitals(QLineEdit* edit) {
    // textEdited fires for the user's edits but not for setText(), so the replacement below does
    // not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText() moves the cursor to the end, so its place is saved and restored. Typing
            // "h" after the M of "M12" gives "Mh12" with the cursor at 2; the text becomes "MH12"
            // and the cursor returns to 2 instead of staying at 4.
            const int at = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(at);
        }
    });
}

// Digits (and what a person types around them), never letters.
void numeric(QLineEdit* edit, const QString& pattern) {
    // The validator refuses keystrokes that cannot match the whole pattern. QLineEdit emits
    // returnPressed only for acceptable text, so patterns starting at {0, keep Enter working in an
    // empty field. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    // This is merely a hint to on-screen keyboards; the validator does the enforcing.
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
}

}  // namespace

TransportDialog::TransportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("transportDialog"));
    setFixedWidth(400);
    QVBoxLayout* column = frame(this, QStringLiteral("Transport Details"));
    m_distance = field(this, "distanceField");
    // Up to 12 digits, spaces and dots pass, so "1 250.5" can be typed and "12km" stops at "12".
    // The text may still not be a number, as with "1..2".
    numeric(m_distance, QStringLiteral("[0-9 .]{0,12}"));
    column->addLayout(FormLabels::labelled(
        translateUiText(QStringLiteral("Approx. distance (km) *")), m_distance, this));
    m_vehicle = field(this, "vehicleField");
    m_vehicle->setPlaceholderText(QStringLiteral("MH12AB1234"));
    capitals(m_vehicle);
    column->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("Vehicle number")), m_vehicle, this));
    m_transporterName = field(this, "transporterNameField");
    column->addLayout(FormLabels::labelled(translateUiText(QStringLiteral("Transporter name")),
                                           m_transporterName, this));
    m_transporterId = field(this, "transporterIdField");
    capitals(m_transporterId);
    // The note is created before the row that holds it, since labelled() takes it as an argument.
    auto* note = new QLabel(
        translateUiText(QStringLiteral("Vehicle number or transporter ID is required")), this);
    note->setObjectName(QStringLiteral("transporterNote"));
    note->setWordWrap(true);
    AppTheme::setFontSize(note, 12);
    AppTheme::setTextTone(note, AppTheme::Tone::Muted);
    column->addLayout(FormLabels::labelled(
        translateUiText(QStringLiteral("Transporter ID / GSTIN")), m_transporterId, this, note));
    note->show();
    QPushButton* create =
        addButtons(this, column, QStringLiteral("Create JSON"), "createJsonButton");
    // The fields are listed in the order they stand on the form; a field added to the layout
    // belongs in this list at the same place.
    FormKeys::chain({m_distance, m_vehicle, m_transporterName, m_transporterId},
                    [this] { DialogKeys::save(this); });
    DialogKeys::install(this, create);
}

IrnDialog::IrnDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("irnDialog"));
    setFixedWidth(460);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The form sits in a scroll area so that its buttons stay reachable on a short screen. Widgets
    // below are therefore parented to content, while accept() and reject() still belong to the
    // dialog.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The title must be set before the next statement, which reads it back through windowTitle().
    setWindowTitle(translateUiText(QStringLiteral("Enter e-Invoice Details")));
    QVBoxLayout* column = ui::dialogColumn(content, windowTitle(), 10);

    m_paste = new QPlainTextEdit(content);
    m_paste->setObjectName(QStringLiteral("pasteField"));
    // QPlainTextEdit would otherwise insert a tab character, and the keyboard could not leave the
    // field with Tab.
    m_paste->setTabChangesFocus(true);
    // The height follows the font: four text lines plus 16 pixels, so a line spacing of 17 gives 4
    // * 17 + 16 = 84. A longer response scrolls inside the field.
    const int line = m_paste->fontMetrics().lineSpacing();
    m_paste->setFixedHeight(4 * line + 16);
    auto* note = new QLabel(
        translateUiText(QStringLiteral("Includes the signed QR code printed on the invoice")),
        content);
    note->setWordWrap(true);
    AppTheme::setFontSize(note, 12);
    AppTheme::setTextTone(note, AppTheme::Tone::Muted);
    column->addLayout(FormLabels::labelled(
        translateUiText(QStringLiteral("Paste IRP response (JSON)")), m_paste, content, note));
    note->show();
    auto* orType = new QLabel(
        QStringLiteral("— ") + translateUiText(QStringLiteral("or type")) + QStringLiteral(" —"),
        content);
    orType->setObjectName(QStringLiteral("orTypeLabel"));
    orType->setAlignment(Qt::AlignCenter);
    AppTheme::setTextTone(orType, AppTheme::Tone::Muted);
    column->addWidget(orType);
    m_irn = new QLineEdit(content);
    m_irn->setObjectName(QStringLiteral("irnField"));
    column->addLayout(FormLabels::labelled(translateUiText(QStringLiteral("IRN (64 characters)")),
                                           m_irn, content));
    m_ack = new QLineEdit(content);
    m_ack->setObjectName(QStringLiteral("ackField"));
    column->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("Ack No.")), m_ack, content));
    // This repeats the wiring of addButtons(), which parents its buttons to the dialog; here they
    // belong to content and scroll with the fields.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(translateUiText(QStringLiteral("Cancel")), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QPushButton(translateUiText(QStringLiteral("Save")), content);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(save);
    column->addLayout(row);
    // The paste field is left out of the chain: Enter starts a new line there, which multi-line
    // JSON needs.
    FormKeys::chain({m_irn, m_ack}, [this] { DialogKeys::save(this); });
    // Whole on a laptop screen; scrolls only where the screen is shorter.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), 560));
    DialogKeys::install(this, save);
}

EwayBillDialog::EwayBillDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ewayBillDialog"));
    setFixedWidth(400);
    QVBoxLayout* column = frame(this, QStringLiteral("Enter E-way Bill"));
    m_number = field(this, "ewbNumberField");
    // The limit of 20 leaves room for grouping: "1234 5678 9012" is 12 digits and 2 spaces, 14
    // characters in all.
    numeric(m_number, QStringLiteral("[0-9 ]{0,20}"));
    column->addLayout(FormLabels::labelled(
        translateUiText(QStringLiteral("E-way bill no. (12 digits)")), m_number, this));
    // The date is free text without a validator; the label alone tells the expected form.
    m_valid = field(this, "validUptoField");
    column->addLayout(FormLabels::labelled(
        translateUiText(QStringLiteral("Valid up to (DD/MM/YYYY)")), m_valid, this));
    QPushButton* save = addButtons(this, column, QStringLiteral("Save"), "saveButton");
    FormKeys::chain({m_number, m_valid}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, save);
}

ProblemsDialog::ProblemsDialog(const QString& title, const QStringList& problems, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("problemsDialog"));
    QVBoxLayout* column = frame(this, title);
    auto* scroll = new QScrollArea(this);
    // The content follows the fixed width, and a list taller than 420 pixels scrolls, so many
    // problems cannot push the OK button off the screen.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(460);
    scroll->setMaximumHeight(420);
    // The list is created without a parent; setWidget() below hands it to the scroll area, which
    // then owns it.
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    const QPixmap mark =
        glyphs::pixmap(Glyph::ErrorOutline, AppTheme::tone(AppTheme::Tone::Danger), 16);
    ui::addMarkedLines(lines, list, problems, mark, QStringLiteral("problemLine"));
    scroll->setWidget(list);
    column->addWidget(scroll);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(translateUiText(QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    column->addLayout(row);
    // With the focus on OK, the list can be dismissed from the keyboard straight away.
    ok->setFocus();
}
