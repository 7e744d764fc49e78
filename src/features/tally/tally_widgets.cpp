/*
 * Builds small cards, chips, log views, switch rows and date buttons out of labels and layouts
 * styled through AppTheme. They hold display state and no business logic: callers push values in
 * through setters and read the shown text back. The log has two layers: TallyLogSection stamps a
 * message and shows or hides itself, while TallyLogBox keeps the lines and draws them.
 * TallySyncToggle sends a signal of its own when its switch changes, and the date tile relies on
 * the click signal it inherits from QPushButton.
 */
#include "features/tally/tally_widgets.h"

#include "core/platform/clock.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/toggle_switch.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

TallyInfoCard::TallyInfoCard(const QPixmap& icon, const QString& title, const QString& body,
                             QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("tallyInfoCard"));
    AppTheme::setTint(this, AppTheme::Tone::Brand, AppTheme::TintShape::Notice);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon);
    iconLabel->setAlignment(Qt::AlignTop);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    m_title = ui::plainLabel(title, this);
    m_title->setObjectName(QStringLiteral("infoTitle"));
    AppTheme::setFontSize(m_title, 15, QFont::Bold);
    m_body = ui::plainLabel(QString(), this);
    m_body->setObjectName(QStringLiteral("infoBody"));
    m_body->setWordWrap(true);
    AppTheme::setFontSize(m_body, 13);
    AppTheme::setTextRole(m_body, AppTheme::TextRole::Soft);
    // Rich text only for the line height; the body is escaped.
    m_body->setTextFormat(Qt::RichText);
    // The order matters: the text is escaped first and the line breaks are put in afterwards, or
    // the <br> tags would be escaped too and show as text. "a<b", a newline and "c" become
    // "a&lt;b<br>c".
    m_body->setText(QStringLiteral("<div style=\"line-height:150%\">") +
                    body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                    QStringLiteral("</div>"));
    // The label's own text is now HTML, so the original string is kept beside it for body() to
    // return.
    m_body->setProperty("plainBody", body);
    column->addWidget(m_title);
    column->addWidget(m_body);
    row->addLayout(column, 1);
}

QString TallyInfoCard::title() const {
    return m_title->text();
}

QString TallyInfoCard::body() const {
    return m_body->property("plainBody").toString();
}

// The private constructor runs first and creates m_count, which has to exist before it can be
// coloured here. The Named overload works the same way.
TallyCountChip::TallyCountChip(const QString& label, AppTheme::Tone tone, QWidget* parent)
    : TallyCountChip(label, parent) {
    AppTheme::setTextTone(m_count, tone);
}

TallyCountChip::TallyCountChip(const QString& label, AppTheme::Named colour, QWidget* parent)
    : TallyCountChip(label, parent) {
    AppTheme::setTextTone(m_count, colour);
}

TallyCountChip::TallyCountChip(const QString& label, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("countChip"));
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::SoftCard);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    // Shows 0 until the first setCount().
    m_count = ui::plainLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("chipCount"));
    m_count->setAlignment(Qt::AlignCenter);
    AppTheme::setFontSize(m_count, 24, QFont::Bold);
    m_label = ui::plainLabel(label, this);
    m_label->setObjectName(QStringLiteral("chipLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    AppTheme::setFontSize(m_label, 12);
    AppTheme::setTextTone(m_label, AppTheme::Tone::Muted);
    column->addWidget(m_count);
    column->addWidget(m_label);
}

void TallyCountChip::setCount(int count) {
    m_count->setText(QString::number(count));
}

QString TallyCountChip::label() const {
    return m_label->text();
}

QString TallyCountChip::countText() const {
    return m_count->text();
}

TallyLogBox::TallyLogBox(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("logBox"));
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::DarkSheet);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setMinimumHeight(180);
    column->addWidget(m_text);
}

