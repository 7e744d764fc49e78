/*
 * Carries an entry form from a shortcut or button press to its save, and from a finished save to
 * the next page. Wrappers register in one process-wide list when created; a trigger walks it from
 * the newest, picks the one in front and queues its action. SaveControls makes those actions click
 * its own buttons, so keys and mouse share one path. finishEntrySave awaits the sending and then
 * either closes the page or goes on through completeSaveAndNew to a fresh one.
 */
#include "ui_base/widgets/save_and_new.h"

#include "core/platform/clock.h"

#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace {

constexpr qint64 kRepeatGuardMs = 900;
constexpr int kSnackMs = 2000;
constexpr int kNarrowScreen = 480;

// Shared by all wrappers of the process: the list that trigger searches and the time of the last
// accepted press, so the repeat guard holds across forms and not per form.
struct SaveState {
    QList<QPointer<SaveShortcuts>> active;  // oldest first
    std::optional<qint64> lastTrigger;
};

SaveState& state() {
    static SaveState s;
    return s;
}

qint64 nowMs() {
    return Clock::monotonicMs();
}

}  // namespace

SaveShortcuts::SaveShortcuts(QWidget* child, Action onSave, Action onSaveAndNew, QWidget* parent)
    : QWidget(parent),
      m_child(child),
      m_onSave(std::move(onSave)),
      m_onSaveAndNew(std::move(onSaveAndNew)) {
    setObjectName(QStringLiteral("SaveShortcuts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    state().active.append(this);
}

SaveShortcuts::~SaveShortcuts() {
    // Runs before the base classes clear the QPointers to this object, so the entry still compares
    // equal and leaves the list.
    state().active.removeAll(this);
}

void SaveShortcuts::setActions(Action onSave, Action onSaveAndNew) {
    m_onSave = std::move(onSave);
    m_onSaveAndNew = std::move(onSaveAndNew);
}

void SaveShortcuts::forgetLastTrigger() {
    state().lastTrigger.reset();
}

bool SaveShortcuts::standsInFront() const {
    if (!isVisible())
        return false;  // not on screen: its page is beneath another or gone
    // Below a modal dialog or sheet that is not its own window, it is covered.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && window() != modal)
        return false;
    if (QWidget* popup = QApplication::activePopupWidget(); popup && window() != popup)
        return false;
    // The page of a navigator that holds the wrapper, looked for within its
    // own window (a dialog stands in no page, even when a page is its parent).
    for (const QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
        // Climbs until the parent is a stack that belongs to a navigator; the widget directly in
        // that stack is the page to compare. Reaching the window without finding one counts as
        // standing in front.
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack)
            continue;
        if (Navigator* nav = Navigator::of(stack))
            return nav->currentPage() == w;
    }
    return true;
}

bool SaveShortcuts::trigger(bool saveAndNew) {
    SaveState& s = state();
    const qint64 now = nowMs();
    // A swallowed press leaves lastTrigger as it was, so a held key acts again once the guard is
    // over: of presses at 0, 500 and 950 ms, the first and the last go through.
    if (s.lastTrigger && now - *s.lastTrigger < kRepeatGuardMs)
        return true;
    // Set before the search, so a press that finds no form in front starts the guard time as well.
    s.lastTrigger = now;

    const auto active = s.active;  // an action may create or end wrappers
    for (auto it = active.crbegin(); it != active.crend(); ++it) {
        SaveShortcuts* wrapper = it->data();
        if (!wrapper || !wrapper->standsInFront())
            continue;
        // A copy, because setActions may replace the wrapper's actions before the queued call
        // runs. That call is dropped if the wrapper is destroyed first.
        Action action =
            saveAndNew && wrapper->m_onSaveAndNew ? wrapper->m_onSaveAndNew : wrapper->m_onSave;
        // The newest wrapper in front decides alone: without an action it ends the search instead
        // of passing the key to an older form.
        if (!action)
            return false;
        // Started on the next turn of the event loop: the key event finishes
        // first, and the form's save runs as if its button had been pressed.
        QTimer::singleShot(0, wrapper, std::move(action));
        return true;
    }
    return false;
}

SaveAndNewButton::SaveAndNewButton(std::function<void()> onPressed, bool expanded, QWidget* parent)
    : QPushButton(parent), m_onPressed(std::move(onPressed)), m_expanded(expanded) {
    setObjectName(QStringLiteral("SaveAndNewButton"));
    AppTheme::setButtonVariant(this, AppTheme::ButtonVariant::Outlined);
    setToolTip(QStringLiteral("Save and start another (Ctrl+Shift+S)"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    setEnabled(static_cast<bool>(m_onPressed));
    // Needed here because setEnabled sends no EnabledChange when the state stays the same, as it
    // does for a button made with an action.
    relayout();
}

void SaveAndNewButton::setOnPressed(std::function<void()> onPressed) {
    m_onPressed = std::move(onPressed);
    setEnabled(static_cast<bool>(m_onPressed));
}

QWidget* SaveAndNewButton::screenWindow() const {
    // The application window, also for a button inside a dialog over it.
    QWidget* w = window();
    while (w->parentWidget()) w = w->parentWidget()->window();
    return w;
}

bool SaveAndNewButton::showsText() const {
    return m_expanded || screenWindow()->width() >= kNarrowScreen;
}

// Not expanded, a 479 px window gives a bare 20 px icon with 12 px padding; at 480 px it is text,
// an 18 px icon and 14 px padding. The icon's colour is picked here too, so a change of the
// enabled state has to come through again.
void SaveAndNewButton::relayout() {
    const bool text = showsText();
    const int iconSize = text ? 18 : 20;
    const QColor blue = QColor::fromRgba(AppTheme::kAccent);
    setIcon(glyphs::icon(Glyph::PlaylistAdd,
                         isEnabled() ? blue : AppTheme::tone(AppTheme::Tone::Muted), iconSize));
    setIconSize(QSize(iconSize, iconSize));
    // The doubled ampersand prints as one; a single one would mark a mnemonic letter.
    setText(text ? QStringLiteral("Save && New") : QString());
    setStyleSheet(QStringLiteral("padding: %1px;").arg(text ? 14 : 12));
}

bool SaveAndNewButton::event(QEvent* e) {
    const bool handled = QPushButton::event(e);
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
            // The outermost window can change when the button or its dialog gets another parent,
            // so the resize filter moves along with it.
            if (QWidget* w = screenWindow(); w != m_watched) {
                if (m_watched)
                    m_watched->removeEventFilter(this);
                m_watched = w;
                w->installEventFilter(this);
            }
            relayout();
            break;
        case QEvent::EnabledChange:
            relayout();
            break;
        default:
            break;
    }
    return handled;
}

bool SaveAndNewButton::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_watched && e->type() == QEvent::Resize)
        relayout();
    return QPushButton::eventFilter(watched, e);
}

