/*
 * Collects the details of a new user and leaves them for the caller to read; nothing here sends a
 * request. The constructor builds the fields and ties the button and the Enter key to submit,
 * which either asks for the missing text over the dialog or accepts it. The getters read the
 * widgets themselves, so the caller has to fetch the values while the dialog still exists.
 */
#include "features/settings/add_user_dialog.h"

#include "core/models/business_user.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddUserDialog::AddUserDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("addUserDialog"));
    setWindowTitle(QStringLiteral("Add User"));
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    // Room under the buttons for the message bar, so it never hides them.
    column->setContentsMargins(24, 20, 24, 64);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Add User"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    AppTheme::setTextStyle(title, AppTheme::TextStyle::DialogTitle);
    column->addWidget(title);

    const QColor muted = AppTheme::tone(AppTheme::Tone::Muted);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->addAction(glyphs::icon(Glyph::Person, muted, 18), QLineEdit::LeadingPosition);
    column->addLayout(FormLabels::labelled(QStringLiteral("Full Name *"), m_name, this));
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("emailField"));
    // A hint for input methods such as on-screen keyboards; it doesn't check the address, and
    // submit tests just for empty text.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->addAction(glyphs::icon(Glyph::Inbox, muted, 18), QLineEdit::LeadingPosition);
    column->addLayout(FormLabels::labelled(QStringLiteral("Email *"), m_email, this));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    column->addLayout(FormLabels::labelled(QStringLiteral("Password *"), m_password, this));
    m_role = new QComboBox(this);
    m_role->setObjectName(QStringLiteral("roleBox"));
    // The item's text is the shown name and its data the role code, which role() returns. The
    // first item added to an empty box becomes the current one, so submit has no need to test the
    // role.
    for (const QString& role : BusinessUser::assignableRoles())
        m_role->addItem(BusinessUser::roleName(role), role);
    column->addLayout(FormLabels::labelled(QStringLiteral("Role"), m_role, this));

    QPushButton* add = ui::cancelAndConfirm(this, column, QStringLiteral("Add User"),
                                            QStringLiteral("acceptButton"));
    // QDialog presses an auto-default button on Enter in a line edit; turning that off leaves
    // Enter to the field chain below.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &AddUserDialog::submit);
    FormKeys::chain({m_name, m_email, m_password}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, add);
}

QString AddUserDialog::name() const {
    return m_name->text();
}

QString AddUserDialog::email() const {
    return m_email->text();
}

QString AddUserDialog::password() const {
    return m_password->text();
}

QString AddUserDialog::role() const {
    return m_role->currentData().toString();
}

// Spaces count as text here; the server trims the name and e-mail.
void AddUserDialog::submit() {
    if (m_name->text().isEmpty() || m_email->text().isEmpty() || m_password->text().isEmpty()) {
        MessageBar::show(this, QStringLiteral("All fields are required"),
                         QColor::fromRgba(MessageBar::kPlain));
        return;
    }
    // Closing hides the dialog but keeps the fields' text, so the getters still work after this.
    accept();
}
