#pragma once

#include <QSortFilterProxyModel>
#include <functional>

// Rows already loaded, narrowed on this machine by a predicate over the
// source row (a search box, a status chip), and sorted by the source's sort
// role when the source has one. Setting a new predicate refilters at once.
class RowFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using Predicate = std::function<bool(int sourceRow)>;

    explicit RowFilterProxy(QObject* parent = nullptr);

    // None keeps every row.
    void setPredicate(Predicate predicate);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    Predicate m_predicate;
};
