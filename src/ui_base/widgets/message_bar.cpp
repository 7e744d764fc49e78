/*
 * Puts a coloured message over the foot of a window and keeps one current bar per window, found
 * again by its object name instead of a stored pointer. A new message discards the old bar, builds
 * another, places it and then shows it; a plain one leaves after a delay, one with an action stays
 * until it is used, dismissed or replaced. While visible, the bar places itself again on window
 * resizes and on a timer. The error helpers turn a failure into a sentence and pass it through
 * showErrorText, and the coroutine helpers run work and report how it ended.
 */
#include "ui_base/widgets/message_bar.h"

#include "core/utils/error_utils.h"
#include "ui_base/widgets/focus_in_view.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

// Serves both as the style sheet's selector and as the key barOf() searches by.
const QString kBarName = QStringLiteral("veltronaMessageBar");

class MessageBarWidget : public QFrame {
public:
    MessageBarWidget(QWidget* window, const QString& text, QColor colour)
        : QFrame(window), m_colour(colour) {
        setObjectName(kBarName);
        setProperty(FocusInView::kCoversFocus, true);
        setAttribute(Qt::WA_StyledBackground);
        // The background rule names the bar because QLabel is itself a QFrame and would match a
        // bare QFrame rule; HexArgb keeps the colour's alpha.
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }"
                                     "QLabel, QPushButton, QToolButton { color: white; }"
                                     "QPushButton, QToolButton { background: transparent;"
                                     " border: none; font-weight: bold; padding: 4px 8px; }")
                          .arg(kBarName, colour.name(QColor::HexArgb)));
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);  // server texts are never markup
        m_label->setWordWrap(true);
        m_label->setText(text);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(16, 10, 8, 10);
        m_layout->addWidget(m_label, 1);
        window->installEventFilter(this);
        // What lies beneath may change while the bar shows (another page
        // opens with a bar of buttons at its foot): the bar keeps clear.
        auto* follow = new QTimer(this);
        // Most ticks should cost little: place() returns early when the position it works out is
        // the one the bar already has.
        follow->setInterval(250);
        connect(follow, &QTimer::timeout, this, [this] {
            if (isVisible())
                place();
        });
        follow->start();
    }

    // Call once per bar, before place(): it also adds the Dismiss button, which a bar without a
    // display timer needs, and the buttons take width from the text and so can change the height.
    void addAction(const QString& label, std::function<void()> action) {
        auto* button = new QPushButton(label, this);
        button->setCursor(Qt::PointingHandCursor);
        m_layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
            // The copy keeps the action alive even if the bar, and with it the connection holding
            // the lambda, is deleted while the action runs.
            const auto run = action;  // the bar goes away before the action runs
            discard();
            if (run)
                run();
        });
        auto* closeButton = new QToolButton(this);
        closeButton->setText(QStringLiteral("✕"));
        closeButton->setAccessibleName(QStringLiteral("Dismiss"));
        m_layout->addWidget(closeButton);
        QObject::connect(closeButton, &QToolButton::clicked, this, [this] { discard(); });
    }

    QString text() const { return m_label->text(); }
    QColor colour() const { return m_colour; }

    void place() {
        QWidget* window = parentWidget();
        // 16 px is left on each side, within 120 to 640: a window 500 wide gives 468, one 1000
        // wide gives 640, one 140 wide gives 120.
        const int width = qMax(120, qMin(window->width() - 32, 640));
        int height = m_layout->totalHeightForWidth(width);
        if (height < 0)
            height = sizeHint().height();
        QRect at((window->width() - width) / 2, window->height() - height - 16, width, height);
        // Over the foot of the window, unless a button stands there (a
        // dialog's Cancel and Save, a form's bottom bar): then just above
        // the buttons, which stay where a person reaches for them, or, when
        // a field stands there (a short dialog's last field), at the top of
        // the window where none does.
        if (topOfButtonsUnder(window, at) >= 0) {
            // Each pass lifts the bar above the highest button under it and looks again, since
            // another row of buttons may stand there. It stops when nothing is under the bar, when
            // the lift would push it past the window's top, or after eight passes.
            for (int tries = 0; tries < 8; ++tries) {
                const int top = topOfButtonsUnder(window, at);
                if (top < 0 || top - at.height() - 8 < 0)
                    break;
                // QRect's bottom is inclusive, hence the extra 1: with a button top at 640 the
                // bar's last row is 631, leaving rows 632 to 639 as the 8 px gap.
                at.moveBottom(top - 8 - 1);
            }
            const QRect high(at.x(), 8, width, height);
            if (coversAControl(window, at) && !coversAControl(window, high))
                at = high;
        }
        // Leaves the stacking order and the focused field alone when nothing moved; a bar not yet
        // shown always goes on.
        if (at == geometry() && isVisible())
            return;
        setGeometry(at);
        raise();
        // The bar never hides the field being typed in.
        FocusInView::keepClearOf(window, geometry());
    }

    // Hidden at once and deleted later, so a lookup never finds it again.
    void discard() {
        // Clearing the name is what takes the bar out of barOf(): findChild ignores visibility,
        // and the bar stays a child of the window until the deferred delete runs.
        setObjectName(QString());
        hide();
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    // The top of the highest button under `at` (window coordinates) that
    // stays put in `window`, or -1. Buttons on a scrolling page are left
    // out: the page scrolls them clear of the bar.
    int topOfButtonsUnder(QWidget* window, const QRect& at) const {
        int top = -1;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // Buttons of the bar itself and of other windows parented under this one do not count.
            if (!button->isVisible() || isAncestorOf(button) || button->window() != window)
                continue;
            bool scrolls = false;
            for (QWidget* p = button->parentWidget(); p && p != window && !scrolls;
                 p = p->parentWidget())
                scrolls = qobject_cast<QAbstractScrollArea*>(p) != nullptr;
            if (scrolls)
                continue;
            const QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
            // The smallest top wins, so one lift clears a whole row: buttons at 640 and 652 give
            // 640.
            if (shown.intersects(at))
                top = top < 0 ? shown.top() : std::min(top, shown.top());
        }
        return top;
    }

    // Whether `at` lies over any part shown of a control that takes the
    // keyboard (a field, a button) in `window`.
    bool coversAControl(QWidget* window, const QRect& at) const {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || isAncestorOf(w) ||
                w->window() != window)
                continue;
            QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
            // Clipped by each ancestor in turn, so a field scrolled out of its page's view leaves
            // an empty rectangle and does not count.
            for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
                shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
            if (shown.intersects(at))
                return true;
        }
        return false;
    }

    QLabel* m_label = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QColor m_colour;
};

