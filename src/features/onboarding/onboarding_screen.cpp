/*
 * Runs a four-page setup wizard whose pages sit in one strip that slides sideways. Each page is
 * built from a common frame by its own method, and m_page picks the one that is enabled and in
 * view. The buttons call next(), a save coroutine or a leaving coroutine; the saves change the
 * saving, saved and failure members, and refresh() turns those into button texts, spinners and
 * error lines. So a change to that state needs a refresh() after it, and refresh() needs the pages
 * to exist first. Both ways out, from the welcome page or the closing one, go through leaveFor(),
 * which stores the done preference before it navigates.
 */
#include "features/onboarding/onboarding_screen.h"

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"
#include "core/repositories/inventory_repository.h"
#include "core/repositories/parties_repository.h"
#include "core/repositories/write_outcome.h"
#include "core/services/auth_service.h"
#include "core/utils/error_utils.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/progress_strip.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/tinted_tile.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The one key that shouldShow() reads and markDone() writes; the two must stay on the same key or
// the wizard would not stay dismissed.
const QString kDoneKey = PreferenceKeys::onboardingDone;
// These colours are taken once, at static initialisation, and the icons and tiles built later use
// the values held here.
const QColor kBlue = AppTheme::tone(AppTheme::Tone::Brand);
const QColor kGreen = AppTheme::tone(AppTheme::Tone::Success);
const QColor kAmber = AppTheme::tone(AppTheme::Tone::Warning);
const QColor kGrey = AppTheme::tone(AppTheme::Tone::Muted);

// The icons that glyph() can draw. Its switch has no default, so a new name without a case there
// gives a fully transparent pixmap.
enum class Glyph {
    Rocket,
    AddPerson,
    Box,
    Done,
    Receipt,
    People,
    Chart,
    Person,
    Phone,
    Rupee,
    Plus
};

