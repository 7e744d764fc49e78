/*
 * Lets the user enter the address of the backend server, tests it and, when the test passes,
 * applies it. The error and success texts and the testing and connected flags are the shared
 * state: handlers change them and then call refresh(), which brings the widgets in line.
 * testAndSave() is a coroutine that validates and normalizes the text, awaits the connection test,
 * applies the address and sets the flag that makes refresh() offer the way on. Typing or a
 * quick-fill click drops the earlier outcome through userEdited(). Both exits go through done(),
 * which removes the page when it came from the settings and otherwise replaces it with the sign-in
 * page.
 */
#include "features/setup/server_setup_screen.h"
#include "ui_base/widgets/button_text.h"

#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/wrapped_label.h"

#include "core/config/app_config.h"
#include "core/transport/server_address.h"
#include "core/utils/app_fonts.h"
#include "core/utils/error_utils.h"
#include "core/utils/server_url_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Initialized with the program's other statics, usually before main() runs, so AppTheme::tone()
// has to work without a QApplication.
const QColor kGreen = AppTheme::tone(AppTheme::Tone::Success);

// The literals hold characters outside ASCII, such as the arrows in the setup guide, hence the
// UTF-8 decoding. The English text itself is what is handed over for translation.
QString t(const char* english) {
    return translateUiText(QString::fromUtf8(english));
}

QFont monospace() {
    // The style sheet gives fields and text buttons the application's text
    // size: taking it now spares loading the font at another size first.
    const int px = QApplication::font().pixelSize();
    // pixelSize() is -1 when the application font was sized in points; 14 is used then.
    return AppFonts::monoFont(px > 0 ? px : 14);
}

// Each value needs its case in glyph(): the switch has no default, so a value without one would
// give a fully transparent pixmap.
enum class Glyph { Error, Check, Signal, Arrow };

// Icons drawn here so they look the same on every machine, whatever its fonts.
QPixmap glyph(Glyph kind, QColor colour, int size = 18) {
    // Twice the logical size keeps the lines sharp on dense displays: size 18 gives 36 x 36 real
    // pixels. The ratio must be set before the painter is opened, so that the drawing below can
    // use logical coordinates from 0 to 18.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All positions are fractions of this, so the icons scale with size; the pen is 2 wide at size
    // 18.
    const qreal s = size;
    QPen pen(colour, s / 9.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    switch (kind) {
        case Glyph::Error:
            p.setPen(pen);
            p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
            p.drawLine(QPointF(s / 2, s * 0.3), QPointF(s / 2, s * 0.55));
            // The round pen cap turns this single point into the dot of the exclamation mark.
            p.drawPoint(QPointF(s / 2, s * 0.7));
            break;
        case Glyph::Check: {
            p.setPen(pen);
            p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
            QPainterPath tick;
            tick.moveTo(s * 0.3, s * 0.52);
            tick.lineTo(s * 0.45, s * 0.66);
            tick.lineTo(s * 0.72, s * 0.38);
            p.drawPath(tick);
            break;
        }
        case Glyph::Signal:
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            // Four bars rising to the right from a common base at 0.9 of the height. At size 18
            // the base is at 16.2 and the heights are 4.5, 7.74, 10.98 and 14.22.
            for (int i = 0; i < 4; ++i) {
                const qreal h = s * (0.25 + 0.18 * i);
                p.drawRoundedRect(QRectF(s * (0.1 + 0.21 * i), s * 0.9 - h, s * 0.15, h), 1, 1);
            }
            break;
        case Glyph::Arrow:
            p.setPen(pen);
            p.drawLine(QPointF(s * 0.2, s / 2), QPointF(s * 0.8, s / 2));
            p.drawLine(QPointF(s * 0.55, s * 0.25), QPointF(s * 0.8, s / 2));
            p.drawLine(QPointF(s * 0.55, s * 0.75), QPointF(s * 0.8, s / 2));
            break;
    }
    return pm;
}

// A tinted box with an icon and a text: the error and success messages.
QFrame* messageBox(QWidget* parent, const QString& kind, AppTheme::Tone tone, Glyph icon,
                   QLabel** label) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("messageBox"));
    AppTheme::setTint(box, tone, AppTheme::TintShape::Notice);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    auto* iconLabel = new QLabel(box);
    // kind is only a prefix for object names: "error" gives errorIcon and errorText.
    iconLabel->setObjectName(kind + QStringLiteral("Icon"));
    iconLabel->setPixmap(glyph(icon, AppTheme::tone(tone)));
    iconLabel->setAlignment(Qt::AlignTop);
    auto* text = new WrappedLabel(box);
    text->setTextFormat(Qt::PlainText);  // server texts are shown as they came
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setObjectName(kind + QStringLiteral("Text"));
    AppTheme::setTextTone(text, tone);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    // Starts hidden; refresh() places the box in the layout and shows it while its text is not
    // empty.
    box->hide();
    *label = text;
    return box;
}

