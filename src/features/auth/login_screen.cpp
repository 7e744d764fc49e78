/*
 * Builds the sign-in form, checks its input and runs the login without blocking the interface. A
 * click on the button or Enter in the password field starts signIn(), which goes on only when no
 * login is running and validate() finds no error. The coroutine then waits for the session store
 * and ends with a red message or a change of route. Because the page can be destroyed during that
 * wait, its members are touched afterwards only once a guarded pointer has shown that it still
 * exists.
 */
#include "features/auth/login_screen.h"

#include "core/services/auth_service.h"
#include "core/utils/error_utils.h"
#include "features/auth/auth_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/message_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The lookup runs on each call, so calling this again after a language change can give a different
// text; a stored result would stay as it was.
QString msg(const char16_t* english) {
    return AppLocalizations::of().message(QStringView(english));
}

}  // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoginScreen"));
    QVBoxLayout* column = centredAuthColumn(this);

    // Header: logo (or its badge), title, subtitle.
    QLabel* logo = logoImage(110, this);
    if (!logo)
        logo = logoBadge(72, 18, 28, this);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Veltrona ERP"), this);
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setFontSize(title, 26, QFont::Bold);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* subtitle = new QLabel(this);
    subtitle->setAlignment(Qt::AlignCenter);
    AppTheme::setFontSize(subtitle, 14);
    AppTheme::setTextRole(subtitle, AppTheme::TextRole::Soft);
    column->addWidget(subtitle);
    column->addSpacing(20);

    // The card with the form.
    QFrame* card = authCard(QStringLiteral("signInCard"), this);
    // The cast is unchecked: authCard must give its card a vertical box layout, or the addWidget
    // calls below act on the wrong type.
    auto* form = static_cast<QVBoxLayout*>(card->layout());
    auto* heading = new QLabel(card);
    AppTheme::setFontSize(heading, 20, QFont::Bold);
    auto* lead = new QLabel(card);
    AppTheme::setFontSize(lead, 13);
    AppTheme::setTextRole(lead, AppTheme::TextRole::Soft);
    form->addWidget(heading);
    form->addWidget(lead);
    form->addSpacing(6);

    m_email = new FormField(QStringLiteral("email"), AuthIcon::Envelope, card);
    // These hints steer input methods such as on-screen keyboards. An ordinary keyboard can still
    // type anything, so validate() has to check the address itself.
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password = new FormField(QStringLiteral("password"), AuthIcon::Lock, card);
    m_visibility = new PasswordVisibility({m_password}, this);
    form->addWidget(m_email);
    form->addWidget(m_password);

    QPushButton* forgot = linkButton(QStringLiteral("forgotPasswordLink"), card);
    form->addWidget(forgot, 0, Qt::AlignRight);

    m_signIn = new BusyButton(card);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    form->addWidget(m_signIn);

    auto* registerRow = new QHBoxLayout;
    // With no spacing in the row, the gap between question and link comes from the blank appended
    // to the question's text below.
    registerRow->setSpacing(0);
    auto* noAccount = new QLabel(card);
    QPushButton* registerLink = linkButton(QStringLiteral("registerLink"), card);
    registerRow->addStretch();
    registerRow->addWidget(noAccount);
    registerRow->addWidget(registerLink);
    registerRow->addStretch();
    form->addLayout(registerRow);
    column->addWidget(card);

    connect(m_signIn, &QPushButton::clicked, this, [this] { signIn(); });
    // Enter in the e-mail moves to the password; in the password it signs in.
    FormKeys::chain({m_email->edit(), m_password->edit()}, [this] { signIn(); });
    // Pushed on top, so this page stays underneath to return to. The register link replaces the
    // page instead, which keeps the two forms from piling up.
    connect(forgot, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(QStringLiteral("/forgot-password"));
    });
    connect(registerLink, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->pushReplacement(QStringLiteral("/register"));
    });

    // The labels above were created without text and get it here. The lambda copies the local
    // widget pointers, since references to them would dangle once the constructor has returned.
    bindUiTexts(this, [=, this] {
        subtitle->setText(msg(u"Smart Business Management"));
        heading->setText(msg(u"Sign In"));
        lead->setText(msg(u"Sign in to continue"));
        m_email->setLabel(msg(u"Email"));
        m_password->setLabel(msg(u"Password"));
        forgot->setText(buttonText(msg(u"Forgot Password?")));
        m_signIn->setLabel(msg(u"Sign In"));
        noAccount->setText(msg(u"Don't have an account?") + QLatin1Char(' '));
        registerLink->setText(buttonText(msg(u"Register")));
    });
}

// Both fields are checked on every call, so the user sees all problems at once, and each branch
// sets or clears its field's error so that no old one survives. The final result is read back from
// those errors. "a@" passes the address check; five characters fail the password check, six blanks
// pass it.
bool LoginScreen::validate() {
    const QString email = m_email->text().trimmed();
    if (email.isEmpty())
        m_email->setError(msg(u"Required"));
    else if (!email.contains(QLatin1Char('@')))
        m_email->setError(msg(u"Enter a valid email"));
    else
        m_email->setError({});

    // Passwords are taken exactly as typed: blanks count.
    const QString password = m_password->text();
    if (password.isEmpty())
        m_password->setError(msg(u"Required"));
    else if (password.size() < 6)
        m_password->setError(msg(u"Password must be at least 6 characters"));
    else
        m_password->setError({});

    return m_email->error().isEmpty() && m_password->error().isEmpty();
}

void LoginScreen::setBusy(bool busy) {
    m_busy = busy;
    m_signIn->setBusy(busy);
}

QCoro::Task<> LoginScreen::signIn() {
    if (m_busy || !validate())
        co_return;
    // Turns null if the page is destroyed while the login is awaited; `this` must not be used
    // after that.
    QPointer<LoginScreen> self(this);
    // Taken now: a successful sign-in makes the root view move on at once,
    // and this page then no longer sits on the stack.
    QPointer<Navigator> nav = Navigator::of(this);
    setBusy(true);
    // The click and Enter handlers drop the returned task, so an exception that left this
    // coroutine would reach nobody. It is turned into a message here instead.
    try {
        AuthService& auth = stores<AuthService>();
        const auto email = m_email->text().trimmed();
        const auto password = m_password->text();
        const std::optional<QString> error = co_await auth.login(email, password);
        if (!self)
            co_return;
        setBusy(false);
        if (error) {
            MessageBar::show(this, *error, QColor::fromRgba(MessageBar::kRed));
            co_return;
        }
        if (nav)
            nav->pushReplacement(auth.business() ? QStringLiteral("/dashboard")
                                                 : QStringLiteral("/business-setup"));
    } catch (...) {
        if (self) {
            setBusy(false);
            MessageBar::show(this, friendlyError(std::current_exception()),
                             QColor::fromRgba(MessageBar::kRed));
        }
    }
}
