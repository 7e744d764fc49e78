#pragma once

#include "core/models/fixed_asset.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ExportMenuButton;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SummaryTile;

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
class FixedAssetsScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Register };

    explicit FixedAssetsScreen(QWidget* parent = nullptr);

    QCoro::Task<> load();
    void setAsOf(const QDate& date);
    // The asset dialog; reloads when it saved.
    QCoro::Task<> edit(std::optional<FixedAsset> asset);
    // Sell or scrap a held asset (asking date and amount); undo at once for
    // a disposed one.
    QCoro::Task<> dispose(FixedAsset asset);
    QCoro::Task<> remove(FixedAsset asset);
    std::optional<ExportTableData> exportData() const;

    View view() const { return m_view; }
    QDate asOf() const { return m_asOf; }
    const FixedAssetRegister& assets() const { return m_register; }
    QPushButton* asOfButton() const { return m_asOfButton; }
    QList<SummaryTile*> tiles() const { return m_tiles; }
    QList<FixedAssetCard*> cards() const { return m_cards; }
    QWidget* emptyState() const { return m_empty; }
    QWidget* errorHolder() const { return m_errorHolder; }
    QPushButton* addButton() const { return m_fab; }
    QToolButton* balanceSheetButton() const { return m_balanceSheet; }
    ExportMenuButton* exportButton() const { return m_export; }

private:
    void showBody();
    void fill();

    QDate m_asOf;
    bool m_loading = true;
    QString m_error;
    FixedAssetRegister m_register;
    int m_generation = 0;
    View m_view = View::Loading;

    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    QPushButton* m_asOfButton = nullptr;
    QList<SummaryTile*> m_tiles;
    QVBoxLayout* m_cardColumn = nullptr;
    QWidget* m_empty = nullptr;
    QList<FixedAssetCard*> m_cards;
    QPushButton* m_fab = nullptr;
    QToolButton* m_balanceSheet = nullptr;
    ExportMenuButton* m_export = nullptr;
};
