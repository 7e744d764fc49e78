#pragma once

#include "core/models/fixed_asset.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// One asset of the register: name (and when it was disposed), category,
// purchase, method and depreciation; the book value and a menu at the right.
class FixedAssetCard : public QFrame {
    Q_OBJECT
public:
    explicit FixedAssetCard(const FixedAsset& asset, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* valueLabel() const { return m_value; }
    QMenu* menu() const { return m_menu; }

signals:
    void editRequested();
    void disposeRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_value = nullptr;
    QMenu* m_menu = nullptr;
};

// The fixed asset register as on a date: totals, one card per asset, adding
// and editing assets, selling or scrapping them (and undoing that), deleting
// them, the export and the way to the balance sheet.
class FixedAssetsScreen : public ReportScreen {
    Q_OBJECT
public:
    enum class View { Loading, Error, Register };

    explicit FixedAssetsScreen(QWidget* parent = nullptr);

    QCoro::Task<> load() { return reload(); }
    void setAsOf(const QDate& date);
    // The asset dialog; reloads when it saved.
    QCoro::Task<> edit(std::optional<FixedAsset> asset);
    // Sell or scrap a held asset (asking date and amount); undo at once for
    // a disposed one.
    QCoro::Task<> dispose(FixedAsset asset);
    QCoro::Task<> remove(FixedAsset asset);

    View view() const;
    QDate asOf() const { return m_asOf; }
    const FixedAssetRegister& assets() const { return m_register; }
    QPushButton* asOfButton() const { return m_asOfButton; }
    QList<FixedAssetCard*> cards() const { return m_cards; }
    QWidget* emptyState() const { return m_empty; }
    QToolButton* balanceSheetButton() const { return m_balanceSheet; }

private:
    void fill();

    QDate m_asOf;
    FixedAssetRegister m_register;
    QPushButton* m_asOfButton = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QWidget* m_empty = nullptr;
    QList<FixedAssetCard*> m_cards;
    QToolButton* m_balanceSheet = nullptr;
};
