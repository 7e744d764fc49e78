#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDialog>
#include <utility>

class QLabel;
class QPushButton;
class ListCore;
class QWidget;
class ReportTable;
class TableModel;

// The purchase reports sheet: purchases by vendor and by product for a
// period (the list's date range when one is set, else the month so far),
// figures as the server computes them, each in its own table. Changing the
// period here leaves the list's filter alone; the latest load wins.
class PurchaseReportsSheet : public QDialog {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Loaded };

    PurchaseReportsSheet(std::pair<QDate, QDate> period, QWidget* parent = nullptr);

    State state() const;
    int loads() const;
    std::pair<QDate, QDate> period() const { return m_period; }
    QPushButton* periodButton() const { return m_periodButton; }
    TableModel* vendorModel() const { return m_vendors; }
    TableModel* productModel() const { return m_products; }
    QLabel* vendorEmpty() const { return m_vendorEmpty; }
    QLabel* productEmpty() const { return m_productEmpty; }
    QString errorText() const;

    void setPeriod(const QDate& from, const QDate& to);
    QCoro::Task<> reload();

private:
    void showState();

    std::pair<QDate, QDate> m_period;
    QPushButton* m_periodButton = nullptr;
    ListCore* m_core = nullptr;
    QWidget* m_content = nullptr;
    TableModel* m_vendors = nullptr;
    TableModel* m_products = nullptr;
    ReportTable* m_vendorTable = nullptr;
    ReportTable* m_productTable = nullptr;
    QLabel* m_vendorEmpty = nullptr;
    QLabel* m_productEmpty = nullptr;
};
