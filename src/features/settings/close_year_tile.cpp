/*
 * Lets the owner close the books up to a date or reopen them, from a tile that shows the present
 * state. The tile loads the lock when built and draws its padlock and subtitle from m_lockedUntil.
 * A tap runs change(), which awaits the choice dialog, perhaps a date picker, then a confirmation,
 * and only then saves. Each of these waits can outlast the tile, so the coroutines hold a QPointer
 * to it and check that before touching members.
 */
#include "features/settings/close_year_tile.h"

#include "core/platform/clock.h"
#include "core/repositories/business_tools_repository.h"
#include "core/services/auth_service.h"
#include "core/utils/date_utils.h"
#include "core/utils/rbac.h"
#include "features/settings/settings_ui.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Short form for looking up a text in the user's language; a text built from parts has to be
// translated before a date is added to it.
QString t(const QString& text) {
    return translateUiText(text);
}

// A padlock in the brand tone, its shackle shut or open, in the line style
// of the hub's other row icons.
QPixmap padlock(bool closed, int size = 22) {
    // The pixmap gets real device pixels, so the icon stays sharp on dense screens: size 22 at
    // ratio 2 makes 44 x 44 pixels that still lay out as 22.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given on a 24 x 24 grid, and this fits the grid to the size asked for.
    p.scale(size / 24.0, size / 24.0);
    const QColor ink = AppTheme::tone(AppTheme::Tone::Brand);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 7.5);
    // Qt counts angles counterclockwise, so from 180 a sweep of -180 runs over the top, from the
    // left post at (8, 7.5) to the right one at (16, 7.5).
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    // Shut, the right post reaches the body's top edge at 11. Open, the line has no length and
    // leaves a gap of 3.5 units above the body.
    shackle.lineTo(16, closed ? 11 : 7.5);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(12, 16), 1.4, 1.4);
    return pixmap;
}

}  // namespace

CloseYearDialog::CloseYearDialog(const QList<books_close::YearOffer>& offers, bool locked,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("closeYearDialog"));
    QVBoxLayout* column =
        settings_ui::dialogColumn(this, t(QStringLiteral("Close Financial Year")), 420);
    QLabel* about = settings_ui::mutedLine(
        t(QStringLiteral("Nothing dated on or before the closing date can be added, edited or "
                         "deleted. Balances simply continue into the new year.")),
        this);
    about->setObjectName(QStringLiteral("aboutClosing"));
    column->addWidget(about);
    int n = 0;
    for (const books_close::YearOffer& offer : offers) {
        // Numbers the rows offer0, offer1 and so on. The byte array has to live until entry
        // returns, since a bare pointer into it is passed; entry copies the name at once.
        const QByteArray name = "offer" + QByteArray::number(n++);
        column->addWidget(entry(t(offer.label), offer.value, name.constData(), false));
    }
    column->addWidget(entry(t(QStringLiteral("Close up to another date…")), QLatin1String(kCustom),
                            "customDate", false));
    if (locked)
        column->addWidget(entry(t(QStringLiteral("Reopen the books")), QString(), "reopen", true));
    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, t(QStringLiteral("Cancel")), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addLayout(actions);
    // The row for another date is added in any case, so the list has a first entry even when there
    // are no offers.
    m_entries.first()->setFocus();
    DialogKeys::install(this, nullptr);
}

// Makes one row that closes the dialog with its value as the choice. Reopening passes a null
// string, which still counts as a choice; change() tells it from Cancel by whether a value is set,
// not by whether the text is empty.
QWidget* CloseYearDialog::entry(const QString& text, const QString& value, const char* name,
                                bool danger) {
    auto* row = new ClickableCard([this, value] {
        m_choice = value;
        accept();
    });
    row->setObjectName(QLatin1String(name));
    row->setAccessibleName(text);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setCursor(Qt::PointingHandCursor);
    AppTheme::setSurfaceRole(row, AppTheme::SurfaceRole::Card);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    QLabel* label = ui::plainLabel(text, row);
    label->setObjectName(QStringLiteral("title"));
    AppTheme::setFontSize(label, 14);
    if (danger)
        AppTheme::setTextTone(label, AppTheme::Tone::Danger);
    h->addWidget(label, 1);
    m_entries << row;
    return row;
}

// ---------------------------------------------------------------------------

CloseYearTile::CloseYearTile(AuthService* auth, QWidget* parent)
    : ClickableCard([this] { change(); }, parent) {
    const QString title = t(QStringLiteral("Close Financial Year"));
    setObjectName(QStringLiteral("row:closeYear"));
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 12, 9);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* name = ui::plainLabel(title, this);
    name->setObjectName(QStringLiteral("title"));
    AppTheme::setFontSize(name, 14, QFont::DemiBold);
    texts->addWidget(name);
    m_subtitle = ui::plainLabel(QString(), this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    AppTheme::setFontSize(m_subtitle, 12);
    AppTheme::setTextTone(m_subtitle, AppTheme::Tone::Muted);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(this);
    arrow->setPixmap(
        glyphs::pixmap(Glyph::ChevronRight, AppTheme::tone(AppTheme::Tone::Muted), 16));
    row->addWidget(arrow);
    // Only the owner may close or reopen the books; the server says so too.
    setEnabled(Rbac::can(auth ? auth->role() : std::nullopt, Permission::manageUsers));
    // Draws the tile from the unset lock first, so it has an icon and a subtitle while the request
    // runs; load() then draws it again with the answer.
    showState();
    load();
}

