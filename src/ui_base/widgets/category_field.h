#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

// A drop-down choice over a long list whose menu holds a search box: typing
// narrows the list, Enter takes the first match. The menu's parts are named
// "categoryMenu", "categorySearch" and "categoryList".
class CategoryField : public QComboBox {
public:
    CategoryField(const QStringList& items, QWidget* parent);

    // Called with the entry picked in the menu; the owner sets the choice.
    std::function<void(const QString&)> onPicked;

    void showPopup() override;

private:
    QStringList m_items;
};
