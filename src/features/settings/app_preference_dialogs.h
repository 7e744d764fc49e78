#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// "Server URL": one address field. Save checks the address, tests it with
// a client of its own and, only when the test passes, puts it to use through
// the server-change hook (the user is signed out first when it is another
// server, so the old token never reaches the new host). Every outcome is
// told over the hub; a failure keeps the dialog for another try.
class ServerUrlDialog : public QDialog {
    Q_OBJECT
public:
    ServerUrlDialog(const QString& savedUrl, QWidget* hub);
    QLineEdit* urlField() const { return m_url; }
    QPushButton* saveButton() const { return m_save; }
    QCoro::Task<> save();

signals:
    void saveFinished();

private:
    QPointer<QWidget> m_hub;
    QLineEdit* m_url = nullptr;
    QPushButton* m_save = nullptr;
};

// The language dialog: English, हिंदी, मराठी, the current one checked.
// A row closes it with that language chosen (also the current one).
class LanguageDialog : public QDialog {
    Q_OBJECT
public:
    LanguageDialog(const QString& currentCode, QWidget* parent = nullptr);
    // The code chosen ("en", "hi", "mr"); empty after Cancel.
    const QString& chosen() const { return m_chosen; }
    QList<QWidget*> rows() const { return m_rows; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString title() const;

private:
    QString m_chosen;
    QList<QWidget*> m_rows;
    QPushButton* m_cancel = nullptr;
    QString m_title;
};

// "Display Scale": 70 % to 130 % in steps of 5 %. Only Apply changes the
// application's scale.
class ScaleDialog : public QDialog {
    Q_OBJECT
public:
    ScaleDialog(double scale, QWidget* parent = nullptr);
    double value() const;
    QSlider* slider() const { return m_slider; }
    QLabel* percentLabel() const { return m_percent; }

private:
    QSlider* m_slider = nullptr;
    QLabel* m_percent = nullptr;
};

// The three information dialogs of the App section.
namespace info_dialogs {
QDialog* help(QWidget* parent);
QDialog* about(QWidget* parent);
QDialog* desktopModule(QWidget* parent);
}  // namespace info_dialogs