// Draws an icon with line strokes at run time. Coordinates are fractions of `size`, so one drawing
// serves the 18 px field icons as well as the 34 px step tiles.
QPixmap glyph(Glyph kind, QColor colour, int size) {
    // The pixmap holds twice the pixels in each direction and says so through its ratio: size 18
    // makes a 36 x 36 bitmap that the painter still addresses as 18 x 18 units. Without the ratio
    // being set, the drawing would fill only the top left quarter.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The stroke grows with the icon but never falls below 1.5: size 18 gives 18 / 12 = 1.5, size
    // 34 gives about 2.8.
    QPen pen(colour, std::max(1.5, s / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // A head and shoulders centred on `cx`. Qt counts arc angles in sixteenths of a degree,
    // anticlockwise from three o'clock, so 0 to 180 * 16 is the upper half of the ellipse. `scale`
    // shrinks the figure so that two of them fit side by side for People.
    const auto person = [&](qreal cx, qreal scale) {
        p.drawEllipse(QPointF(cx, s * 0.33), s * 0.14 * scale, s * 0.14 * scale);
        p.drawArc(QRectF(cx - s * 0.26 * scale, s * 0.56, s * 0.52 * scale, s * 0.5), 0, 180 * 16);
    };
    switch (kind) {
        case Glyph::Rocket: {
            QPainterPath body;
            body.moveTo(s * 0.5, s * 0.1);
            body.cubicTo(s * 0.72, s * 0.28, s * 0.68, s * 0.55, s * 0.62, s * 0.7);
            body.lineTo(s * 0.38, s * 0.7);
            body.cubicTo(s * 0.32, s * 0.55, s * 0.28, s * 0.28, s * 0.5, s * 0.1);
            p.drawPath(body);
            p.drawEllipse(QPointF(s * 0.5, s * 0.38), s * 0.06, s * 0.06);
            p.drawLine(QPointF(s * 0.36, s * 0.56), QPointF(s * 0.24, s * 0.72));
            p.drawLine(QPointF(s * 0.64, s * 0.56), QPointF(s * 0.76, s * 0.72));
            p.drawLine(QPointF(s * 0.5, s * 0.78), QPointF(s * 0.5, s * 0.9));
            break;
        }
        case Glyph::AddPerson:
            person(s * 0.4, 1.0);
            p.drawLine(QPointF(s * 0.78, s * 0.3), QPointF(s * 0.78, s * 0.5));
            p.drawLine(QPointF(s * 0.68, s * 0.4), QPointF(s * 0.88, s * 0.4));
            break;
        case Glyph::Person:
            person(s * 0.5, 1.0);
            break;
        case Glyph::People:
            person(s * 0.36, 0.85);
            person(s * 0.66, 0.85);
            break;
        case Glyph::Box: {
            QPainterPath box;
            box.moveTo(s * 0.5, s * 0.12);
            box.lineTo(s * 0.86, s * 0.3);
            box.lineTo(s * 0.86, s * 0.7);
            box.lineTo(s * 0.5, s * 0.88);
            box.lineTo(s * 0.14, s * 0.7);
            box.lineTo(s * 0.14, s * 0.3);
            box.closeSubpath();
            p.drawPath(box);
            p.drawLine(QPointF(s * 0.14, s * 0.3), QPointF(s * 0.5, s * 0.48));
            p.drawLine(QPointF(s * 0.86, s * 0.3), QPointF(s * 0.5, s * 0.48));
            p.drawLine(QPointF(s * 0.5, s * 0.48), QPointF(s * 0.5, s * 0.88));
            break;
        }
        case Glyph::Done: {
            p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
            QPainterPath tick;
            tick.moveTo(s * 0.3, s * 0.52);
            tick.lineTo(s * 0.45, s * 0.66);
            tick.lineTo(s * 0.72, s * 0.38);
            p.drawPath(tick);
            break;
        }
        case Glyph::Receipt: {
            QPainterPath r;
            r.moveTo(s * 0.22, s * 0.1);
            r.lineTo(s * 0.78, s * 0.1);
            r.lineTo(s * 0.78, s * 0.9);
            // The bottom edge alternates between 0.9 and 0.8 of the height, which gives the zigzag
            // of a torn slip.
            r.lineTo(s * 0.64, s * 0.8);
            r.lineTo(s * 0.5, s * 0.9);
            r.lineTo(s * 0.36, s * 0.8);
            r.lineTo(s * 0.22, s * 0.9);
            r.closeSubpath();
            p.drawPath(r);
            p.drawLine(QPointF(s * 0.34, s * 0.32), QPointF(s * 0.66, s * 0.32));
            p.drawLine(QPointF(s * 0.34, s * 0.5), QPointF(s * 0.66, s * 0.5));
            break;
        }
        case Glyph::Chart:
            p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.85));
            p.drawLine(QPointF(s * 0.3, s * 0.75), QPointF(s * 0.3, s * 0.5));
            p.drawLine(QPointF(s * 0.5, s * 0.75), QPointF(s * 0.5, s * 0.25));
            p.drawLine(QPointF(s * 0.7, s * 0.75), QPointF(s * 0.7, s * 0.4));
            break;
        case Glyph::Phone:
            p.drawRoundedRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.8), s * 0.08, s * 0.08);
            p.drawPoint(QPointF(s * 0.5, s * 0.78));
            break;
        case Glyph::Rupee:
            p.drawLine(QPointF(s * 0.28, s * 0.18), QPointF(s * 0.72, s * 0.18));
            p.drawLine(QPointF(s * 0.28, s * 0.36), QPointF(s * 0.72, s * 0.36));
            // Starting at -90 degrees and turning 180 draws the right half of the ellipse. It runs
            // between x = 0.32 at heights 0.18 and 0.54, so it meets the top bar and the start of
            // the diagonal stroke.
            p.drawArc(QRectF(s * 0.12, s * 0.18, s * 0.4, s * 0.36), -90 * 16, 180 * 16);
            p.drawLine(QPointF(s * 0.32, s * 0.54), QPointF(s * 0.68, s * 0.88));
            p.drawLine(QPointF(s * 0.28, s * 0.54), QPointF(s * 0.32, s * 0.54));
            break;
        case Glyph::Plus:
            p.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.8));
            p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
            break;
    }
    return pm;
}

// The business id put on the records being saved, looked up anew at each save. It is an empty
// string when there are no current stores or they hold no AuthService.
QString companyId() {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    return auth ? auth->businessId() : QString();
}

