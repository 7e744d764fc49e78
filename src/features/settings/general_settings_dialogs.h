#pragma once

#include "core/models/settings_hub.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QPointer>

class QLineEdit;
class QPushButton;
class ListCore;
class QVBoxLayout;
class ToggleSwitch;

// One of the five dialogs that edit the business's general settings. It
// opens with the values loaded for it and, on Save, hands the keys it edits
// to whoever opened it (saveRequested); that one saves and closes it.
class GeneralSettingsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { TaxRates, FinancialYear, Currency, PaymentModes, Notifications };

    // `gstRates`: the rate choices shown when no list of rates was loaded.
    GeneralSettingsDialog(Kind kind, const GeneralSettings& loaded, const QList<double>& gstRates,
                          const QString& fallbackCode, const QString& fallbackSymbol,
                          const QString& fallbackLocale, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // The keys this dialog saves, with the values as typed now.
    GeneralSettingsChange values() const;
    QString successText() const;
    QList<QLineEdit*> fields() const { return m_fields; }
    QList<ToggleSwitch*> switches() const { return m_switches; }
    QPushButton* saveButton() const { return m_save; }
    // Save stays disabled while a save runs.
    void setSaving(bool saving);

signals:
    void saveRequested();

private:
    QLineEdit* addField(QVBoxLayout* column, const QString& label, const char* name,
                        const QString& text);
    void addSwitch(QVBoxLayout* column, const QString& label, const char* name, bool on);

    Kind m_kind;
    QList<QLineEdit*> m_fields;
    QList<ToggleSwitch*> m_switches;
    QPushButton* m_save = nullptr;
};

// "Add Branch": a name and an address. Save sends both trimmed; the dialog
// closes once the server took it, and stays with what was typed, saying why
// over its parent, when the request failed.
class AddBranchDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddBranchDialog(QWidget* parent = nullptr);
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* addressField() const { return m_address; }
    QPushButton* saveButton() const { return m_save; }
    QCoro::Task<> save();

signals:
    void saveFinished();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_save = nullptr;
    bool m_saving = false;
};

// "Branches": the business's branches as the server lists them, loaded when
// the dialog opens and again whenever the add dialog closes.
class BranchesDialog : public QDialog {
    Q_OBJECT
public:
    explicit BranchesDialog(QWidget* parent = nullptr);
    const QList<Branch>& branches() const { return m_branches; }
    bool isLoading() const;
    QPushButton* addButton() const { return m_add; }
    QCoro::Task<> load();
    // Opens the add dialog and reloads when it closes, whichever way.
    QCoro::Task<> addBranch();

signals:
    void loadFinished();

private:
    void showList();

    ListCore* m_core = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_add = nullptr;
    QList<Branch> m_branches;
};
