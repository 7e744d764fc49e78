/*
 * Replaces the combo box's own drop-down with a popup that has a search field over the list of
 * items. Typing hides the items that do not match and makes the first match current, so Enter can
 * pick it without leaving the field. A pick closes the popup and passes the text to onPicked; the
 * combo's current index is not changed here.
 */
#include "ui_base/widgets/category_field.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

CategoryField::CategoryField(const QStringList& items, QWidget* parent)
    : QComboBox(parent), m_items(items) {
    addItems(m_items);
    // Adding items to an empty combo box selects the first one, so this puts it back to no choice.
    setCurrentIndex(-1);
    setMaxVisibleItems(12);
}

// Each opening builds a new popup, which deletes itself on closing, so the search starts blank
// every time.
void CategoryField::showPopup() {
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("categoryMenu"));
    popup->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto* search = new QLineEdit(popup);
    search->setObjectName(QStringLiteral("categorySearch"));
    search->setPlaceholderText(QStringLiteral("Search category..."));
    auto* list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("categoryList"));
    list->addItems(m_items);
    column->addWidget(search);
    column->addWidget(list, 1);
    const auto pick = [this, popup](QListWidgetItem* item) {
        // Enter with no matching item arrives here with a null item; the popup then stays open.
        if (!item)
            return;
        // The text is copied before closing, since the item belongs to the popup.
        const QString chosen = item->text();
        popup->close();
        if (onPicked)
            onPicked(chosen);
    };
    QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString& text) {
        const QString needle = text.trimmed();
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const bool shown = item->text().contains(needle, Qt::CaseInsensitive);
            item->setHidden(!shown);
            if (shown && !first)
                first = item;
        }
        // With no match this clears the current item, so Enter cannot pick one that is hidden. A
        // blank search matches everything and makes the first item current.
        list->setCurrentItem(first);
    });
    QObject::connect(search, &QLineEdit::returnPressed, list,
                     [list, pick] { pick(list->currentItem()); });
    QObject::connect(list, &QListWidget::itemClicked, list, pick);
    QObject::connect(list, &QListWidget::itemActivated, list, pick);
    // A field 200 wide gets a popup of 260, one 400 wide a popup of 400; it opens 2 px under the
    // field.
    popup->resize(std::max(width(), 260), 350);
    popup->move(mapToGlobal(QPoint(0, height() + 2)));
    popup->show();
    search->setFocus();
}