// Centres a spinner inside the button through a layout on the button itself. The button still
// paints its own text in the same place, which is why refresh() blanks the text while the ring
// spins.
SpinnerRing* ringIn(QPushButton* button) {
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    auto* ring = new SpinnerRing(18, 2.2, AppTheme::named(AppTheme::Named::OnBrand), button);
    row->addStretch();
    row->addWidget(ring);
    row->addStretch();
    return ring;
}

// A line edit with a leading grey icon. The object name is the widget's handle for lookups, so it
// must be distinct for each field.
QLineEdit* iconField(Glyph icon, const QString& placeholder, const QString& objectName,
                     QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->addAction(QIcon(glyph(icon, kGrey, 18)), QLineEdit::LeadingPosition);
    edit->setMinimumHeight(44);
    return edit;
}

// Each word starts with a capital letter as it is typed.
void capitaliseWords(QLineEdit* edit) {
    // textEdited fires for the user's edits but not for setText(), so the correction below does
    // not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        QString out = text;
        // A lower-case letter counts as the start of a word at index 0 or after white space: "asha
        // k" becomes "Asha K". Other letters are left as typed, so "GST" stays as it is.
        for (qsizetype i = 0; i < out.size(); ++i) {
            if ((i == 0 || out.at(i - 1).isSpace()) && out.at(i).isLower())
                out[i] = out.at(i).toUpper();
        }
        if (out != text) {
            // setText() sends the cursor to the end, so the position is taken first and put back;
            // otherwise an edit in the middle of a name would throw the user to its end. The
            // position still fits because each letter is replaced by exactly one other.
            const int cursor = edit->cursorPosition();
            edit->setText(out);
            edit->setCursorPosition(cursor);
        }
    });
}

QPushButton* textButton(const QString& text, const QString& objectName, QWidget* parent,
                        bool grey = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    AppTheme::setButtonVariant(b, AppTheme::ButtonVariant::Text);
    if (grey)
        AppTheme::setTextTone(b, AppTheme::Tone::Muted);
    return b;
}

// The line under a step's save row that says why the server did not take
// the record; hidden while there is nothing to say.
QLabel* errorLine(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // The text shown here comes from outside the program; as plain text, any angle brackets in it
    // appear as characters and are not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setTextTone(label, AppTheme::Tone::Danger);
    AppTheme::setFontSize(label, 13);
    label->hide();
    return label;
}