void showSavedAndNewSnack(QWidget* host, const QString& label) {
    if (!host)
        return;
    MessageBar::dismiss(host);
    MessageBar::show(host, label + QStringLiteral(" saved — ready for the next one"),
                     QColor::fromRgba(MessageBar::kGreen));
    // Shorter than other messages: the user is already typing the next one.
    QPointer<QWidget> bar = MessageBar::current(host);
    QPointer<QWidget> window = host->window();
    if (!bar)
        return;
    // The bar is the timer's context, so the timer ends with it. The comparison keeps a newer
    // message in the same window from being closed by this one's time limit.
    QTimer::singleShot(kSnackMs, bar.data(), [bar, window] {
        if (bar && window && MessageBar::current(window) == bar)
            MessageBar::dismiss(window);
    });
}

void completeSaveAndNew(QWidget* form, const QString& label, const CarryOver& carry) {
    if (!form)
        return;
    // Shown first, while the form is still on its page, since pushReplacement takes that page
    // away. A form outside a navigator, or on a route without a name, gets the note only.
    showSavedAndNewSnack(form, label);
    Navigator* nav = Navigator::of(form);
    const RouteSettings route = Navigator::routeOf(form);
    if (nav && !route.name.isEmpty())
        nav->pushReplacement(route.name, QVariant::fromValue(carry), true);
}

