/*
 * Builds the parts that account pages are put together from: a button with a spinner, painted
 * icons, labelled inputs, a shared show/hide switch for passwords, and helpers that return a page
 * column, card, logo or link. Widgets hang under the parent the caller passes, which then owns
 * them. Icons come from authIcon(), called with the theme's current label colour whenever a field
 * or the password switch refreshes its look. State such as busy, error or hidden is kept in a
 * member and pushed to the Qt widgets by one setter or apply().
 */
#include "features/auth/auth_widgets.h"
#include "ui_base/widgets/button_text.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/tinted_tile.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The leading colon makes this a path in Qt's resource system, not on disk.
const char* const kLogoResource = ":/images/logo_transparent.png";

}  // namespace

// ---- BusyButton ----------------------------------------------------------

BusyButton::BusyButton(QWidget* parent) : QPushButton(parent) {
    setMinimumHeight(46);
    setCursor(Qt::PointingHandCursor);
    // A layout on the button itself keeps the ring centred at whatever width the page gives the
    // button.
    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    m_ring = new SpinnerRing(20, 2, AppTheme::named(AppTheme::Named::OnBrand), this);
    centre->addWidget(m_ring, 0, Qt::AlignCenter);
    m_ring->setSpinning(false);
}

// While busy the new label is only stored, since showing it would put text behind the ring;
// setBusy(false) brings it out.
void BusyButton::setLabel(const QString& label) {
    m_label = label;
    if (!m_busy)
        setText(buttonText(label));
}

// Blanks the text rather than losing it: with the label "Send", setBusy(true) shows an empty
// disabled button with the ring, and setBusy(false) restores "Send" from m_label.
void BusyButton::setBusy(bool busy) {
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : buttonText(m_label));
    m_ring->setSpinning(busy);
}

// ---- icons ---------------------------------------------------------------

QIcon authIcon(AuthIcon kind, QColor colour) {
    const int size = 20;
    const qreal dpr = 2.0;
    // The pixmap has 40 × 40 real pixels, but with a ratio of 2 the painter still works in 20 × 20
    // units, so the icon stays sharp on dense displays and all the fractions below are of 20.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(colour, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    switch (kind) {
        case AuthIcon::Envelope: {
            const QRectF r(s * 0.12, s * 0.25, s * 0.76, s * 0.5);
            p.drawRoundedRect(r, 2, 2);
            QPainterPath flap;
            // The envelope spans x 2.4 to 17.6 from y 5 down, so the flap runs from (3.4, 6) to
            // (10, 10.4) and up to (16.6, 6); the 1 unit inset keeps its ends inside the rounded
            // corners.
            flap.moveTo(r.topLeft() + QPointF(1, 1));
            flap.lineTo(QPointF(s / 2, s * 0.52));
            flap.lineTo(r.topRight() + QPointF(-1, 1));
            p.drawPath(flap);
            break;
        }
        case AuthIcon::Lock: {
            p.drawRoundedRect(QRectF(s * 0.22, s * 0.45, s * 0.56, s * 0.42), 2, 2);
            // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
            // ellipse. Its rectangle spans y 3.2 to 13.2, so the arc ends at 8.2, and the two
            // lines below carry it on to 9.2, just past the body's top edge at 9.
            p.drawArc(QRectF(s * 0.32, s * 0.16, s * 0.36, s * 0.5), 0, 180 * 16);
            p.drawLine(QPointF(s * 0.32, s * 0.41), QPointF(s * 0.32, s * 0.46));
            p.drawLine(QPointF(s * 0.68, s * 0.41), QPointF(s * 0.68, s * 0.46));
            p.drawPoint(QPointF(s / 2, s * 0.66));
            break;
        }
        case AuthIcon::Person: {
            p.drawEllipse(QRectF(s * 0.35, s * 0.14, s * 0.3, s * 0.3));
            // The rectangle reaches y 22.4, beyond the 20 unit canvas, but only its upper half is
            // drawn and that ends at 16.4.
            p.drawArc(QRectF(s * 0.18, s * 0.52, s * 0.64, s * 0.6), 0, 180 * 16);
            break;
        }
        case AuthIcon::Pin: {
            p.drawRoundedRect(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.4), 3, 3);
            // Set after the outline is drawn, so that only the dots are filled. They land at x 6,
            // 10 and 14.
            p.setBrush(colour);
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QPointF(s * (0.3 + 0.2 * i), s / 2), 1.3, 1.3);
            break;
        }
        case AuthIcon::Eye:
        case AuthIcon::EyeOff: {
            QPainterPath eye;
            eye.moveTo(s * 0.1, s / 2);
            // A quadratic curve reaches only halfway to its control point: with controls at y 2
            // and 18 the lids peak at 6 and 14.
            eye.quadTo(s / 2, s * 0.1, s * 0.9, s / 2);
            eye.quadTo(s / 2, s * 0.9, s * 0.1, s / 2);
            p.drawPath(eye);
            p.drawEllipse(QPointF(s / 2, s / 2), s * 0.12, s * 0.12);
            if (kind == AuthIcon::EyeOff)
                p.drawLine(QPointF(s * 0.18, s * 0.18), QPointF(s * 0.82, s * 0.82));
            break;
        }
    }
    return QIcon(pm);
}

// ---- FormField -----------------------------------------------------------

