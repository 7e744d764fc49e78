#pragma once

#include "core/models/unit_row.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>

class AppScaffold;
class ListCore;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Lists, searches, adds, renames and removes the business's units of
// measurement. Users who may not manage inventory see the list only.
class UnitsScreen : public QWidget {
    Q_OBJECT
public:
    explicit UnitsScreen(QWidget* parent = nullptr);

    const QList<UnitRow>& units() const { return m_units; }
    bool isLoading() const;
    QString error() const;
    // The rows the search lets through, in list order.
    QList<UnitRow> shownUnits() const;

    QLineEdit* searchField() const { return m_search; }
    QLabel* infoLabel() const { return m_info; }

    QCoro::Task<> load();
    // Opens the dialog for the row (rename) or none (add); reloads when a
    // name comes back.
    QCoro::Task<> edit(std::optional<UnitRow> unit = {});
    QCoro::Task<> remove(UnitRow unit);

private:
    void rebuild();
    QWidget* rowWidget(const UnitRow& unit, bool mayManage, QWidget* parent);

    QList<UnitRow> m_units;
    AppScaffold* m_scaffold = nullptr;
    ListCore* m_core = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_info = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPushButton* m_fab = nullptr;
};
