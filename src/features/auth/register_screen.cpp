/*
 * Collects name, address and a repeated password, and registers the account through the session
 * store. The button and Enter in the last field both lead to createAccount(), which stops if a
 * registration is running or validate() reports an error. After the awaited call it either shows
 * the returned error or replaces the route. The wait can outlast the page, so later code first
 * checks a guarded pointer, and the navigator is fetched beforehand.
 */
#include "features/auth/register_screen.h"

#include "core/services/auth_service.h"
#include "core/utils/error_utils.h"
#include "features/auth/auth_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The English text is itself what gets translated, so rewording a literal below also changes what
// translateUiText() is asked for.
QString t(const char* english) {
    return translateUiText(QString::fromUtf8(english));
}

}  // namespace

RegisterScreen::RegisterScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RegisterScreen"));
    QVBoxLayout* column = centredAuthColumn(this);

    QLabel* logo = logoImage(100, this);
    // logoImage() can return null, in which case the drawn badge takes its place and the layout
    // still gets a widget.
    if (!logo)
        logo = logoBadge(64, 16, 24, this);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto* appTitle = new QLabel(QStringLiteral("Veltrona ERP"), this);
    appTitle->setAlignment(Qt::AlignCenter);
    AppTheme::setFontSize(appTitle, 22, QFont::Bold);
    column->addWidget(appTitle);
    column->addSpacing(16);

    auto* heading = new QLabel(this);
    AppTheme::setFontSize(heading, 20, QFont::Bold);
    auto* lead = new QLabel(this);
    lead->setWordWrap(true);
    AppTheme::setTextTone(lead, AppTheme::Tone::Muted);
    AppTheme::setFontSize(lead, 13);
    column->addWidget(heading);
    column->addWidget(lead);
    column->addSpacing(6);

    m_name = new FormField(QStringLiteral("fullName"), AuthIcon::Person, this);
    m_email = new FormField(QStringLiteral("email"), AuthIcon::Envelope, this);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password = new FormField(QStringLiteral("password"), AuthIcon::Lock, this);
    m_confirm = new FormField(QStringLiteral("confirmPassword"), AuthIcon::Lock, this);
    // Both password fields are handed to one object, so they share a single visibility control.
    m_visibility = new PasswordVisibility({m_password, m_confirm}, this);
    for (FormField* field : {m_name, m_email, m_password, m_confirm}) column->addWidget(field);
    // Enter moves field to field and creates the account from the last.
    FormKeys::chain({m_name->edit(), m_email->edit(), m_password->edit(), m_confirm->edit()},
                    [this] { createAccount(); });

    m_create = new BusyButton(this);
    m_create->setObjectName(QStringLiteral("createAccountButton"));
    column->addSpacing(4);
    column->addWidget(m_create);

    auto* signInRow = new QHBoxLayout;
    signInRow->setSpacing(0);
    auto* haveAccount = new QLabel(this);
    AppTheme::setTextTone(haveAccount, AppTheme::Tone::Muted);
    QPushButton* signInLink = linkButton(QStringLiteral("signInLink"), this);
    signInRow->addStretch();
    signInRow->addWidget(haveAccount);
    signInRow->addWidget(signInLink);
    signInRow->addStretch();
    column->addLayout(signInRow);

    connect(m_create, &QPushButton::clicked, this, [this] { createAccount(); });
    connect(signInLink, &QPushButton::clicked, this, [this] {
        // The navigator is looked up at click time, since the page may not be inside one yet while
        // it is being built. Without one the link does nothing.
        if (Navigator* nav = Navigator::of(this))
            nav->pushReplacement(QStringLiteral("/login"));
    });

    // Fills the texts left empty above, together in one function that can be run again. The widget
    // pointers are captured by copy because the locals end with the constructor.
    bindUiTexts(this, [=, this] {
        heading->setText(t("Create Account"));
        lead->setText(t("Register to get started with Veltrona ERP"));
        m_name->setLabel(t("Full Name"));
        m_email->setLabel(t("Email Address"));
        m_password->setLabel(t("Password"));
        m_confirm->setLabel(t("Confirm Password"));
        m_create->setLabel(t("Create Account"));
        haveAccount->setText(t("Already have an account?") + QLatin1Char(' '));
        signInLink->setText(buttonText(t("Sign In")));
    });
}

// Every field is tested even after an earlier one fails, and each gets either a text or an empty
// error, so messages from the previous attempt vanish. The return value is then read from those
// errors.
bool RegisterScreen::validate() {
    m_name->setError(m_name->text().trimmed().isEmpty() ? t("Name is required") : QString());

    const QString email = m_email->text().trimmed();
    if (email.isEmpty())
        m_email->setError(t("Email is required"));
    else if (!email.contains(QLatin1Char('@')))
        m_email->setError(t("Enter a valid email"));
    else
        m_email->setError({});

    // Passwords are taken exactly as typed: blanks count.
    const QString password = m_password->text();
    if (password.isEmpty())
        m_password->setError(t("Password is required"));
    else if (password.size() < 6)
        m_password->setError(t("Minimum 6 characters"));
    else
        m_password->setError({});

    // Compared with the password as typed, whatever its length. "abc" twice gives only the length
    // error, and two empty fields give only "Password is required".
    m_confirm->setError(m_confirm->text() != password ? t("Passwords do not match") : QString());

    return m_name->error().isEmpty() && m_email->error().isEmpty() &&
           m_password->error().isEmpty() && m_confirm->error().isEmpty();
}

// The flag stops a second createAccount(), which Enter could otherwise start; the button shows the
// same state to the user. Both are set here so that they cannot drift apart.
void RegisterScreen::setBusy(bool busy) {
    m_busy = busy;
    m_create->setBusy(busy);
}

QCoro::Task<> RegisterScreen::createAccount() {
    if (m_busy || !validate())
        co_return;
    // The page may be destroyed while the server is awaited. This pointer then reads null, and the
    // coroutine leaves without touching a member.
    QPointer<RegisterScreen> self(this);
    // Taken now: a successful registration makes the root view move on at
    // once, and this page then no longer sits on the stack.
    QPointer<Navigator> nav = Navigator::of(this);
    setBusy(true);
    // The callers discard the task, so a failure has to be caught and shown here or it would be
    // lost. The busy state is lifted as well, which lets the user try again.
    try {
        const auto name = m_name->text().trimmed();
        const auto email = m_email->text().trimmed();
        const auto password = m_password->text();
        // The result holds an error text when the registration was refused and is empty on
        // success, so a set value means failure.
        const std::optional<QString> error =
            co_await stores<AuthService>().registerUser(name, email, password);
        if (!self)
            co_return;
        setBusy(false);
        if (error) {
            MessageBar::show(this, *error, QColor::fromRgba(MessageBar::kRed));
            co_return;
        }
        // Uses the navigator taken before the wait, because a lookup from this page could fail by
        // now. The guarded pointer also covers a navigator that has been destroyed.
        if (nav)
            nav->pushReplacement(QStringLiteral("/business-setup"));
    } catch (...) {
        if (self) {
            setBusy(false);
            MessageBar::show(this, friendlyError(std::current_exception()),
                             QColor::fromRgba(MessageBar::kRed));
        }
    }
}