MessageBarWidget* barOf(QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow)
        return nullptr;
    // The cast relies on the name being given only to MessageBarWidget, which has no Q_OBJECT and
    // so cannot be told apart by qobject_cast.
    return static_cast<MessageBarWidget*>(
        anyWidgetInWindow->window()->findChild<QFrame*>(kBarName, Qt::FindDirectChildrenOnly));
}

// Needs a non-null widget, which both callers check first. The old bar is discarded before the new
// one exists, so a lookup finds only the new one.
MessageBarWidget* replaceBar(QWidget* anyWidgetInWindow, const QString& text, QColor colour) {
    if (auto* old = barOf(anyWidgetInWindow))
        old->discard();
    return new MessageBarWidget(anyWidgetInWindow->window(), text, colour);
}

}  // namespace

void MessageBar::show(QWidget* anyWidgetInWindow, const QString& text, QColor colour) {
    if (!anyWidgetInWindow)
        return;
    auto* bar = replaceBar(anyWidgetInWindow, text, colour);
    bar->place();
    bar->QWidget::show();
    // With the bar as context, the timer is dropped if the bar is deleted first, so a replaced
    // bar's timer cannot take down its successor.
    QTimer::singleShot(kDisplayMs, bar, [bar] { bar->discard(); });
}

