#pragma once

#include "core/models/paginated_result.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <functional>

// The rows of a paged server list, loaded page by page. The first page
// replaces whatever was shown; each further page is appended in place, so a
// view keeps its rows, selection and scroll and only the new rows are
// announced (rowsInserted). What a row shows in each role comes from the
// `present` function the owner gives.
template <typename T>
class PagedListModel : public QAbstractListModel {
public:
    using Present = std::function<QVariant(const T& row, int role)>;

    explicit PagedListModel(Present present, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_present(std::move(present)) {}

    // Page 1 (or a cached page): every row replaced.
    void setFirstPage(PaginatedResult<T> page) {
        beginResetModel();
        m_rows = std::move(page.data);
        page.data.clear();
        m_last = std::move(page);
        endResetModel();
    }

    // A further page: its rows added after the loaded ones.
    void appendPage(PaginatedResult<T> page) {
        QList<T> rows = std::move(page.data);
        page.data.clear();
        m_last = std::move(page);
        if (rows.isEmpty())
            return;
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        m_rows.append(std::move(rows));
        endInsertRows();
    }

    void clear() {
        beginResetModel();
        m_rows.clear();
        m_last = {};
        endResetModel();
    }

    // Whether the last page read says a further page may exist.
    bool hasMore() const { return m_last.hasMore(); }
    // The page to ask next.
    int nextPage() const { return m_last.page + 1; }
    bool fromCache() const { return m_last.fromCache; }
    int total() const { return m_last.total; }

    const QList<T>& rows() const { return m_rows; }
    const T& at(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (!index.isValid() || index.row() >= m_rows.size() || !m_present)
            return {};
        return m_present(m_rows[index.row()], role);
    }

private:
    Present m_present;
    QList<T> m_rows;
    PaginatedResult<T> m_last;  // the figures of the last page read, without its rows
};
