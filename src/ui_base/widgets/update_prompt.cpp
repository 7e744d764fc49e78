/*
 * Two timers call runCheck(), which awaits the installed check and, if it answers an update, opens
 * the dialog made by the installed factory. Check and factory are function-local statics shared by
 * every prompt. m_checking and m_dialog keep a second check from starting while one runs or a
 * dialog exists.
 */
#include "ui_base/widgets/update_prompt.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

UpdatePrompt::UpdateCheck& updateCheck() {
    static UpdatePrompt::UpdateCheck check;
    return check;
}

UpdatePrompt::DialogFactory& dialogFactory() {
    static UpdatePrompt::DialogFactory factory;
    return factory;
}

// Keeps a mandatory update's dialog open against Escape and the close button.
class MandatoryGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true stops the event before the dialog sees it; the close event is also ignored,
    // so the window system's request is refused.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

UpdatePrompt::UpdatePrompt(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);

    m_first = new QTimer(this);
    m_first->setSingleShot(true);
    m_repeat = new QTimer(this);
    // Each check is its own task; runCheck catches everything it meets.
    connect(m_first, &QTimer::timeout, this, [this] { runCheck(); });
    connect(m_repeat, &QTimer::timeout, this, [this] { runCheck(); });
    m_first->start(kFirstCheckMs);
    m_repeat->start(kRepeatCheckMs);
}

UpdatePrompt::~UpdatePrompt() {
    m_first->stop();
    m_repeat->stop();
    // The factory was given window() as parent, so the dialog need not be a child of this prompt
    // and would otherwise outlive it.
    if (m_dialog)
        m_dialog->deleteLater();
}

void UpdatePrompt::setUpdateCheck(UpdateCheck check) {
    updateCheck() = std::move(check);
}

void UpdatePrompt::setDialogFactory(DialogFactory factory) {
    dialogFactory() = std::move(factory);
}

void UpdatePrompt::setIntervalsForTesting(int firstMs, int repeatMs) {
    m_first->start(firstMs);
    m_repeat->start(repeatMs);
}

QCoro::Task<> UpdatePrompt::runCheck() {
    // A copy in the coroutine's frame keeps the callable alive across the wait, even if
    // setUpdateCheck() replaces it meanwhile.
    const UpdateCheck check = updateCheck();
    if (!check || m_checking || m_dialog)
        co_return;
    QPointer<UpdatePrompt> self(this);
    m_checking = true;
    std::optional<Update> update;
    try {
        update = co_await check();
    } catch (...) {
        // A failed check stays silent; the next one runs on schedule.
        update.reset();
    }
    // The prompt may have been destroyed during the wait; no member is touched before this test.
    if (!self)
        co_return;
    m_checking = false;
    const DialogFactory factory = dialogFactory();
    if (!update || !factory || m_dialog) {
        emit checkFinished();
        co_return;
    }
    QDialog* dialog = factory(window(), *update);
    if (!dialog) {
        emit checkFinished();
        co_return;
    }
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    // The guard is a child of the dialog and is deleted with it.
    if (update->mandatory)
        dialog->installEventFilter(new MandatoryGuard(dialog));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    emit checkFinished();
}