// The common frame of a step: icon tile, title, description, then the step's
// own controls, in a scrolling column.
QWidget* stepShell(Glyph icon, QColor colour, const QString& title, const QString& description,
                   QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    scroll->setWidget(inner);
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(24, 32, 24, 24);
    auto* host = new QWidget(inner);
    host->setMaximumWidth(480);
    // The column takes 100 of 102 parts of the width until it reaches its 480 px limit; beyond
    // that the two side stretches share the rest. With 800 px inside the margins, 320 are left
    // over, 160 on each side.
    centre->addStretch(1);
    centre->addWidget(host, 100);
    centre->addStretch(1);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tile = new TintedTile(colour, 0.12, 16, host);
    tile->setFixedSize(64, 64);
    tile->setPixmap(glyph(icon, colour, 34));
    column->addWidget(tile);
    column->addSpacing(24);
    auto* titleLabel = new QLabel(title, host);
    titleLabel->setObjectName(QStringLiteral("stepTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    AppTheme::setTextStyle(titleLabel, AppTheme::TextStyle::HeadlineSmall);
    AppTheme::setFontSize(titleLabel, 26, QFont::Bold);
    column->addWidget(titleLabel);
    column->addSpacing(10);
    auto* descriptionLabel = new QLabel(description, host);
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setWordWrap(true);
    AppTheme::setTextTone(descriptionLabel, AppTheme::Tone::Muted);
    AppTheme::setFontSize(descriptionLabel, 15);
    column->addWidget(descriptionLabel);
    column->addSpacing(32);
    // The caller builds `content` without a parent; from here the host owns it, and it is
    // destroyed along with the page.
    content->setParent(host);
    column->addWidget(content);
    // Takes up the spare height, so the controls stay at the top on a tall window.
    column->addStretch();
    return scroll;
}

// One row of the closing page: a tinted icon beside a title and a muted line of text. It is for
// reading only and has no click handler.
QWidget* tip(Glyph icon, const QString& title, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(14);
    auto* tile = new TintedTile(kBlue, 0.10, 10, row);
    tile->setFixedSize(40, 40);
    tile->setPixmap(glyph(icon, kBlue, 22));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = new QLabel(title, row);
    t->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(t, AppTheme::TextStyle::TitleSmall);
    auto* d = new QLabel(text, row);
    d->setTextFormat(Qt::PlainText);
    AppTheme::setTextTone(d, AppTheme::Tone::Muted);
    AppTheme::setFontSize(d, 12);
    texts->addWidget(t);
    texts->addWidget(d);
    layout->addWidget(tile);
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace

// A preference that was never stored reads as false, so a fresh installation gets the wizard. The
// body does not suspend; the task form lets callers await it like the other coroutines.
QCoro::Task<bool> OnboardingScreen::shouldShow() {
    co_return !Preferences::instance().getBool(kDoneKey).value_or(false);
}

// Static, so the wizard can be marked done without a screen; leaveFor() awaits it before it
// navigates.
QCoro::Task<> OnboardingScreen::markDone() {
    Preferences::instance().setBool(kDoneKey, true);
    co_return;
}

OnboardingScreen::OnboardingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OnboardingScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_progress = new ProgressStrip(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    outer->addWidget(m_progress);

    // The pages side by side in a strip that slides inside the viewport;
    // only the buttons move it.
    m_viewport = new QWidget(this);
    // The viewport gets all the height below the progress bar. The strip inside it has no layout,
    // since a layout would fight the slide over its position; layoutPages() places it by hand.
    outer->addWidget(m_viewport, 1);
    m_strip = new QWidget(m_viewport);
    // The order of this list is the order of the steps: m_page indexes it, and its length must
    // match kPageCount, which the strip's width and the progress value are worked out from.
    // Building the pages also creates the fields, save buttons and error labels.
    m_pages = {welcomePage(), customerPage(), productPage(), donePage()};
    for (QWidget* page : std::as_const(m_pages)) page->setParent(m_strip);
    m_slide = new QPropertyAnimation(m_strip, "pos", this);
    m_slide->setDuration(300);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    // Must come after the pages are built, because it writes to the save buttons and error labels
    // they create. It also gives those buttons their first text.
    refresh();
}

QWidget* OnboardingScreen::welcomePage() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* start = new QPushButton(QStringLiteral("Get Started"), content);
    start->setObjectName(QStringLiteral("getStartedButton"));
    start->setMinimumHeight(48);
    auto* skip =
        textButton(QStringLiteral("Skip setup"), QStringLiteral("skipSetupButton"), content, true);
    column->addWidget(start);
    column->addWidget(skip, 0, Qt::AlignHCenter);
    // Tasks returned by the coroutines are dropped in handlers like these: a QCoro task starts at
    // once and runs on without its owner. Skip setup leaves the whole wizard and marks it done,
    // unlike the Skip on a step, which goes one page on.
    connect(start, &QPushButton::clicked, this, [this] { next(); });
    connect(skip, &QPushButton::clicked, this, [this] { finish(); });
    return stepShell(Glyph::Rocket, kBlue, QStringLiteral("Welcome to Veltrona ERP!"),
                     QStringLiteral("Set up your first invoice in under 60 seconds.\nLet's get "
                                    "you started."),
                     content, this);
}

QWidget* OnboardingScreen::customerPage() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_customerName = iconField(Glyph::Person, QStringLiteral("Customer Name *"),
                               QStringLiteral("customerNameField"), content);
    capitaliseWords(m_customerName);
    m_customerPhone = iconField(Glyph::Phone, QStringLiteral("Phone (optional)"),
                                QStringLiteral("customerPhoneField"), content);
    m_customerPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_customerName);
    column->addWidget(m_customerPhone);
    column->addSpacing(12);
    auto* row = new QHBoxLayout;
    // Created without a text; refresh() sets it from the step's state.
    m_saveCustomer = new QPushButton(content);
    m_saveCustomer->setObjectName(QStringLiteral("saveCustomerButton"));
    m_saveCustomer->setMinimumHeight(48);
    // Stored as a QObject pointer so that refresh() can reach the ring from the button alone. It
    // casts back without a check, so nothing but a SpinnerRing may be put under this property
    // name.
    m_saveCustomer->setProperty("ring", QVariant::fromValue<QObject*>(ringIn(m_saveCustomer)));
    auto* skip = textButton(QStringLiteral("Skip"), QStringLiteral("skipCustomerButton"), content);
    row->addWidget(m_saveCustomer, 1);
    row->addWidget(skip);
    column->addLayout(row);
    m_customerError = errorLine(QStringLiteral("customerError"), content);
    column->addWidget(m_customerError);
    connect(m_saveCustomer, &QPushButton::clicked, this, [this] { saveCustomer(); });
    // The fields in their order, with the same save action as the button, so both routes pass the
    // same checks in saveCustomer().
    FormKeys::chain({m_customerName, m_customerPhone}, [this] { saveCustomer(); });
    connect(skip, &QPushButton::clicked, this, [this] { next(); });
    return stepShell(Glyph::AddPerson, kGreen, QStringLiteral("Step 1: Add a Customer"),
                     QStringLiteral("Who will you be invoicing? You can add more later."), content,
                     this);
}

