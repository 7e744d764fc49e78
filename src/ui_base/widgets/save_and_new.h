#pragma once

#include "core/models/carry_over.h"

#include <qcoro/qcorotask.h>
#include <QMetaType>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

// Holds an entry form (or a dialog's content) and receives the save
// shortcuts for it: Ctrl+S runs onSave, Ctrl+Shift+S runs onSaveAndNew (or
// onSave when there is none). A form passes no actions while its own save runs,
// and no onSaveAndNew when it edits an existing record.
//
// The shortcut goes to the most recently created wrapper that stands in front:
// on the navigator's top page, or in a window of its own (a dialog or sheet)
// with no other modal window above it. A form on a page hidden by another
// page or dialog gets nothing.
class SaveShortcuts : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    SaveShortcuts(QWidget* child, Action onSave = {}, Action onSaveAndNew = {},
                  QWidget* parent = nullptr);
    ~SaveShortcuts() override;

    void setActions(Action onSave, Action onSaveAndNew = {});
    QWidget* child() const { return m_child; }

    // A save shortcut was pressed (saveAndNew: Shift was held). A repeat within
    // 900 ms of the last one is swallowed (true, nothing done); otherwise the
    // action of the wrapper in front is started without waiting for it (true),
    // or false when there is no such wrapper or it has no action.
    static bool trigger(bool saveAndNew);

    // Forgets the last trigger, so the next one is never a repeat (tests
    // that move Clock's monotonic time back start from here).
    static void forgetLastTrigger();

private:
    bool standsInFront() const;

    QWidget* m_child;
    Action m_onSave;
    Action m_onSaveAndNew;
};

class SaveAndNewButton;
class QHBoxLayout;
class SpinnerRing;

// What Save & New carries to the next form: the saved record's name for the
// "saved" note and the values the new form starts with.
struct SavedAndNew {
    QString label;
    CarryOver carry;
};
// The end of an entry form's save: awaits `send`; once it went through,
// opens a fresh form with `next`'s values, or, without `next`, closes this
// one with a result. A failure is said over the form, which keeps what was
// typed. False when the send failed.
QCoro::Task<bool> finishEntrySave(QWidget* form, std::function<QCoro::Task<>()> send,
                                  std::optional<SavedAndNew> next);

// The foot of a full-page entry form: "Save & New" (only with
// `onSaveAndNew`, i.e. not when editing) on a third of the row and Save on the
// rest, 48 px high, with a spinner of `ringPx` inside Save while it runs.
struct EntrySaveRow {
    QHBoxLayout* layout = nullptr;
    SaveAndNewButton* saveAndNew = nullptr;
    QPushButton* save = nullptr;
    SpinnerRing* ring = nullptr;
};
EntrySaveRow entrySaveRow(QWidget* host, const std::function<void()>& onSave,
                          const std::function<void()>& onSaveAndNew, int ringPx);

// The outlined blue "Save & New" button of entry forms. With `expanded`, or
// in a window at least 480 px wide, it shows its icon and text; otherwise the
// icon alone. Without an action it is disabled.
class SaveAndNewButton : public QPushButton {
    Q_OBJECT
public:
    explicit SaveAndNewButton(std::function<void()> onPressed = {}, bool expanded = false,
                              QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    bool isExpanded() const { return m_expanded; }
    // Whether the text is shown now.
    bool showsText() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    QWidget* screenWindow() const;

    std::function<void()> m_onPressed;
    bool m_expanded;
    QPointer<QWidget> m_watched;
};

// Save and Save & New of a form, with the save shortcuts over its content:
// Save runs save(false) and Save & New save(true); Ctrl+S presses Save and
// Ctrl+Shift+S presses Save & New, or Save where the form offers no next one.
// While the form cannot save (it is loading, or a save runs) both buttons are
// disabled and the shortcuts do nothing; while a save runs Save reads
// "Saving…".
class SaveControls {
public:
    using Save = std::function<void(bool andNew)>;

    SaveControls() = default;
    // The buttons are made in `parent`; `expandedNew` as SaveAndNewButton's.
    SaveControls(QWidget* parent, Save save, bool expandedNew);

    // Puts `content` into the save shortcuts, a child of `owner`.
    SaveShortcuts* wrap(QWidget* content, QWidget* owner);
    QPushButton* saveButton() const { return m_saveButton; }
    SaveAndNewButton* saveAndNewButton() const { return m_saveNew; }

    void setState(bool usable, bool saving, const QString& saveText, bool offersNew) const;

private:
    QPushButton* m_saveButton = nullptr;
    SaveAndNewButton* m_saveNew = nullptr;
    SaveShortcuts* m_shortcuts = nullptr;
};

// Hides the message bar of `host`'s window and shows
// label + " saved — ready for the next one" on green for 2 seconds.
void showSavedAndNewSnack(QWidget* host, const QString& label);

// The end of a successful Save & New: the green confirmation, then `form`'s
// page is replaced by a new empty instance of its own route carrying `carry`
// (the replaced page's pusher gets true).
void completeSaveAndNew(QWidget* form, const QString& label, const CarryOver& carry);