QCoro::Task<bool> finishEntrySave(QWidget* form, std::function<QCoro::Task<>()> send,
                                  std::optional<SavedAndNew> next) {
    // The form may be closed while the sending is awaited, so after that only this guarded pointer
    // is used.
    QPointer<QWidget> self(form);
    try {
        // send is a by-value parameter and lives in the coroutine frame, which keeps a lambda's
        // captures alive until its task ends. An exception thrown by the call itself is caught
        // here too.
        auto sending = send();
        co_await std::move(sending);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return false;
    }
    // The sending went through although the form is gone: the result is true, with no page left to
    // close or replace.
    if (!self)
        co_return true;
    if (next)
        completeSaveAndNew(self, next->label, next->carry);
    else if (Navigator* nav = Navigator::of(self))
        nav->remove(self, true);
    co_return true;
}

EntrySaveRow entrySaveRow(QWidget* host, const std::function<void()>& onSave,
                          const std::function<void()>& onSaveAndNew, int ringPx) {
    EntrySaveRow row;
    // Has no parent yet; the caller adds it to a layout of its own, which then owns it.
    row.layout = new QHBoxLayout;
    row.layout->setSpacing(12);
    if (onSaveAndNew) {
        row.saveAndNew = new SaveAndNewButton(onSaveAndNew, true, host);
        row.saveAndNew->setObjectName(QStringLiteral("saveAndNewButton"));
        row.saveAndNew->setMinimumHeight(48);
        row.layout->addWidget(row.saveAndNew, 1);
    }
    row.save = new QPushButton(host);
    row.save->setObjectName(QStringLiteral("saveButton"));
    row.save->setMinimumHeight(48);
    row.ring = ui::ringInButton(row.save, ringPx);
    row.layout->addWidget(row.save, 2);
    QObject::connect(row.save, &QPushButton::clicked, host, onSave);
    return row;
}

SaveControls::SaveControls(QWidget* parent, Save save, bool expandedNew) {
    // Each handler keeps its own copy of save, so the buttons, owned by parent, do not depend on
    // this SaveControls object staying alive.
    m_saveNew = new SaveAndNewButton([save] { save(true); }, expandedNew, parent);
    m_saveButton = new QPushButton(parent);
    QObject::connect(m_saveButton, &QPushButton::clicked, m_saveButton, [save] { save(false); });
}

SaveShortcuts* SaveControls::wrap(QWidget* content, QWidget* owner) {
    // Starts without actions: the shortcuts do nothing until setState is called after this.
    m_shortcuts = new SaveShortcuts(content, {}, {}, owner);
    return m_shortcuts;
}

void SaveControls::setState(bool usable, bool saving, const QString& saveText,
                            bool offersNew) const {
    m_saveButton->setEnabled(usable);
    m_saveButton->setText(saving ? QStringLiteral("Saving…") : saveText);
    m_saveNew->setEnabled(usable);
    if (!m_shortcuts)
        return;
    if (!usable) {
        // Stops later presses. An action already queued still runs, but its click on the disabled
        // button does nothing.
        m_shortcuts->setActions({}, {});
        return;
    }
    // A shortcut presses its button, as a click would.
    const QPointer<QPushButton> save = m_saveButton;
    // offersNew steers only the shortcut; the Save & New button itself follows usable.
    const QPointer<QPushButton> andNew = offersNew ? m_saveNew : m_saveButton;
    m_shortcuts->setActions(
        [save] {
            if (save)
                save->click();
        },
        [andNew] {
            if (andNew)
                andNew->click();
        });
}
