/*
 * Builds one form for both a new and an existing bank account, the optional account given at
 * construction deciding between them. The constructor fills the six fields, and form() reads them
 * back as typed for both the unsaved-work check and save(). A click on the button or the key chain
 * starts save(), which checks the nickname, sends the form to the repository and waits. The saving
 * flag blocks a second save meanwhile, and since the page can be destroyed during the wait, its
 * members are touched afterwards only once the guard pointer is tested.
 */
#include "features/accounting/books/add_bank_screen.h"

#include "core/repositories/accounting_repository.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

AddBankScreen::AddBankScreen(std::optional<BankAccount> bank, QWidget* parent)
    : QWidget(parent), m_bank(std::move(bank)) {
    setObjectName(QStringLiteral("AddBankScreen"));
    const QString heading =
        isEdit() ? QStringLiteral("Edit Bank Account") : QStringLiteral("Add Bank Account");
    const FormPageFrame frame = buildFormPageFrame(this, heading, 12);
    QVBoxLayout* outer = frame.outer;
    QScrollArea* scroll = frame.scroll;
    QWidget* host = frame.host;
    QVBoxLayout* column = frame.column;
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);
    const BankForm start = m_bank ? BankForm::of(*m_bank) : BankForm{};

    const auto field = [&](const QString& text, const char* name, Glyph glyph,
                           const QString& hint) {
        auto* f = new QLineEdit(text, host);
        f->setObjectName(QLatin1String(name));
        f->setPlaceholderText(hint);
        f->addAction(glyphs::icon(glyph, grey, 18), QLineEdit::LeadingPosition);
        return f;
    };
    m_name = field(start.name, "nicknameField", Glyph::Bank, QStringLiteral("e.g. SBI Current"));
    m_nameError = FormLabels::helpLabel(host, QStringLiteral("nicknameError"));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Account Nickname *"), m_name, host, m_nameError));
    m_bankName = field(start.bankName, "bankNameField", Glyph::Storefront,
                       QStringLiteral("e.g. State Bank of India"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Bank Name"), m_bankName, host));
    m_accountNumber = field(start.accountNumber, "accountNumberField", Glyph::Hash, {});
    m_accountNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typing accepts digits and spaces up to 30 characters; the pattern also matches empty text,
    // so the number may be left out.
    m_accountNumber->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9 ]{0,30}")), m_accountNumber));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Account Number"), m_accountNumber, host));
    m_ifsc = field(start.ifsc, "ifscField", Glyph::Tag, {});
    m_ifsc->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_ifsc->setMaxLength(11);
    // Capitals as typed.
    connect(m_ifsc, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end, so its place is kept and put back for edits in the
        // middle. It does not emit textEdited, so this handler does not call itself.
        const int at = m_ifsc->cursorPosition();
        m_ifsc->setText(text.toUpper());
        m_ifsc->setCursorPosition(at);
    });
    column->addLayout(FormLabels::labelled(QStringLiteral("IFSC Code"), m_ifsc, host));
    m_upi = field(start.upi, "upiField", Glyph::Wallet, QStringLiteral("e.g. shop@upi"));
    column->addLayout(FormLabels::labelled(QStringLiteral("UPI ID"), m_upi, host));
    m_opening = field(start.openingBalance, "openingBalanceField", Glyph::Money, {});
    m_opening->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An overdrawn account opens below zero.
    acceptDecimalOnly(m_opening, DecimalSign::Signed, 2);
    column->addLayout(FormLabels::labelled(QStringLiteral("Opening Balance (₹)"), m_opening, host));
    column->addSpacing(6);

    m_save = new QPushButton(host);
    m_save->setObjectName(QStringLiteral("saveBankButton"));
    m_save->setMinimumHeight(48);
    m_ring = ui::ringInButton(m_save, 20);
    column->addWidget(m_save);
    column->addStretch(1);
    outer->addWidget(scroll, 1);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Typing only takes the error away, once the name holds more than spaces; setting it is left
    // to save().
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        if (m_nameError->isVisible() && !m_name->text().trimmed().isEmpty()) {
            m_nameError->hide();
            AppTheme::setInputError(m_name, false);
        }
    });
    FormKeys::chain({m_name, m_bankName, m_accountNumber, m_ifsc, m_upi, m_opening},
                    [this] { save(); });
    setSaving(false);
    m_name->setFocus();
    // The form as opened is captured here, after the fields are filled, so prefilled text is not
    // taken for unsaved work, and typing something and undoing it counts as no change.
    LeaveGuard::install(this, [this, opened = form().body()] { return form().body() != opened; });
}

BankForm AddBankScreen::form() const {
    return {m_name->text(), m_bankName->text(), m_accountNumber->text(),
            m_ifsc->text(), m_upi->text(),      m_opening->text()};
}

void AddBankScreen::setSaving(bool saving) {
    m_saving = saving;
    ui::showSaving(m_save, m_ring, saving,
                   buttonText(isEdit() ? QStringLiteral("Update Bank Account")
                                       : QStringLiteral("Add Bank Account")));
}

QCoro::Task<> AddBankScreen::save() {
    if (m_saving)
        co_return;
    const BankForm f = form();
    const bool missing = !f.hasName();
    // Set on each attempt, so a name corrected since the last one also clears the error. A missing
    // name leaves before anything is sent.
    m_nameError->setText(missing ? QStringLiteral("Required") : QString());
    m_nameError->setVisible(missing);
    AppTheme::setTextTone(m_nameError, AppTheme::Tone::Danger);
    AppTheme::setInputError(m_name, missing);
    if (missing) {
        m_name->setFocus();
        co_return;
    }
    // Without this stop an edited account with no id would be passed on as nullopt, the same value
    // a new account gives.
    if (m_bank && !m_bank->id) {
        MessageBar::show(this,
                         QStringLiteral("This bank account cannot be changed: it has no id."));
        co_return;
    }
    QPointer<AddBankScreen> self(this);
    setSaving(true);
    try {
        const std::optional<qint64> id = m_bank ? m_bank->id : std::nullopt;
        const AccountingRepository::Saved reply =
            co_await AccountingRepository::instance().saveBank(id, f);
        // The page may have been destroyed during the wait; self is then null and no member may be
        // touched.
        if (!self)
            co_return;
        if (reply.success) {
            // This path returns early, so it ends the saving state itself before listeners and the
            // navigator are told; true is the result BanksScreen waits for.
            setSaving(false);
            emit saved();
            if (Navigator* nav = Navigator::of(this))
                nav->remove(this, true);
            co_return;
        }
        // A refusal keeps the page open with its text and falls through to the end, where the
        // button is released for another try.
        MessageBar::show(
            this, reply.message.isEmpty() ? QStringLiteral("Failed to save") : reply.message);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (self)
        setSaving(false);
}