// The label is returned without text; the callback given to bindUiTexts() fills it in.
QLabel* sectionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    AppTheme::setTextStyle(label, AppTheme::TextStyle::LabelMedium);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(f);
    return label;
}

}  // namespace

// The constructor makes one button for each entry, in this order, with the configured default
// first.
QStringList ServerSetupScreen::quickFillUrls() {
    return {AppConfig::defaultBaseUrl(),
            QStringLiteral("http://192.168.1.100/veltrona_erp/backend/api"),
            QStringLiteral("http://192.168.0.100/veltrona_erp/backend/api"),
            QStringLiteral("http://localhost/veltrona_erp/backend/api")};
}

// Most labels are created empty here and get their words in the bindUiTexts() callback near the
// end. That callback calls refresh(), so the widgets refresh() uses must exist before it is
// registered.
ServerSetupScreen::ServerSetupScreen(bool fromSettings, QWidget* parent)
    : QWidget(parent), m_fromSettings(fromSettings) {
    setObjectName(QStringLiteral("ServerSetupScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title bar with a close button, only when opened from the settings.
    QLabel* barTitle = nullptr;
    QPushButton* close = nullptr;
    if (m_fromSettings) {
        auto* bar = new QFrame(this);
        AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::AppBar);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 6, 16, 6);
        close = new QPushButton(QStringLiteral("✕"), bar);
        close->setObjectName(QStringLiteral("closeButton"));
        AppTheme::setButtonVariant(close, AppTheme::ButtonVariant::Text);
        barTitle = new QLabel(bar);
        AppTheme::setTextStyle(barTitle, AppTheme::TextStyle::AppBarTitle);
        row->addWidget(close);
        row->addWidget(barTitle, 1);
        outer->addWidget(bar);
        // Reports false; an address applied earlier on this page stays applied, since done()
        // undoes nothing.
        connect(close, &QPushButton::clicked, this, [this] { done(false); });
    }

    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, so the wrapped labels reflow; below the
    // minimum width of 360 set further down it scrolls sideways instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    centre->addStretch(1);
    // With a stretch of 1 on either side, the column gets about 6/8 of the width inside the
    // margins: roughly 600 of 800 pixels.
    centre->addLayout(column, 6);
    centre->addStretch(1);
    content->setMinimumWidth(360);

    // Header with the brand badge at first run.
    QLabel* appTitle = nullptr;
    QLabel* appSubtitle = nullptr;
    if (!m_fromSettings) {
        auto* header = new QHBoxLayout;
        header->setSpacing(14);
        auto* badge = new TintedTile(AppTheme::tone(AppTheme::Tone::Brand), 1.0, 14, content);
        badge->setText(QStringLiteral("VT"));
        badge->setObjectName(QStringLiteral("brandBadge"));
        badge->setFixedSize(56, 56);
        AppTheme::setTextTone(badge, AppTheme::Named::OnBrand);
        AppTheme::setFontSize(badge, 20, QFont::Bold);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        appTitle = new QLabel(content);
        AppTheme::setTextStyle(appTitle, AppTheme::TextStyle::HeadlineSmall);
        appSubtitle = new QLabel(content);
        AppTheme::setTextStyle(appSubtitle, AppTheme::TextStyle::BodyMedium);
        titles->addWidget(appTitle);
        titles->addWidget(appSubtitle);
        header->addWidget(badge);
        header->addLayout(titles, 1);
        column->addLayout(header);
        column->addSpacing(18);
    }

    auto* urlLabel = sectionLabel(content);
    column->addWidget(urlLabel);
    m_url = new QLineEdit(content);
    m_url->setObjectName(QStringLiteral("urlField"));
    m_url->setFont(monospace());
    m_url->setClearButtonEnabled(true);
    // These hints only guide on-screen keyboards and input methods; they don't filter what is
    // typed, so testAndSave() still validates the text.
    m_url->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase |
                               Qt::ImhNoPredictiveText);
    m_url->setMinimumHeight(40);
    column->addWidget(m_url);
    auto* help = new WrappedLabel(content);
    AppTheme::setTextStyle(help, AppTheme::TextStyle::BodySmall);
    column->addWidget(help);

    // The error and success boxes are made when first shown, here.
    m_messages = new QVBoxLayout;
    m_messages->setContentsMargins(0, 0, 0, 0);
    m_messages->setSpacing(10);
    column->addLayout(m_messages);

    m_connect = new QPushButton(content);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    m_connect->setMinimumHeight(44);
    m_connect->setIconSize(QSize(18, 18));
    // This layout sits inside the button: the ring is a child widget held at the left edge by the
    // stretch, while the button goes on painting its own text.
    auto* ringRow = new QHBoxLayout(m_connect);
    ringRow->setContentsMargins(14, 0, 14, 0);
    m_ring = new SpinnerRing(18, 2.2, QColor(), m_connect);
    ringRow->addWidget(m_ring);
    ringRow->addStretch();
    m_ring->setSpinning(false);
    column->addWidget(m_connect);

    // "Continue to Login" is made once the server has answered, here.
    m_afterConnect = new QVBoxLayout;
    m_afterConnect->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_afterConnect);

    column->addSpacing(14);
    auto* quickLabel = sectionLabel(content);
    column->addWidget(quickLabel);
    auto* quickCard = new QFrame(content);
    AppTheme::setSurfaceRole(quickCard, AppTheme::SurfaceRole::Card);
    auto* quickList = new QVBoxLayout(quickCard);
    quickList->setContentsMargins(4, 4, 4, 4);
    quickList->setSpacing(0);
    for (const QString& url : quickFillUrls()) {
        auto* row = new QPushButton(buttonText(url), quickCard);
        row->setObjectName(QStringLiteral("quickFill"));
        row->setFont(monospace());
        row->setCursor(Qt::PointingHandCursor);
        AppTheme::setButtonVariant(row, AppTheme::ButtonVariant::TextRow);
        quickList->addWidget(row);
        // The address is captured by value because the list being looped over is a temporary that
        // is gone when the click arrives.
        connect(row, &QPushButton::clicked, this, [this, url] {
            // setText() doesn't emit textEdited, so the earlier outcome has to be cleared by hand
            // in the next statement.
            m_url->setText(url);
            userEdited();
        });
    }
    column->addWidget(quickCard);

    column->addSpacing(14);
    auto* guide = new QFrame(content);
    AppTheme::setSurfaceRole(guide, AppTheme::SurfaceRole::Card);
    auto* guideColumn = new QVBoxLayout(guide);
    guideColumn->setContentsMargins(16, 14, 16, 14);
    guideColumn->setSpacing(10);
    auto* guideTitle = new QLabel(guide);
    AppTheme::setTextStyle(guideTitle, AppTheme::TextStyle::TitleMedium);
    guideColumn->addWidget(guideTitle);
    // The bindUiTexts() callback copies this array of pointers, which stay valid after the
    // constructor returns because string literals live as long as the program.
    const char* const steps[] = {
        "Place the backend/ folder in:\n  C:\\xampp\\htdocs\\veltrona_erp\\",
        "Open phpMyAdmin → Create DB: veltrona_erp\n  Import: backend/sql/veltrona_erp.sql",
        "Start Apache + MySQL in XAMPP Control Panel",
        "Find your PC's IP:\n  Run cmd → ipconfig → IPv4 Address",
        "Enter: http://YOUR-IP/veltrona_erp/backend/api\n  All test devices must be on the same "
        "WiFi",
    };
    QList<QLabel*> stepLabels;
    // The count must match the number of entries in steps: the labels are later paired with the
    // texts by index.
    for (int i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* number = new TintedTile(AppTheme::tone(AppTheme::Tone::Brand), 1.0, 11, guide);
        number->setText(QString::number(i + 1));
        number->setFixedSize(22, 22);
        AppTheme::setTextTone(number, AppTheme::Named::OnBrand);
        AppTheme::setFontSize(number, 11, QFont::Bold);
        auto* text = new WrappedLabel(guide);
        text->setTextFormat(Qt::PlainText);
        AppTheme::setTextStyle(text, AppTheme::TextStyle::BodySmall);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        guideColumn->addLayout(row);
        stepLabels << text;
    }
    column->addWidget(guide);
    column->addStretch();

    // textEdited fires for the user's changes only, so the address filled in by loadCurrent()
    // doesn't pass through userEdited().
    connect(m_url, &QLineEdit::textEdited, this, [this] { userEdited(); });
    // testAndSave catches everything; nobody needs to await it.
    const auto startTest = [this] {
        // The button is disabled during a test, but Enter in the field still arrives here.
        // testAndSave() sets m_testing before its first wait, so a second start is ignored.
        if (!m_testing)
            testAndSave();
    };
    FormKeys::chain({m_url}, startTest);
    connect(m_connect, &QPushButton::clicked, this, startTest);

    // The local pointers are captured by value since they outlive the constructor's scope only
    // that way. The title labels may be null, depending on how the page was opened. The closing
    // refresh() is needed because the connect button's caption is translated there.
    bindUiTexts(this, [=, this] {
        if (barTitle)
            barTitle->setText(t("Server Configuration"));
        if (appTitle)
            appTitle->setText(t("Veltrona ERP"));
        if (appSubtitle)
            appSubtitle->setText(t("Server Setup"));
        urlLabel->setText(t("SERVER URL"));
        m_url->setPlaceholderText(t("http://192.168.1.X/veltrona_erp/backend/api"));
        help->setText(
            t("Public servers must use https://. http:// is for localhost or private LAN only."));
        if (m_continue)
            m_continue->setText(buttonText(t("Continue to Login")));
        quickLabel->setText(t("QUICK FILL"));
        guideTitle->setText(t("XAMPP Setup Guide"));
        for (int i = 0; i < stepLabels.size(); ++i) stepLabels[i]->setText(t(steps[i]));
        refresh();
    });
    loadCurrent();
}

