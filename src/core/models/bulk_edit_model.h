#pragma once

#include "core/models/product.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <array>

// The grid of the bulk product editor: one row per loaded product with four
// editable figures (sale price, purchase price, stock, GST rate). A cell the
// user edits is marked and stays marked, even when its old text is typed
// back; the row counts as changed while any of its cells is marked. Saving
// sends only marked cells, and only when every marked cell reads as a
// number: an empty or unreadable cell is refused on its row, never sent as 0.
class BulkEditModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Item, SalePrice, PurchasePrice, Stock, GstRate, ColumnCount };
    enum Role {
        ChangedRole = Qt::UserRole + 1,  // bool: the row holds an edited cell
        ErrorRole,                       // QString: why the row cannot be sent
    };

    struct Row {
        int id = 0;
        QString name;
        std::array<QString, 4> text;  // SalePrice .. GstRate
        std::array<bool, 4> edited{};
        QString error;

        bool changed() const;
    };

    // What a save sends: the body's items and the rows they came from.
    struct Save {
        QList<ProductFigures> items;
        QList<int> rows;
        int refused = 0;  // rows kept back for an unreadable cell
    };

    explicit BulkEditModel(QObject* parent = nullptr);

    // The first texts of a product's cells: prices with two decimals and
    // empty when 0; stock and rate whole without decimals, else their
    // plain decimal form (2.5, 0.25).
    static Row rowOf(const Product& product);
    static QString keyOf(Column column);

    // Every row replaced, none changed.
    void setProducts(const QList<Product>& products);
    // Rows of a further page added after the loaded ones.
    void appendProducts(const QList<Product>& products);
    const QList<Row>& rows() const { return m_rows; }
    int changedCount() const;

    // Types `text` into a cell, as the user would.
    bool setCell(int row, Column column, const QString& text);

    // The items to send: one per changed row, in row order, with the
    // product's id and the figures of its marked cells. A row with an empty or
    // unreadable marked cell is not sent and gets its error text.
    Save prepareSave();
    // After a successful save: the sent rows are unchanged again.
    void markSaved(const QList<int>& rows);
    // Whether the row's name holds `search`, case aside (not trimmed).
    bool matches(int row, const QString& search) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void changedCountChanged(int count);

private:
    void rowChanged(int row);

    QList<Row> m_rows;
};