QString CloseYearTile::subtitle() const {
    return m_subtitle->text();
}

void CloseYearTile::showState() {
    // The lock has three states: unset until load() ends, empty for open books, and a date for
    // closed ones. The first two both show the open padlock, and lockSubtitle picks their words.
    const bool closed = m_lockedUntil && !m_lockedUntil->isEmpty();
    m_icon->setPixmap(padlock(closed));
    // The words read in the user's language; the date stays as it came.
    m_subtitle->setText(closed ? t(QStringLiteral("Books closed up to ")) +
                                     books_close::shownDate(*m_lockedUntil)
                               : t(books_close::lockSubtitle(m_lockedUntil)));
}

QCoro::Task<> CloseYearTile::load() {
    QPointer<CloseYearTile> self(this);
    QString lockedUntil;
    try {
        auto loading = BusinessToolsRepository::instance().booksLock();
        lockedUntil = co_await std::move(loading);
    } catch (...) {
        // Shown as open; the server still holds and enforces the lock.
    }
    if (!self)
        co_return;
    // After a failed request this stores a null string, so the state becomes open rather than
    // unset, and loaded is emitted either way.
    m_lockedUntil = lockedUntil;
    showState();
    emit loaded();
}

// Returns the picked day as ISO text, or nothing if the picker closes without one.
QCoro::Task<std::optional<QString>> CloseYearTile::chooseDate() {
    const QDate today = Clock::today();
    std::optional<QString> picked;
    QPointer<DatePickerDialog> picker(new DatePickerDialog(
        books_close::lastCustomDate(today), books_close::firstCustomDate(),
        books_close::lastCustomDate(today), [&picked](QDate d) { picked = isoDate(d); }, this));
    picker->setObjectName(QStringLiteral("closeDatePicker"));
    co_await awaitDialog(picker);
    // The picker's callback refers to the local picked, so it must be gone before this coroutine
    // ends. If the tile was destroyed, its child went with it, the pointer is null and the delete
    // does nothing.
    delete picker.data();
    co_return picked;
}

// Ends with changeFinished after a save, a failure or a refusal, but emits nothing when the tile
// is disabled or has been destroyed.
QCoro::Task<> CloseYearTile::change() {
    if (!isEnabled())
        co_return;
    QPointer<CloseYearTile> self(this);
    const bool locked = m_lockedUntil && !m_lockedUntil->isEmpty();
    QPointer<CloseYearDialog> dialog(
        new CloseYearDialog(books_close::yearOffers(Clock::today()), locked, this));
    co_await awaitDialog(dialog);
    // The choice is read before the dialog is deleted. A null pointer means the dialog went down
    // with its parent tile and counts as no choice.
    std::optional<QString> value = dialog ? dialog->choice() : std::nullopt;
    delete dialog.data();
    // The custom entry carries a marker instead of a date. The picker's result replaces it, so the
    // marker never reaches the question or the server; leaving the picker empty-handed cancels the
    // change.
    if (self && value == QLatin1String(CloseYearDialog::kCustom)) {
        auto choosing = chooseDate();
        value = co_await std::move(choosing);
    }
    if (!self)
        co_return;
    if (value) {
        // Closing shuts every user out of a period: said, and asked, first.
        const books_close::ChangeQuestion question = books_close::changeQuestion(*value);
        QCoro::Task<bool> asking =
            askToConfirm(this, t(question.title), t(question.text), t(QStringLiteral("Cancel")),
                         t(question.confirm), true);
        // A refusal clears the value, so it takes the same way out below as Cancel.
        const bool sure = co_await std::move(asking);
        if (!self)
            co_return;
        if (!sure)
            value.reset();
    }
    // Tests for a missing value, not for empty text: the null string that reopens the books has to
    // get through to the save.
    if (!value) {
        emit changeFinished();
        co_return;
    }
    try {
        auto saving = BusinessToolsRepository::instance().setBooksLock(*value);
        const QString stored = co_await std::move(saving);
        if (!self)
            co_return;
        // The tile keeps what the repository returned, not what was asked for, while the message
        // below speaks of the request. On an exception neither line runs and the tile goes on
        // showing the former state.
        m_lockedUntil = stored;
        showState();
        MessageBar::show(this, books_close::changedMessage(*value),
                         QColor::fromRgba(MessageBar::kGreen));
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    emit changeFinished();
}