QWidget* OnboardingScreen::productPage() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_productName = iconField(Glyph::Box, QStringLiteral("Product / Service Name *"),
                              QStringLiteral("productNameField"), content);
    capitaliseWords(m_productName);
    m_productPrice = iconField(Glyph::Rupee, QStringLiteral("Sale Price (₹)"),
                               QStringLiteral("productPriceField"), content);
    // The input hint only suggests a keyboard; the validator below does the limiting. It lets
    // through "1234.50", ".5" and an empty field, and stops a minus sign, a third decimal or an
    // eleventh digit before the point.
    m_productPrice->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A price as typed: digits with at most two decimals, never below zero.
    m_productPrice->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,10}(\\.\\d{0,2})?")), m_productPrice));
    column->addWidget(m_productName);
    column->addWidget(m_productPrice);
    column->addSpacing(12);
    auto* row = new QHBoxLayout;
    m_saveProduct = new QPushButton(content);
    m_saveProduct->setObjectName(QStringLiteral("saveProductButton"));
    m_saveProduct->setMinimumHeight(48);
    // Same arrangement as on the customer page: refresh() finds the ring through this property.
    m_saveProduct->setProperty("ring", QVariant::fromValue<QObject*>(ringIn(m_saveProduct)));
    auto* skip = textButton(QStringLiteral("Skip"), QStringLiteral("skipProductButton"), content);
    row->addWidget(m_saveProduct, 1);
    row->addWidget(skip);
    column->addLayout(row);
    m_productError = errorLine(QStringLiteral("productError"), content);
    column->addWidget(m_productError);
    connect(m_saveProduct, &QPushButton::clicked, this, [this] { saveProduct(); });
    FormKeys::chain({m_productName, m_productPrice}, [this] { saveProduct(); });
    connect(skip, &QPushButton::clicked, this, [this] { next(); });
    return stepShell(Glyph::Box, kAmber, QStringLiteral("Step 2: Add a Product"),
                     QStringLiteral("What do you sell? Add one item to include in your first "
                                    "invoice."),
                     content, this);
}

QWidget* OnboardingScreen::donePage() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(tip(Glyph::Receipt, QStringLiteral("Create Sale Invoice"),
                          QStringLiteral("Bill your customers quickly"), content));
    column->addWidget(tip(Glyph::People, QStringLiteral("Manage Customers"),
                          QStringLiteral("Track receivables and balances"), content));
    column->addWidget(tip(Glyph::Chart, QStringLiteral("View Reports"),
                          QStringLiteral("Profit, GST and cash flow"), content));
    column->addSpacing(20);
    auto* create = new QPushButton(QStringLiteral("Create First Invoice"), content);
    create->setObjectName(QStringLiteral("createInvoiceButton"));
    create->setIcon(QIcon(glyph(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 18)));
    create->setMinimumHeight(48);
    auto* dashboard = textButton(QStringLiteral("Go to Dashboard"),
                                 QStringLiteral("goToDashboardButton"), content);
    column->addWidget(create);
    column->addWidget(dashboard, 0, Qt::AlignHCenter);
    // Both buttons end in leaveFor() and differ only in the route they ask for, so either one
    // marks the wizard done.
    connect(create, &QPushButton::clicked, this, [this] { createFirstInvoice(); });
    connect(dashboard, &QPushButton::clicked, this, [this] { finish(); });
    return stepShell(Glyph::Done, kGreen, QStringLiteral("You're all set!"),
                     QStringLiteral("You can now create your first invoice.\nHere's what else "
                                    "you can do →"),
                     content, this);
}

