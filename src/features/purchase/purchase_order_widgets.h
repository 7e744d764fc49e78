#pragma once

#include <QDate>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QWidget;

// The small pieces the purchase-order screen, its sheets and its dialogs
// share: a date tile, the status pill, the sheet's size and the date
// pickers' bounds.
namespace purchase_order_ui {

// The first day any of the pickers offers.
QDate firstPickableDay();
// Pickers run five years past this one, so they never age out.
QDate lastPickableDay();

// The coloured pill of an order's status.
QLabel* statusBadge(const QString& status, QWidget* parent);

// A sheet over `over`'s window: 92 % of its height, at most 1280 px wide.
void sizeSheet(QDialog* sheet, QWidget* over);

}  // namespace purchase_order_ui

// A bordered tile with a small grey label above a date (dd/MM/yyyy, or "Not
// set"); a click opens the date picker at the shown date (or `fallback`), and
// a picked day replaces it.
class PurchaseDateTile : public QPushButton {
    Q_OBJECT
public:
    PurchaseDateTile(const QString& label, std::optional<QDate> date, QWidget* parent = nullptr);

    std::optional<QDate> date() const { return m_date; }
    // The date as the tile shows it.
    QString dateText() const;
    void setDate(std::optional<QDate> date);
    // The day the picker starts at when no date is set.
    void setFallback(std::function<QDate()> fallback) { m_fallback = std::move(fallback); }

signals:
    void datePicked(QDate date);

private:
    void pick();

    QString m_label;
    std::optional<QDate> m_date;
    std::function<QDate()> m_fallback;
    QLabel* m_value = nullptr;
};