// Can be called any number of times: the boxes and the continue button are built at most once, and
// later calls only change their text and visibility. Code that changes the error, success, testing
// or connected members must call it afterwards.
void ServerSetupScreen::refresh() {
    // The message boxes and "Continue to Login" are made the first time they
    // show, so a first start builds none of them.
    QWidget* content = m_url->parentWidget();
    if (!m_errorBox && !m_error.isEmpty()) {
        m_errorBox = messageBox(content, QStringLiteral("error"), AppTheme::Tone::Danger,
                                Glyph::Error, &m_errorLabel);
        // Index 0 keeps the error box above the success box, whichever was made first.
        m_messages->insertWidget(0, m_errorBox);
    }
    if (!m_successBox && !m_success.isEmpty()) {
        m_successBox = messageBox(content, QStringLiteral("success"), AppTheme::Tone::Success,
                                  Glyph::Check, &m_successLabel);
        m_messages->addWidget(m_successBox);
    }
    // The label pointer is set together with the box, so this check covers both.
    if (m_errorBox) {
        m_errorLabel->setText(m_error);
        m_errorBox->setVisible(!m_error.isEmpty());
    }
    if (m_successBox) {
        m_successLabel->setText(m_success);
        m_successBox->setVisible(!m_success.isEmpty());
    }
    m_connect->setEnabled(!m_testing);
    m_connect->setText(buttonText(m_testing ? t("Connecting...") : t("Save & Connect")));
    // The icon makes way for the ring during a test. It is redrawn on each call, in the palette's
    // text colour at that moment.
    m_connect->setIcon(
        m_testing ? QIcon()
                  : QIcon(glyph(Glyph::Signal, m_connect->palette().color(QPalette::ButtonText))));
    m_ring->setSpinning(m_testing);
    if (!m_continue && m_connected) {
        m_continue = new QPushButton(buttonText(t("Continue to Login")), m_url->parentWidget());
        m_continue->setObjectName(QStringLiteral("continueButton"));
        m_continue->setMinimumHeight(44);
        m_continue->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
        m_continue->setIcon(QIcon(glyph(Glyph::Arrow, kGreen)));
        AppTheme::setButtonVariant(m_continue, AppTheme::ButtonVariant::Outlined);
        AppTheme::setButtonTone(m_continue, AppTheme::Tone::Success);
        m_afterConnect->addWidget(m_continue);
        // Tab goes on from "Save & Connect" to it, before the quick-fill links.
        QWidget::setTabOrder(m_connect, m_continue);
        connect(m_continue, &QPushButton::clicked, this, [this] { done(true); });
    }
    if (m_continue)
        m_continue->setVisible(m_connected);
}

