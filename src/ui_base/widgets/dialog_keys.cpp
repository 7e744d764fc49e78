#include "ui_base/widgets/dialog_keys.h"

#include "ui_base/routes/leave_guard.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/save_and_new.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {

const QString kHookName = QStringLiteral("DialogKeys");

bool hasDefault(const QDialog* dialog) {
    for (const QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isDefault())
            return true;
    return false;
}

// Watches the dialog: each showing orders Tab and places the focus; the
// save shortcut reaches the button through the wrapper it holds.
class DialogKeysHook : public QObject {
public:
    DialogKeysHook(QDialog* dialog, QAbstractButton* save) : QObject(dialog), m_dialog(dialog) {
        setObjectName(kHookName);
        m_save = save;
        dialog->installEventFilter(this);
        // Enter in a field no chain moves on presses the save button, not
        // whichever button Qt would pick (the first, often Cancel). A dialog
        // that chose its default keeps it.
        auto* push = qobject_cast<QPushButton*>(save);
        if (push && !hasDefault(dialog))
            push->setDefault(true);
        // A dialog with Save & New holds its own wrapper for both keys.
        if (save && !dialog->findChild<SaveShortcuts*>()) {
            // A wrapper of no size: it only tells the save shortcut which
            // window it belongs to.
            auto* keys = new SaveShortcuts(
                nullptr, [dialog] { DialogKeys::save(dialog); }, {}, dialog);
            keys->setObjectName(QStringLiteral("DialogSaveShortcuts"));
            keys->setAttribute(Qt::WA_TransparentForMouseEvents);
            keys->setFixedSize(0, 0);
        }
    }

    QAbstractButton* saveButton() const { return m_save; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous())
            prepare();
        return false;
    }

private:
    void prepare() {
        // Tab leaves a text box for the next field: a dialog's notes take
        // no tab characters, and a keyboard user is never trapped in one.
        for (QPlainTextEdit* text : m_dialog->findChildren<QPlainTextEdit*>())
            text->setTabChangesFocus(true);
        for (QTextEdit* text : m_dialog->findChildren<QTextEdit*>()) text->setTabChangesFocus(true);
        PageFocus::tabInReadingOrder(m_dialog);
        QWidget* target = PageFocus::initialFocus(m_dialog, PageFocus::Kind::Form);
        const bool chosen = target && (PageFocus::isField(target) ||
                                       target->property("veltronaInitialFocus").toBool());
        QWidget* own = m_dialog->focusWidget();
        if (!chosen && own && own != m_dialog && m_dialog->isAncestorOf(own))
            return;  // no field: the control the dialog focused itself
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }

    QDialog* m_dialog;
    QPointer<QAbstractButton> m_save;
};

DialogKeysHook* hookOf(const QDialog* dialog) {
    if (!dialog)
        return nullptr;
    for (QObject* child : dialog->children())
        if (child->objectName() == kHookName)
            return static_cast<DialogKeysHook*>(child);
    return nullptr;
}

}  // namespace

namespace DialogKeys {

void install(QDialog* dialog, QAbstractButton* save, Escape escape) {
    if (!dialog || hookOf(dialog))
        return;
    new DialogKeysHook(dialog, save);
    if (escape == Escape::AsksWhenTyped)
        LeaveGuard::guardDialog(dialog);
}

QAbstractButton* saveButton(const QDialog* dialog) {
    const DialogKeysHook* hook = hookOf(dialog);
    return hook ? hook->saveButton() : nullptr;
}

bool save(QDialog* dialog) {
    QAbstractButton* button = saveButton(dialog);
    if (!button || !button->isEnabled() || !button->isVisibleTo(dialog))
        return false;
    button->click();
    return true;
}

}  // namespace DialogKeys
