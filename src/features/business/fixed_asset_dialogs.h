#pragma once

#include "core/models/fixed_asset.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Adds an asset or edits the one given, and saves it on the server. It
// closes (accepted) only once the save went through; a failure shows in the
// red bar and keeps everything typed.
class FixedAssetDialog : public QDialog {
    Q_OBJECT
public:
    explicit FixedAssetDialog(std::optional<FixedAsset> asset = {}, QWidget* parent = nullptr);

    // The fields as they stand.
    FixedAssetInput input() const;
    QDate purchaseDate() const { return m_date; }
    void setPurchaseDate(const QDate& date);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* categoryField() const { return m_category; }
    QLineEdit* costField() const { return m_cost; }
    QPushButton* dateButton() const { return m_dateButton; }
    QComboBox* paidFromBox() const { return m_paidFrom; }
    QComboBox* methodBox() const { return m_method; }
    QLineEdit* rateField() const { return m_rate; }
    QLineEdit* salvageField() const { return m_salvage; }
    QLineEdit* notesField() const { return m_notes; }
    QLabel* nameError() const { return m_nameError; }
    QLabel* costError() const { return m_costError; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool isSaving() const { return m_saving; }
    // Whether the rate and salvage fields show (not for "None").
    bool showsRate() const;

    QCoro::Task<> save();

private:
    void methodChanged();
    void refresh();

    QJsonValue m_id;
    QDate m_date;
    bool m_saving = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_cost = nullptr;
    QPushButton* m_dateButton = nullptr;
    QComboBox* m_paidFrom = nullptr;
    QComboBox* m_method = nullptr;
    QWidget* m_rateBox = nullptr;
    QLineEdit* m_rate = nullptr;
    QWidget* m_salvageBox = nullptr;
    QLineEdit* m_salvage = nullptr;
    QLineEdit* m_notes = nullptr;
    QLabel* m_nameError = nullptr;
    QLabel* m_costError = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Asks the date an asset was sold or scrapped and the amount received.
class DisposeAssetDialog : public QDialog {
    Q_OBJECT
public:
    explicit DisposeAssetDialog(const FixedAsset& asset, QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate& date);
    double amount() const;  // 0 when empty or unreadable

    QPushButton* dateButton() const { return m_dateButton; }
    QLineEdit* amountField() const { return m_amount; }
    QPushButton* saveButton() const { return m_save; }

private:
    QDate m_date;
    QPushButton* m_dateButton = nullptr;
    QLineEdit* m_amount = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens a calendar over `parent` from 1 January 2000 to `last`; `onPicked`
// runs with the date chosen (not when cancelled).
void pickAssetDate(QWidget* parent, QDate current, QDate last, std::function<void(QDate)> onPicked);
