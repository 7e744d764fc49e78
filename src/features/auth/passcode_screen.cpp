/*
 * Draws a PIN keypad and compares four entered digits with the passcode in the secure store. Digit
 * keys feed pressDigit(), which starts check() on the fourth digit; refresh() then brings dots,
 * error text and keys in line with the fields after each change. A match resets the shared failure
 * count, announces the unlock and removes the page, while a mismatch raises the count and keeps
 * digits blocked for a growing delay. Signing out takes a separate path through signOut(). Both
 * coroutines recheck that the page exists after waits and signals, since either may end its life.
 */
#include "features/auth/passcode_screen.h"

#include "core/config/preference_keys.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <qcoro/qcorotimer.h>
#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor kBackground = AppTheme::tone(AppTheme::Tone::Brand);
const QString kPasscodeKey = QString(PreferenceKeys::appPasscode);

// The page's marks: the theme's colour for what is drawn on the brand blue.
QColor white(double opacity) {
    QColor c = AppTheme::named(AppTheme::Named::OnBrand);
    c.setAlphaF(float(opacity));
    return c;
}

// One waiter for the whole process, empty until a test sets it. Being a local static, it is
// created on first use and so does not depend on the initialisation order of other globals.
PasscodeScreen::Waiter& waiter() {
    static PasscodeScreen::Waiter w;
    return w;
}

// An empty waiter means real time: the coroutine then sleeps on a timer, which leaves the event
// loop running and the page responsive.
QCoro::Task<> holdFor(std::chrono::milliseconds delay) {
    if (waiter()) {
        co_await waiter()(delay);
        co_return;
    }
    co_await QCoro::sleepFor(delay);
}

// A white padlock, drawn so it looks the same on every machine.
QPixmap lockIcon(int size) {
    // The pixmap has twice the pixels of its nominal size, so size 48 gives 96 by 96, yet painting
    // still uses 0 to 48 because of the device pixel ratio. The picture stays sharp on
    // high-density screens.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(white(1), s * 0.09);
    p.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse. It
    // ends at 0.32 of the height, where the two straight legs take over and run just into the
    // body, which starts at 0.44.
    p.drawArc(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.44), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.3, s * 0.32), QPointF(s * 0.3, s * 0.45));
    p.drawLine(QPointF(s * 0.7, s * 0.32), QPointF(s * 0.7, s * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(white(1));
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.44, s * 0.6, s * 0.46), s * 0.08, s * 0.08);
    // The keyhole is painted in the page's background colour, so it looks cut through the body. On
    // another background it would show as a blue mark.
    p.setBrush(kBackground);
    p.drawEllipse(QPointF(s * 0.5, s * 0.63), s * 0.06, s * 0.06);
    p.drawRect(QRectF(s * 0.48, s * 0.63, s * 0.04, s * 0.14));
    return pm;
}

}  // namespace

// The four circles: the first `filled` are white, the others faint.
class PinDots : public QWidget {
public:
    // Each circle has a slot 38 wide: 18 for the circle and 10 on either side, which makes 152 for
    // four. The class stays outside the unnamed namespace because the header declares it at global
    // scope; inside, it would be a different type.
    explicit PinDots(QWidget* parent) : QWidget(parent) { setFixedSize(4 * 38, 18); }
    void setFilled(int n) {
        m_filled = n;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 4; ++i) {
            // The pen is 1.5 wide and straddles the outline, so the ellipse is inset by 0.75 to
            // keep the stroke within its 18 by 18 area. For i = 2 that area begins at x = 86.
            const QRectF r(10 + i * 38 + 0.75, 0.75, 16.5, 16.5);
            p.setPen(QPen(white(0.54), 1.5));
            p.setBrush(i < m_filled ? white(1) : white(0.24));
            p.drawEllipse(r);
        }
    }

private:
    int m_filled = 0;
};