// Nothing but this call sizes the strip and the pages, so it is needed on every resize, including
// the one that comes when the screen is first shown.
void OnboardingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPages();
}

// Lays the pages out edge to edge, each as large as the viewport. For a viewport of 800 x 600 the
// strip is 3200 x 600, page 2 starts at x = 1600, and the strip sits at -1600 when that page is
// current.
void OnboardingScreen::layoutPages() {
    const QSize size = m_viewport->size();
    m_strip->resize(size.width() * kPageCount, size.height());
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(i * size.width(), 0, size.width(), size.height());
    // A running slide sets the position itself, so the strip is moved here only when it is at
    // rest.
    if (m_slide->state() != QAbstractAnimation::Running)
        m_strip->move(-m_page * size.width(), 0);
}

// Goes one page forward and does nothing on the last. m_page changes at once, before the slide has
// finished, so page() and progress() already speak of the new step.
void OnboardingScreen::next() {
    if (m_page >= kPageCount - 1)
        return;
    ++m_page;
    // Stopping first and starting from where the strip now stands lets a second step taken within
    // the 300 ms continue smoothly. From page 1 to 2 in an 800 px viewport the target is -2 * 800
    // = -1600.
    m_slide->stop();
    m_slide->setStartValue(m_strip->pos());
    m_slide->setEndValue(QPoint(-m_page * m_viewport->width(), 0));
    m_slide->start();
    // Has to run before the focus call below: it enables the new page, and a disabled widget can't
    // take the keyboard focus.
    refresh();
    // The step that comes in takes the keyboard at its first field.
    PageFocus::focusInitial(m_pages[m_page], PageFocus::Kind::Form);
}

// Brings the widgets into line with the members and changes no state of its own, so it can be
// called as often as needed.
void OnboardingScreen::refresh() {
    m_progress->setValue(progress());
    // Only the page shown takes focus and input.
    for (int i = 0; i < m_pages.size(); ++i) m_pages[i]->setEnabled(i == m_page);
    // Saving wins over saved: while a write runs the button is disabled and blank under its ring.
    // The doubled ampersand shows as a single one, since Qt reads a lone one as a shortcut mark.
    const auto button = [](QPushButton* b, bool saving, bool saved) {
        b->setEnabled(!saving);
        b->setText(saving  ? QString()
                   : saved ? QStringLiteral("Saved ✓")
                           : QStringLiteral("Save && Continue"));
        if (auto* ring = static_cast<SpinnerRing*>(b->property("ring").value<QObject*>()))
            ring->setSpinning(saving);
    };
    button(m_saveCustomer, m_savingCustomer, m_customerSaved);
    button(m_saveProduct, m_savingProduct, m_productSaved);
    // An empty reason also hides the label, so it takes no room in the column.
    m_customerError->setText(m_customerFailure);
    m_customerError->setVisible(!m_customerFailure.isEmpty());
    m_productError->setText(m_productFailure);
    m_productError->setVisible(!m_productFailure.isEmpty());
}

