/*
 * Lets a replaceable predicate decide which top-level source rows show; rows below a valid parent
 * are refused, and sorting reads TableModel::SortRole.
 */
#include "core/models/row_filter_proxy.h"

#include "core/models/table_model.h"

RowFilterProxy::RowFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(TableModel::SortRole);
}

void RowFilterProxy::setPredicate(Predicate predicate) {
    m_predicate = std::move(predicate);
    invalidateFilter();
}

bool RowFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid())
        return false;
    return !m_predicate || m_predicate(sourceRow);
}