// One keypad key: a translucent white tile with a digit or the backspace sign.
class PinKey : public QAbstractButton {
public:
    PinKey(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setFocusPolicy(Qt::NoFocus);  // the keyboard never presses a key
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(96, 63);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        AppTheme::setFontSize(this, 24, QFont::Medium);
    }
    // An empty label is the mark of the backspace key; paintEvent() relies on it to draw the sign
    // instead of text.
    bool isBackspace() const { return text().isEmpty(); }
    QSize sizeHint() const override { return {101, 63}; }
    bool hasHeightForWidth() const override { return true; }
    // Keeps the key's proportions as the grid stretches it. In the 320 wide column, two gaps of 8
    // leave about 101 for each key, which gives a height of 63.
    int heightForWidth(int w) const override { return qRound(w / 1.6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The order sets the priority: disabled beats pressed, and pressed beats hovered, so a
        // blocked key shows no reaction to the mouse.
        const double tint = !isEnabled() ? 0.06 : isDown() ? 0.28 : underMouse() ? 0.18 : 0.12;
        p.setPen(Qt::NoPen);
        p.setBrush(white(tint));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        const QColor ink = isEnabled() ? white(1) : white(0.5);
        if (isBackspace()) {
            const qreal s = 22;
            // Top left corner of a 22 by 22 box centred in the key; the tag's outline and the
            // cross inside it are fractions of that box.
            const QPointF o(width() / 2.0 - s / 2, height() / 2.0 - s / 2);
            QPainterPath tag;
            tag.moveTo(o + QPointF(0, s / 2));
            tag.lineTo(o + QPointF(s * 0.3, s * 0.15));
            tag.lineTo(o + QPointF(s, s * 0.15));
            tag.lineTo(o + QPointF(s, s * 0.85));
            tag.lineTo(o + QPointF(s * 0.3, s * 0.85));
            tag.closeSubpath();
            QPen pen(ink, 2);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tag);
            p.drawLine(o + QPointF(s * 0.5, s * 0.35), o + QPointF(s * 0.8, s * 0.65));
            p.drawLine(o + QPointF(s * 0.8, s * 0.35), o + QPointF(s * 0.5, s * 0.65));
            return;
        }
        p.setPen(ink);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    // The tint depends on underMouse(), so entering and leaving must each request a repaint for
    // the hover shade to follow the pointer.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

namespace {

// "Logout instead": plain text on the blue page.
class PlainTextButton : public QAbstractButton {
public:
    PlainTextButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        AppTheme::setFontSize(this, 13);
    }
    // The extra 24 by 16 leaves 12 at each side and 8 above and below the centred text, which
    // makes the clickable area larger than the words.
    QSize sizeHint() const override {
        const QSize t = fontMetrics().size(Qt::TextSingleLine, text());
        return t + QSize(24, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(white(isDown() ? 0.9 : underMouse() ? 0.8 : 0.6));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

QLabel* pageLabel(const QString& text, AppTheme::Named ink, double px, QFont::Weight weight,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    AppTheme::setTextTone(label, ink);
    AppTheme::setFontSize(label, px, weight);
    return label;
}

}  // namespace

PasscodeLock& PasscodeLock::instance() {
    static PasscodeLock lock;
    return lock;
}

// Only sends the signal. It neither touches the failure count nor closes a page; check() and
// signOut() do their own part around it.
void PasscodeLock::unlock() {
    emit instance().unlocked();
}

std::chrono::milliseconds PasscodeScreen::wrongPinDelay(int failures) {
    using namespace std::chrono;
    if (failures < 1)
        return 0ms;
    // Bounding the exponent keeps the shift from overflowing however many failures pile up. One
    // failure gives 1 s, four give 8 s and nine give 256 s; the tenth would give 512 s and is cut
    // to 300 s.
    const int shift = std::min(failures - 1, 9);  // 1 s · 2^9 > 5 min
    return std::min<milliseconds>(seconds(1) * (1 << shift), minutes(5));
}

// Passing an empty function brings back the real sleep, because holdFor() tests for one. The
// setting outlives the page and applies to later ones too.
void PasscodeScreen::setWaiterForTesting(Waiter w) {
    waiter() = std::move(w);
}

PasscodeScreen::PasscodeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PasscodeScreen"));
    // A plain child widget does not fill its own background, so without this the palette colour
    // set below would not be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Brand);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 24, 16, 24);
    auto* columnHost = new QWidget(this);
    columnHost->setFixedWidth(320);
    outer->addStretch(1);
    outer->addWidget(columnHost, 0, Qt::AlignVCenter);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* icon = new QLabel(columnHost);
    icon->setPixmap(lockIcon(48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(16);
    column->addWidget(pageLabel(QStringLiteral("Enter Passcode"), AppTheme::Named::OnBrand, 22,
                                QFont::Bold, columnHost));
    column->addSpacing(6);
    column->addWidget(pageLabel(QStringLiteral("App locked for security"),
                                AppTheme::Named::OnBrandFaint, 13, QFont::Normal, columnHost));
    column->addSpacing(32);

    m_dots = new PinDots(columnHost);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    m_errorLabel = new QLabel(columnHost);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    AppTheme::setTextTone(m_errorLabel, AppTheme::Named::DangerOnBrand);
    AppTheme::setFontSize(m_errorLabel, 13, QFont::Medium);
    // Reserves the line while there is no error, so the keypad does not jump when the message
    // appears or goes.
    m_errorLabel->setMinimumHeight(20);
    column->addWidget(m_errorLabel);
    column->addSpacing(20);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const QStringList labels = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* key = new PinKey(labels[i], columnHost);
        key->setObjectName(QStringLiteral("key") + labels[i]);
        // Row and column follow from the index: i = 5, the key "6", lands in row 1, column 2. Zero
        // goes under the "8" and backspace to its right.
        grid->addWidget(key, i / 3, i % 3);
        m_keys << key;
    }
    auto* zero = new PinKey(QStringLiteral("0"), columnHost);
    zero->setObjectName(QStringLiteral("key0"));
    grid->addWidget(zero, 3, 1);
    m_keys << zero;
    auto* backspace = new PinKey(QString(), columnHost);
    backspace->setObjectName(QStringLiteral("keyBackspace"));
    backspace->setAccessibleName(QStringLiteral("Backspace"));
    grid->addWidget(backspace, 3, 2);
    // m_keys holds just the ten digit keys, so each label converts to its number. The digit is
    // captured by value, because the loop variable is gone by the time a key is clicked.
    for (PinKey* key : std::as_const(m_keys)) {
        const int digit = key->text().toInt();
        connect(key, &QAbstractButton::clicked, this, [this, digit] { pressDigit(digit); });
    }
    connect(backspace, &QAbstractButton::clicked, this, [this] { pressBackspace(); });
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    column->addSpacing(20);

    auto* logout = new PlainTextButton(QStringLiteral("Logout instead"), columnHost);
    logout->setObjectName(QStringLiteral("logoutButton"));
    connect(logout, &QAbstractButton::clicked, this, [this] { logoutInstead(); });
    column->addWidget(logout, 0, Qt::AlignHCenter);

    // Needs the dots, the error label and the keys to exist already, so it comes last.
    refresh();
}

void PasscodeScreen::refresh() {
    m_dots->setFilled(int(m_digits.size()));
    m_errorLabel->setText(m_error);
    // Held after a wrong PIN: the keys look inactive until digits count again.
    for (PinKey* key : std::as_const(m_keys)) key->setEnabled(!m_checking);
}

// Input beyond four digits, during a check or outside 0 to 9 is dropped silently. The tests are
// needed here as well as on the keys, because the method is public and can be called without a
// click.
void PasscodeScreen::pressDigit(int digit) {
    if (m_digits.size() >= 4 || m_checking || digit < 0 || digit > 9)
        return;
    // One list entry per digit lets backspace drop exactly one, while enteredDigits() joins them:
    // "1", "2", "3", "4" becomes "1234".
    m_digits << QString::number(digit);
    m_error.clear();
    refresh();
    if (m_digits.size() == 4)
        check();  // catches everything itself
}

void PasscodeScreen::pressBackspace() {
    if (m_digits.isEmpty())
        return;
    m_digits.removeLast();
    refresh();
}

QCoro::Task<> PasscodeScreen::check() {
    QPointer<PasscodeScreen> self(this);
    // Stays set through the store read and through the delay after a wrong PIN. That is what makes
    // pressDigit() refuse input in the meantime.
    m_checking = true;
    refresh();
    std::optional<QString> stored;
    try {
        stored = co_await SecureStore::instance().read(kPasscodeKey);
    } catch (...) {
        // An unreadable store unlocks nothing; signing out stays possible.
    }
    if (!self)
        co_return;
    PasscodeLock& lock = PasscodeLock::instance();
    // A passcode that is absent, empty or could not be read never matches, so it takes the
    // wrong-PIN path below, including the count and the delay.
    if (stored && !stored->isEmpty() && *stored == enteredDigits()) {
        lock.resetFailures();
        PasscodeLock::unlock();
        // Listeners run during the signal and may delete the page, so it is checked again before
        // the page's own signal, and once more before the navigator is asked to remove it.
        if (!self)
            co_return;
        emit unlocked();
        if (self) {
            if (Navigator* nav = Navigator::of(this))
                nav->remove(this);
        }
        co_return;
    }
    m_digits.clear();
    m_error = QStringLiteral("Incorrect PIN. Try again.");
    lock.recordFailure();
    // Shown before the wait begins, so the user sees empty dots, the message and inactive keys for
    // the whole delay.
    refresh();
    // Whatever goes wrong while waiting is swallowed, so that the code below still runs and the
    // keypad is released.
    try {
        const auto delay = wrongPinDelay(lock.failedAttempts());
        co_await holdFor(delay);
    } catch (...) {
    }
    if (!self)
        co_return;
    m_checking = false;
    refresh();
}

// The flag is set before signOut() first waits, so a second click during a running sign-out does
// nothing.
void PasscodeScreen::logoutInstead() {
    if (!m_signingOut)
        signOut();  // catches everything itself
}

QCoro::Task<> PasscodeScreen::signOut() {
    QPointer<PasscodeScreen> self(this);
    m_signingOut = true;
    try {
        PasscodeLock::unlock();
        if (!self)
            co_return;
        AppStores* all = AppStores::current();
        // With no stores, or no session store among them, there is nothing to log out of and the
        // page goes straight on to the login route.
        if (AuthService* auth = all ? all->find<AuthService>() : nullptr)
            co_await auth->logout();
        if (!self)
            co_return;
        Navigator* nav = Navigator::of(this);
        if (!nav)
            co_return;
        nav->setRootRoute(QStringLiteral("/login"));
    } catch (...) {
        // logout ends the session locally whatever happens; nothing to show.
    }
    if (self)
        m_signingOut = false;
}
