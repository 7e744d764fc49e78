/*
 * Runs a password reset in two stages on one page, with m_codeSent telling them apart. First the
 * page asks for an email and requestCode() has a code sent; success sets m_codeSent, and refresh()
 * then reveals the code and password fields. After that the main button calls reset(), which
 * validates the fields, submits them and leaves the page. Both requests are coroutines that hold
 * the page busy while they wait, and they check that it still exists before touching it again.
 */
#include "features/auth/forgot_password_screen.h"

#include "core/services/auth_service.h"
#include "core/utils/error_utils.h"
#include "features/auth/auth_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/message_bar.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Looks the English text up at each call, so running the texts again picks up the current
// language.
QString msg(const char16_t* english) {
    return AppLocalizations::of().message(QStringView(english));
}

// Neutral bar for confirmations that are neither a failure nor a warning.
const QColor kDefaultBar = QColor::fromRgba(MessageBar::kPlain);
const QColor kRedBar = QColor::fromRgba(MessageBar::kRed);

}  // namespace

ForgotPasswordScreen::ForgotPasswordScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    QVBoxLayout* column = centredAuthColumn(this);

    QFrame* card = authCard(QStringLiteral("resetCard"), this);
    // The cast relies on authCard() giving its frame a QVBoxLayout.
    auto* form = static_cast<QVBoxLayout*>(card->layout());
    column->addWidget(card);

    auto* heading = new QLabel(card);
    AppTheme::setFontSize(heading, 20, QFont::Bold);
    m_stageText = new QLabel(card);
    m_stageText->setObjectName(QStringLiteral("stageText"));
    m_stageText->setWordWrap(true);
    AppTheme::setFontSize(m_stageText, 13);
    AppTheme::setTextRole(m_stageText, AppTheme::TextRole::Soft);
    form->addWidget(heading);
    form->addWidget(m_stageText);
    form->addSpacing(6);

    m_email = new FormField(QStringLiteral("email"), AuthIcon::Envelope, card);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_code = new FormField(QStringLiteral("code"), AuthIcon::Pin, card);
    // The hint only suggests a keyboard to input methods and filters nothing; the length limit is
    // what the input enforces.
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->edit()->setMaxLength(6);
    m_password = new FormField(QStringLiteral("newPassword"), AuthIcon::Lock, card);
    m_confirm = new FormField(QStringLiteral("confirmNewPassword"), AuthIcon::Lock, card);
    // The first field in the list carries the eye, so the new password gets it and the
    // confirmation follows along.
    m_visibility = new PasswordVisibility({m_password, m_confirm}, this);
    for (FormField* field : {m_email, m_code, m_password, m_confirm}) form->addWidget(field);

    m_main = new BusyButton(card);
    m_main->setObjectName(QStringLiteral("mainButton"));
    form->addWidget(m_main);
    m_resend = linkButton(QStringLiteral("resendCodeLink"), card);
    form->addWidget(m_resend, 0, Qt::AlignHCenter);
    QPushButton* back = linkButton(QStringLiteral("backToLoginLink"), card);
    form->addWidget(back, 0, Qt::AlignHCenter);

    const auto pressMain = [this] {
        // Disabling the button does not stop Enter in a field from getting here, so this check is
        // what prevents a second request while one runs.
        if (m_busy)
            return;
        if (m_codeSent)
            reset();
        else
            requestCode();
    };
    connect(m_main, &QPushButton::clicked, this, pressMain);
    for (FormField* field : {m_email, m_code, m_password, m_confirm})
        connect(field->edit(), &QLineEdit::returnPressed, this, pressMain);
    connect(m_resend, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            requestCode();
    });
    connect(back, &QPushButton::clicked, this, [this] { leave(); });

    // heading and back are locals, so the closure keeps copies of their pointers; the other
    // widgets are reached through this.
    bindUiTexts(this, [=, this] {
        heading->setText(msg(u"Reset Password"));
        m_email->setLabel(msg(u"Email"));
        m_code->setLabel(msg(u"Verification Code"));
        m_password->setLabel(msg(u"New Password"));
        m_confirm->setLabel(msg(u"Confirm New Password"));
        m_resend->setText(buttonText(msg(u"Resend Code")));
        back->setText(buttonText(msg(u"Back to Login")));
        refresh();
    });
    refresh();
}

// Derives the whole look from m_codeSent and m_busy, so it can be called at any time and must be
// called after either changes.
void ForgotPasswordScreen::refresh() {
    m_stageText->setText(
        m_codeSent ? msg(u"Enter the 6-digit code sent to your email and choose a new password.")
                   : msg(u"Enter your account email and we'll send you a verification code."));
    // The address is locked once a code is sent, so that resending and resetting use the one the
    // code was requested for.
    m_email->edit()->setReadOnly(m_codeSent);
    m_email->edit()->setEnabled(!m_codeSent);
    m_code->setVisible(m_codeSent);
    m_password->setVisible(m_codeSent);
    m_confirm->setVisible(m_codeSent);
    m_main->setLabel(m_codeSent ? msg(u"Reset Password") : msg(u"Send Reset Code"));
    m_resend->setVisible(m_codeSent);
    m_resend->setEnabled(!m_busy);
}

