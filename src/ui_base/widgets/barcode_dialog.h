#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

// "Enter Barcode", for any screen that finds a product by its barcode:
// "Search" answers the text trimmed, Enter in the field answers it as typed.
// Opens window-modal over its parent, closes on Escape and answers through
// the callback after it closed (never when it was cancelled).
class BarcodeDialog : public QDialog {
    Q_OBJECT
public:
    BarcodeDialog(std::function<void(QString)> onAnswer, QWidget* parent);
    QLineEdit* field() const { return m_field; }
    QPushButton* searchButton() const { return m_searchButton; }

private:
    QLineEdit* m_field = nullptr;
    QPushButton* m_searchButton = nullptr;
};