// Replaces the kept list and the drawn text together, so lines() agrees with what is on screen. An
// empty list clears both.
void TallyLogBox::setLines(const QStringList& lines) {
    m_lines = lines;
    m_text->setPlainText(lines.join(QLatin1Char('\n')));
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

// Adds to the list and the view without redrawing the earlier lines. appendPlainText() starts a
// new paragraph by itself, so the line needs no newline at its end.
void TallyLogBox::appendLine(const QString& line) {
    m_lines.append(line);
    m_text->appendPlainText(line);
    // Goes to the bottom even when the user had scrolled up to older lines, where
    // appendPlainText() alone would leave the view.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

TallyLogSection::TallyLogSection(const QString& heading, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(ui::sectionHeading(heading, this));
    m_box = new TallyLogBox(this);
    column->addWidget(m_box);
    // The box starts out empty, so the section starts hidden; add() brings it back.
    hide();
}

// Uses the time as the QDateTime holds it, with no change of time zone, and drops the date. Hours,
// minutes and seconds are padded to two digits: five past nine gives "[09:05:00] ".
QString TallyLogSection::timestamp(const QDateTime& time) {
    return QLatin1Char('[') + time.time().toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral("] ");
}

// The stamp goes in before the line is stored, so lines() returns stamped text, not the bare
// message.
void TallyLogSection::add(const QString& message) {
    m_box->appendLine(timestamp(Clock::now()) + message);
    show();
}

void TallyLogSection::clear() {
    m_box->setLines({});
    hide();
}

QStringList TallyLogSection::lines() const {
    return m_box->lines();
}

TallySyncToggle::TallySyncToggle(Glyph icon, const QString& title, const QString& subtitle, bool on,
                                 QWidget* parent)
    : QFrame(parent), m_glyph(icon) {
    setObjectName(QStringLiteral("syncToggle"));
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::SoftCard);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    row->addWidget(m_icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = ui::plainLabel(title, this);
    m_title->setObjectName(QStringLiteral("toggleTitle"));
    AppTheme::setFontSize(m_title, 14, QFont::DemiBold);
    auto* sub = ui::plainLabel(subtitle, this);
    sub->setObjectName(QStringLiteral("toggleSubtitle"));
    sub->setWordWrap(true);
    AppTheme::setFontSize(sub, 12);
    AppTheme::setTextTone(sub, AppTheme::Tone::Muted);
    column->addWidget(m_title);
    column->addWidget(sub);
    row->addLayout(column, 1);
    m_switch = new ToggleSwitch(this, 24);
    m_switch->setCheckable(true);
    // Set before the connection below is made, so the starting state emits no toggled();
    // paintIcon() is called by hand for the same reason.
    m_switch->setChecked(on);
    // The title is a separate label, so the switch needs it as its accessible name for screen
    // readers.
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch);
    paintIcon();
    // The icon is repainted before the signal goes on, so a directly connected slot finds the card
    // already in its new state.
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool checked) {
        paintIcon();
        emit toggled(checked);
    });
}

bool TallySyncToggle::isOn() const {
    return m_switch->isChecked();
}

void TallySyncToggle::setOn(bool on) {
    // Blocking the switch's signals also keeps the constructor's lambda from running, so toggled()
    // stays silent and the icon has to be repainted here.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
    paintIcon();
}

QString TallySyncToggle::title() const {
    return m_title->text();
}

// Takes its colour from the switch, so it must run after the switch has changed, not before.
void TallySyncToggle::paintIcon() {
    m_icon->setPixmap(glyphs::pixmap(
        m_glyph, AppTheme::tone(isOn() ? AppTheme::Tone::Brand : AppTheme::Tone::Muted), 22));
}

TallyDateTile::TallyDateTile(const QString& label, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("dateTile"));
    AppTheme::setButtonVariant(this, AppTheme::ButtonVariant::Outlined);
    // QPushButton works out its size from its own text and icon, both empty here, and not from a
    // layout placed inside it, so the height is set by hand.
    setMinimumHeight(56);
    // The visible caption is a child label and the button has no text, so the name is given to
    // screen readers here.
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(glyphs::pixmap(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 20));
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* caption = ui::plainLabel(label, this);
    AppTheme::setFontSize(caption, 12);
    AppTheme::setTextTone(caption, AppTheme::Tone::Muted);
    // Blank until setDate() is called.
    m_date = ui::plainLabel(QString(), this);
    m_date->setObjectName(QStringLiteral("dateText"));
    AppTheme::setFontSize(m_date, 14, QFont::DemiBold);
    column->addWidget(caption);
    column->addWidget(m_date);
    row->addLayout(column, 1);
    // Mouse events over the labels pass through to the button, so a press on the icon, the caption
    // or the date acts on the tile itself.
    for (QLabel* l : {icon, caption, m_date}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Days and months are padded: 5 March 2024 shows as 05/03/2024. An invalid date turns into an
// empty string and leaves the tile blank.
void TallyDateTile::setDate(const QDateTime& date) {
    m_date->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
}

QString TallyDateTile::dateText() const {
    return m_date->text();
}