FormField::FormField(const QString& objectName, AuthIcon icon, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(this);
    AppTheme::setTextStyle(m_label, AppTheme::TextStyle::LabelMedium);
    m_edit = new QLineEdit(this);
    // The inner widgets take their names from the field's: "email" gives "emailInput" and
    // "emailError".
    m_edit->setObjectName(objectName + QStringLiteral("Input"));
    m_edit->setMinimumHeight(42);
    m_error = new QLabel(this);
    m_error->setObjectName(objectName + QStringLiteral("Error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    AppTheme::setFontSize(m_error, 12);
    AppTheme::setTextTone(m_error, AppTheme::Tone::Danger);
    // A hidden label takes no room in the column, so a field without an error leaves no gap.
    m_error->hide();
    column->addWidget(m_label);
    column->addWidget(m_edit);
    column->addWidget(m_error);
    m_label->setBuddy(m_edit);

    QAction* lead = m_edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    // The action starts with an empty icon; the callback reads the theme's colour each time it
    // runs instead of keeping one from construction.
    AppTheme::bindColors(this, [this, lead, icon] {
        lead->setIcon(authIcon(icon, AppTheme::current().inputLabel));
    });
}

QString FormField::text() const {
    return m_edit->text();
}

void FormField::setLabel(const QString& label) {
    m_label->setText(label);
    // Gives assistive tools the same name for the input that the label shows.
    m_edit->setAccessibleName(label);
}

// The stored text, the label's visibility and the input's error look all follow from the one
// message, so an empty string clears all three together.
void FormField::setError(const QString& message) {
    m_errorText = message;
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    AppTheme::setInputError(m_edit, !message.isEmpty());
}

// ---- PasswordVisibility --------------------------------------------------

PasswordVisibility::PasswordVisibility(QList<FormField*> fields, QObject* parent)
    : QObject(parent), m_fields(std::move(fields)) {
    // With no fields there is nothing to carry the eye: m_eye stays null and apply() skips the
    // icon and tooltip.
    if (!m_fields.isEmpty()) {
        // The action belongs to the first field's input. The fields themselves are held as plain
        // pointers and not owned, so they must still exist whenever apply() runs.
        m_eye = m_fields.first()->edit()->addAction(QIcon(), QLineEdit::TrailingPosition);
        m_eye->setObjectName(QStringLiteral("togglePasswordVisibility"));
        connect(m_eye, &QAction::triggered, this, [this] { toggle(); });
        AppTheme::bindColors(this, [this] { apply(); });
    }
    apply();
}

void PasswordVisibility::toggle() {
    m_hidden = !m_hidden;
    apply();
}

void PasswordVisibility::apply() {
    for (FormField* field : m_fields)
        field->edit()->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye) {
        m_eye->setIcon(
            authIcon(m_hidden ? AuthIcon::Eye : AuthIcon::EyeOff, AppTheme::current().inputLabel));
        // The tooltip names what a click will do, not the present state.
        m_eye->setToolTip(m_hidden ? QStringLiteral("Show password")
                                   : QStringLiteral("Hide password"));
    }
}

// ---- page pieces ---------------------------------------------------------

QVBoxLayout* centredAuthColumn(QWidget* screen) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(screen);
    // Lets the content grow to the viewport; without it the stretches below would have no spare
    // room to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page scrolls to the field with the keyboard; the frame itself is
    // no Tab stop (one a person could not see).
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* vertical = new QVBoxLayout(content);
    vertical->setContentsMargins(24, 24, 24, 24);
    auto* row = new QHBoxLayout;
    auto* holder = new QWidget(content);
    holder->setMaximumWidth(420);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    row->addStretch(1);
    // The factor of 100 against 1 on each side gives the holder nearly all the width until its 420
    // cap; what is left is then split evenly. With 800 available, about 190 stays free on each
    // side.
    row->addWidget(holder, 100);
    row->addStretch(1);
    // Equal stretches above and below centre a short form; for one taller than the viewport they
    // shrink to nothing and the page scrolls.
    vertical->addStretch(1);
    vertical->addLayout(row);
    vertical->addStretch(1);
    return column;
}

QLabel* logoImage(int size, QWidget* parent) {
    const QPixmap logo(QString::fromLatin1(kLogoResource));
    if (logo.isNull())
        return nullptr;
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("logoImage"));
    label->setFixedSize(size, size);
    // Scaled down in two smooth steps, through double the size. The proportions are kept, so at
    // size 100 a 400 × 200 image becomes 200 × 100, then 100 × 50, centred in the square label.
    label->setPixmap(logo.scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* logoBadge(int size, int radius, int fontPoints, QWidget* parent) {
    auto* badge = new TintedTile(AppTheme::tone(AppTheme::Tone::Brand), 1.0, radius, parent);
    badge->setText(QStringLiteral("VT"));
    badge->setObjectName(QStringLiteral("logoBadge"));
    badge->setFixedSize(size, size);
    AppTheme::setTextTone(badge, AppTheme::Named::OnBrand);
    AppTheme::setFontSize(badge, fontPoints, QFont::Bold);
    return badge;
}

QPushButton* linkButton(const QString& objectName, QWidget* parent) {
    auto* link = new QPushButton(parent);
    link->setObjectName(objectName);
    link->setCursor(Qt::PointingHandCursor);
    link->setFlat(true);
    AppTheme::setButtonVariant(link, AppTheme::ButtonVariant::Text);
    return link;
}

QFrame* authCard(const QString& objectName, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::SoftCard);
    // Callers cast card->layout() back to QVBoxLayout, so the layout's type here is part of the
    // contract.
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(12);
    return card;
}