// The outcome belongs to the address that was tested. After a successful test, one more typed
// character hides both the success box and the continue button, and the new address must be tested
// before going on.
void ServerSetupScreen::userEdited() {
    m_error.clear();
    m_success.clear();
    m_connected = false;
    refresh();
}

QCoro::Task<> ServerSetupScreen::loadCurrent() {
    // The widget may be destroyed while the coroutine waits. The pointer then becomes null, and
    // members must not be touched without checking it.
    QPointer<ServerSetupScreen> self(this);
    try {
        const QString current = co_await AppConfig::getBaseUrl();
        if (self)
            m_url->setText(current);
    } catch (...) {
        // An unreadable preference leaves the field empty for the user to fill.
    }
}

QCoro::Task<> ServerSetupScreen::testAndSave() {
    QPointer<ServerSetupScreen> self(this);
    try {
        const QString text = m_url->text().trimmed();
        // A returned value is the message to show; no value means the text is acceptable. This
        // exit comes before m_testing is set, so there is nothing to reset.
        if (const auto message = ServerUrlUtils::validate(text)) {
            m_error = *message;
            refresh();
            co_return;
        }
        // Set before the first co_await so that the guard in the constructor sees it at once.
        m_testing = true;
        m_error.clear();
        m_success.clear();
        m_connected = false;
        refresh();

        // The normalized form is both tested and applied, so what gets applied is exactly what
        // answered.
        const QString url = ServerUrlUtils::normalize(text);
        const ServerAddress::TestResult result = co_await ServerAddress::testConnection(url);
        // A screen closed meanwhile changes nothing: leaving it is a cancel.
        if (!self)
            co_return;
        if (result.passed) {
            // Reached only after a passed test, so a failing address is never applied. Should this
            // throw, m_connected is still false and the catch block reports the error.
            co_await ServerAddress::applyBaseUrl(url);
            if (!self)
                co_return;
            m_connected = true;
            m_success = QStringLiteral("Connected! Server is reachable.");
        } else {
            m_error = result.errorText;
        }
    } catch (...) {
        // The caller drops the returned task, so a failure has to be turned into a message here or
        // nobody would see it.
        if (self)
            m_error = QStringLiteral("Error: ") + friendlyError(std::current_exception());
    }
    // Passed tests, failed tests and exceptions all meet here. Without the reset the button would
    // stay disabled and Enter would be ignored.
    if (self) {
        m_testing = false;
        refresh();
    }
}

void ServerSetupScreen::done(bool result) {
    // Sent before any navigation, and this object is used again right after, so a directly
    // connected slot must not delete the page.
    emit finished(result);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        return;
    // In the settings the result goes to the navigator as well; at first run only the signal
    // carries it.
    if (m_fromSettings) {
        nav->remove(this, result);
    } else {
        // The sign-in page takes this page's place.
        nav->pushReplacement(QStringLiteral("/login"));
    }
}
