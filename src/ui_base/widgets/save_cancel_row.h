#pragma once

#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;
class SpinnerRing;

// The foot of a form dialog: a stretch, "Cancel" (rejects the dialog) and the
// default save button ("saveButton"), which shows a turning ring in place of
// its text while a save runs.
class SaveCancelRow {
public:
    SaveCancelRow() = default;
    SaveCancelRow(QDialog* dialog, const QString& saveText, int ringSize,
                  std::function<void()> onSave);

    QHBoxLayout* layout() const { return m_layout; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

    // While saving, `fields` and both buttons are disabled and the ring turns.
    void setSaving(bool saving, const QList<QWidget*>& fields) const;

private:
    QString m_saveText;
    QHBoxLayout* m_layout = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
};
