#pragma once

#include "core/models/product.h"
#include "core/models/stock_places.h"

#include <QDialog>
#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// Adds or renames a godown; nothing is checked here (the server decides).
class GodownDialog : public QDialog {
    Q_OBJECT
public:
    explicit GodownDialog(const std::optional<Godown>& godown, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* addressField() const { return m_address; }

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
};

// Moves a quantity of one item between two godowns. The dialog only gathers
// the choice; the screen refuses an incomplete one and the server the rest.
class TransferDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxSuggestions = 30;

    TransferDialog(const QList<Product>& items, const QList<Godown>& godowns,
                   QWidget* parent = nullptr);

    // The items offered for the typed text: names holding it in any case,
    // the first kMaxSuggestions (all of them with nothing typed).
    static QList<Product> suggestions(const QList<Product>& items, const QString& typed);

    void chooseItem(const Product& product);
    const std::optional<Product>& chosenItem() const { return m_item; }
    std::optional<int> fromId() const;
    std::optional<int> toId() const;
    // The trimmed quantity read as a decimal number; blank or unreadable is 0.
    double quantity() const;
    QString notes() const;

    QLineEdit* itemField() const { return m_itemField; }
    QComboBox* fromBox() const { return m_from; }
    QComboBox* toBox() const { return m_to; }
    QLineEdit* quantityField() const { return m_quantity; }
    QLabel* unitLabel() const { return m_unit; }

private:
    QList<Product> m_items;
    std::optional<Product> m_item;
    QLineEdit* m_itemField = nullptr;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QLineEdit* m_quantity = nullptr;
    QLabel* m_unit = nullptr;
    QLineEdit* m_notes = nullptr;
};