// Sends the typed customer and moves on unless it was refused. The saving flag is raised before
// the wait and lowered after it, with a refresh() each time.
QCoro::Task<> OnboardingScreen::saveCustomer() {
    // The screen may be destroyed while the write is awaited. This pointer then becomes null, so
    // it must be tested after the wait before any member is touched.
    QPointer<OnboardingScreen> self(this);
    // The button is disabled during a save, but the action can also come from the fields; this
    // check keeps a second write from starting meanwhile.
    if (m_savingCustomer)
        co_return;
    const QString name = m_customerName->text().trimmed();
    // An empty or blank name counts as skipping the step, and a phone number typed without a name
    // is not sent.
    if (name.isEmpty()) {
        next();
        co_return;
    }
    // The reason from an earlier try is cleared along with raising the flag, so the old message is
    // gone while the new attempt runs.
    m_savingCustomer = true;
    m_customerFailure.clear();
    refresh();
    // Queued offline counts as saved: the replay delivers it. A refusal keeps
    // the step, its input and the server's reason on screen; a write whose
    // answer never came (sent, then the connection dropped) is not saved and
    // the wizard goes on.
    NewCustomer customer{name, m_customerPhone->text().trimmed(), companyId()};
    QCoro::Task<WriteOutcome> saving =
        outcomeOf(PartiesRepository::instance().saveCustomer(std::move(customer)));
    const WriteOutcome outcome = co_await std::move(saving);
    if (!self)
        co_return;
    m_savingCustomer = false;
    // Once true it stays true: a later attempt that does not go through does not take back an
    // earlier save.
    m_customerSaved = m_customerSaved || outcome.done();
    if (outcome.refused())
        m_customerFailure = outcome.reason;
    // Shows the reason and frees the button for another try before the focus returns to the name
    // field.
    refresh();
    if (!m_customerFailure.isEmpty()) {
        m_customerName->setFocus();
        co_return;
    }
    next();
}

// The product's counterpart of saveCustomer(), with the same order: guard, name check, flag, wait,
// screen check, result. It has its own flag and failure text, so the two steps do not affect each
// other's buttons.
QCoro::Task<> OnboardingScreen::saveProduct() {
    QPointer<OnboardingScreen> self(this);
    if (m_savingProduct)
        co_return;
    const QString name = m_productName->text().trimmed();
    if (name.isEmpty()) {
        next();
        co_return;
    }
    // The price travels as the text typed and may be empty, since only the name is required.
    const QString price = m_productPrice->text().trimmed();
    m_savingProduct = true;
    m_productFailure.clear();
    refresh();
    NewProduct product{name, price, companyId()};
    QCoro::Task<WriteOutcome> saving =
        outcomeOf(InventoryRepository::instance().saveProduct(std::move(product)));
    const WriteOutcome outcome = co_await std::move(saving);
    // As with the customer, no member may be read before this test.
    if (!self)
        co_return;
    m_savingProduct = false;
    m_productSaved = m_productSaved || outcome.done();
    // Never "You're all set!" over a product the server refused.
    if (outcome.refused())
        m_productFailure = outcome.reason;
    refresh();
    if (!m_productFailure.isEmpty()) {
        m_productName->setFocus();
        co_return;
    }
    next();
}

// Not a coroutine itself; it hands on the task of leaveFor(), which does the work.
QCoro::Task<> OnboardingScreen::finish() {
    return leaveFor(QStringLiteral("/dashboard"));
}

QCoro::Task<> OnboardingScreen::createFirstInvoice() {
    return leaveFor(QStringLiteral("/invoices/add"));
}

// Marks the wizard done, then leaves the dashboard as the only page; the
// invoice form, when asked for, opens over it, so closing the form lands on
// the dashboard rather than on an empty window.
QCoro::Task<> OnboardingScreen::leaveFor(QString route) {
    // `route` is taken by value so that the coroutine keeps its own copy across the wait; a
    // reference could outlive the caller's string.
    QPointer<OnboardingScreen> self(this);
    // A second click while the first is still leaving is ignored, so the routes are not set twice.
    if (m_leaving)
        co_return;
    m_leaving = true;
    // A failure to store the preference is swallowed on purpose: the user still gets out of the
    // wizard, and it may simply be offered again at a later start.
    try {
        co_await markDone();
    } catch (...) {
    }
    if (!self)
        co_return;
    // Lowered before the navigator is looked up, so that if none is found the screen stays and its
    // buttons work again.
    m_leaving = false;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QString dashboard = QStringLiteral("/dashboard");
    // Replacing the root may remove this screen, so from here on only locals are used: the
    // navigator, the route and the dashboard name. The root must be set before the push, or the
    // form would have no dashboard under it.
    nav->setRootRoute(dashboard);
    if (route != dashboard)
        nav->push(route);
}