void ForgotPasswordScreen::setBusy(bool busy) {
    // Set before refresh(), which reads it to enable or disable the resend link.
    m_busy = busy;
    m_main->setBusy(busy);
    refresh();
}

void ForgotPasswordScreen::leave() {
    // Outside a navigator there is nothing to remove the page from, and the call does nothing.
    if (Navigator* nav = Navigator::of(this))
        nav->remove(this);
}

// Checks every field without stopping at the first failure, so all messages appear at once and old
// ones are cleared. The result is read back from the fields' own error texts.
bool ForgotPasswordScreen::validate() {
    const QString email = m_email->text().trimmed();
    if (email.isEmpty())
        m_email->setError(msg(u"Required"));
    else if (!email.contains(QLatin1Char('@')))
        m_email->setError(msg(u"Enter a valid email"));
    else
        m_email->setError({});

    // Blanks around the code do not count: "1234" with a blank on each side fills the input but
    // leaves four characters and is refused.
    m_code->setError(m_code->text().trimmed().size() != 6 ? msg(u"Enter the 6-digit code")
                                                          : QString());

    // Passwords are taken exactly as typed: blanks count.
    const QString password = m_password->text();
    // "abcd" fails on length with its 4 characters, while six blanks pass.
    if (password.isEmpty())
        m_password->setError(msg(u"Required"));
    else if (password.size() < 6)
        m_password->setError(msg(u"Password must be at least 6 characters"));
    else
        m_password->setError({});

    // When both are empty they match, so only the password field shows a message.
    m_confirm->setError(m_confirm->text() != password ? msg(u"Passwords do not match") : QString());

    return m_email->error().isEmpty() && m_code->error().isEmpty() &&
           m_password->error().isEmpty() && m_confirm->error().isEmpty();
}

QCoro::Task<> ForgotPasswordScreen::requestCode() {
    const QString email = m_email->text().trimmed();
    // validate() is no use here: in the first stage it would fail on the hidden code and password
    // fields. This check repeats only its email rules and reports in the bar.
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        MessageBar::show(this, msg(u"Enter a valid email"), kRedBar);
        co_return;
    }
    // The page can be closed during the wait. The QPointer turns null when that happens, and the
    // coroutine then ends without touching a member.
    QPointer<ForgotPasswordScreen> self(this);
    setBusy(true);
    try {
        // An empty optional means success; a value is the message to show.
        const std::optional<QString> error = co_await stores<AuthService>().forgotPassword(email);
        if (!self)
            co_return;
        if (!error)
            m_codeSent = true;  // a failed resend keeps the second stage
        // Comes after m_codeSent is set, so the refresh() inside it shows the second stage as the
        // busy state ends.
        setBusy(false);
        if (error)
            MessageBar::show(this, *error, kRedBar);
        else
            MessageBar::show(this,
                             msg(u"If an account exists for this email, a reset code has "
                                 u"been sent."),
                             kDefaultBar);
    } catch (...) {
        // A failure that arrives after the page has gone is dropped, as there is nowhere left to
        // show it.
        if (self) {
            setBusy(false);
            MessageBar::show(this, friendlyError(std::current_exception()), kRedBar);
        }
    }
}

QCoro::Task<> ForgotPasswordScreen::reset() {
    if (!validate())
        co_return;
    QPointer<ForgotPasswordScreen> self(this);
    setBusy(true);
    try {
        // Read into locals before the wait, so the request does not depend on the inputs
        // afterwards.
        const auto email = m_email->text().trimmed();
        const auto code = m_code->text().trimmed();
        const auto password = m_password->text();
        const std::optional<QString> error =
            co_await stores<AuthService>().resetPassword(email, code, password);
        if (!self)
            co_return;
        setBusy(false);
        if (error) {
            // The page stays in the second stage with the typed values in place, so the user can
            // correct them or ask for another code.
            MessageBar::show(this, *error, kRedBar);
            co_return;
        }
        // The bar belongs to the window, so it stays while this page goes.
        MessageBar::show(this, msg(u"Password reset successfully. Please sign in."), kDefaultBar);
        // Last on purpose: it takes the page out of the navigator, so nothing after it may use the
        // page.
        leave();
    } catch (...) {
        if (self) {
            setBusy(false);
            MessageBar::show(this, friendlyError(std::current_exception()), kRedBar);
        }
    }
}