void MessageBar::showWithAction(QWidget* anyWidgetInWindow, const QString& text, QColor colour,
                                const QString& actionLabel, std::function<void()> action) {
    if (!anyWidgetInWindow)
        return;
    auto* bar = replaceBar(anyWidgetInWindow, text, colour);
    bar->addAction(actionLabel, std::move(action));
    bar->place();
    bar->QWidget::show();
}

QWidget* MessageBar::current(QWidget* anyWidgetInWindow) {
    return barOf(anyWidgetInWindow);
}

QString MessageBar::currentText(QWidget* anyWidgetInWindow) {
    auto* bar = barOf(anyWidgetInWindow);
    return bar ? bar->text() : QString();
}

QColor MessageBar::currentColour(QWidget* anyWidgetInWindow) {
    auto* bar = barOf(anyWidgetInWindow);
    return bar ? bar->colour() : QColor();
}

void MessageBar::dismiss(QWidget* anyWidgetInWindow) {
    if (auto* bar = barOf(anyWidgetInWindow))
        bar->discard();
}

namespace {

void showErrorText(QWidget* context, const QString& sentence, const QString& prefix,
                   std::function<void()> onRetry) {
    if (!context)
        return;
    // Joined without a separator, so a prefix has to bring its own trailing space or punctuation.
    const QString text = prefix + sentence;
    const QColor red = QColor::fromRgba(MessageBar::kRed);
    // An empty function means there is nothing to retry, and the message then leaves by itself
    // instead of waiting for a click.
    if (onRetry) {
        MessageBar::showWithAction(context, text, red, QStringLiteral("Retry"), std::move(onRetry));
    } else {
        MessageBar::show(context, text, red);
    }
}

}  // namespace

void showErrorSnackBar(QWidget* context, std::exception_ptr error, const QString& prefix,
                       std::function<void()> onRetry) {
    showErrorText(context, friendlyError(error), prefix, std::move(onRetry));
}

void showErrorSnackBar(QWidget* context, const std::exception& error, const QString& prefix,
                       std::function<void()> onRetry) {
    showErrorText(context, friendlyError(error), prefix, std::move(onRetry));
}

void showErrorSnackBar(QWidget* context, const QString& error, const QString& prefix,
                       std::function<void()> onRetry) {
    showErrorText(context, friendlyError(error), prefix, std::move(onRetry));
}

void runShowingErrors(QWidget* context, std::function<QCoro::Task<>()> work) {
    // The lambda captures nothing and takes parameters because the closure dies at the end of this
    // statement, while parameters live in the coroutine's frame until it finishes. The returned
    // task is dropped on purpose: the work has already started and runs on.
    [](std::function<QCoro::Task<>()> w, QPointer<QWidget> c) -> QCoro::Task<> {
        try {
            co_await w();
        } catch (...) {
            if (c)
                showErrorSnackBar(c, std::current_exception());
        }
    }(std::move(work), QPointer<QWidget>(context));
}

QCoro::Task<bool> reportSaved(QWidget* context, std::function<QCoro::Task<>()> work, QString done) {
    // `context` may be destroyed during the await, so only this guarded pointer is used
    // afterwards.
    QPointer<QWidget> shownOver(context);
    try {
        // Called inside the try, so an exception thrown before the task is even returned is
        // reported the same way.
        auto working = work();
        co_await std::move(working);
    } catch (...) {
        if (shownOver)
            showErrorSnackBar(shownOver, std::current_exception());
        co_return false;
    }
    // A widget that is gone only loses the message; the result still tells the caller that the
    // work went through.
    if (shownOver)
        MessageBar::show(shownOver, done, QColor::fromRgba(MessageBar::kGreen));
    co_return true;
}
