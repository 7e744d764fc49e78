#pragma once

#include "core/controllers/quotation_entry_controller.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class DocItemsSection;
class ErrorView;
class GstTypeTile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class RoundOffRow;
class SaveAndNewButton;
class SaveShortcuts;
struct DocItemRow;

// The quotation and proforma invoice entry form ("/quotations/add",
// "/proforma-invoices/add"), and with the Order kind the sales order form
// ("/sales-orders/add"): an app bar, the form (customer, two dates, GST
// type, the line grid, totals, notes) and a bottom bar with the grand total
// and the save buttons. State, arithmetic and save are the controller's.
class AddQuotationScreen : public QWidget {
    Q_OBJECT
public:
    // `argument` as the route gives it: a map with an "id" to edit, a
    // CarryOver, or nothing. With `deps` the screen uses those stores and
    // sources (tests); otherwise the application's.
    explicit AddQuotationScreen(SalesDocKind kind, QVariant argument = {},
                                std::optional<QuotationEntryController::Deps> deps = std::nullopt,
                                QWidget* parent = nullptr);
    ~AddQuotationScreen() override;

    QuotationEntryController& controller() { return *m_controller; }
    const QuotationEntry& entry() const { return m_controller->entry(); }

    using BodyState = QuotationFormState::Body;
    BodyState bodyState() const { return m_state; }

    QLabel* titleLabel() const { return m_title; }
    QPushButton* saveAction() const { return m_saveAction; }
    QPushButton* saveButton() const { return m_saveButton; }
    SaveAndNewButton* saveAndNewButton() const { return m_saveNew; }
    QPushButton* customerField() const { return m_customerButton; }
    QPushButton* dateTile() const { return m_dateTile; }
    QPushButton* extraDateTile() const { return m_extraTile; }
    GstTypeTile* gstTile() const { return m_gstTile; }
    DocItemsSection* grid() const { return m_grid; }
    RoundOffRow* roundOffRow() const { return m_roundOffRow; }
    QPlainTextEdit* notesField() const { return m_notes; }
    ErrorView* errorView() const { return m_errorView; }
    QLabel* totalLabel() const { return m_footerLabel; }
    QLabel* totalValue() const { return m_footerTotal; }
    // The value of a totals row by its label ("Subtotal (Taxable)", "CGST",
    // "Grand Total"); empty when the row is hidden or absent.
    QString totalsText(const QString& label) const;
    // The editor `field` of line `line` as now built ("item", "qty",
    // "price", "gst", "unit", "remove", "cardTotals"); null when absent.
    QWidget* lineEditor(int line, const QString& field) const;

    void addItem();
    void removeItem(int line);
    void showCustomerPicker();
    void showProductPicker(int line);
    QCoro::Task<QuotationSaveResult> save(bool andNew = false);

signals:
    // After every redraw of the figures.
    void redrawn();
    // After a save has ended, whatever its outcome.
    void saveFinished(const QuotationSaveResult& result);

private:
    QWidget* buildAppBar();
    QWidget* buildBottomBar();
    QWidget* buildForm();
    QPushButton* makeDateTile(std::function<std::optional<QDate>()> get,
                              std::function<void(QDate)> set);
    QWidget* cardFor(int line);
    DocItemRow rowFor(int line);
    QLineEdit* lineEdit(int line, const QString& field, const QString& text);
    QComboBox* gstBox(int line);
    void startLineSlots(int line);

    void onStoresChanged();
    void syncFields();
    void rebuildLines();
    void refreshFigures();
    void updateSaveControls();
    void startSave(bool andNew);
    void runDetached(std::function<QCoro::Task<>()> work);

    QuotationEntryController* m_controller = nullptr;
    QuotationEntryController::Deps m_deps;
    BodyState m_state = BodyState::Loading;
    bool m_syncing = false;

    SaveShortcuts* m_shortcuts = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_saveAction = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    ErrorView* m_errorView = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QPushButton* m_customerButton = nullptr;
    QPushButton* m_dateTile = nullptr;
    QPushButton* m_extraTile = nullptr;
    GstTypeTile* m_gstTile = nullptr;
    DocItemsSection* m_grid = nullptr;
    std::map<QString, std::pair<QLabel*, QLabel*>> m_totalRows;
    RoundOffRow* m_roundOffRow = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_footerLabel = nullptr;
    QLabel* m_footerTotal = nullptr;
    SaveAndNewButton* m_saveNew = nullptr;
    QPushButton* m_saveButton = nullptr;

    QList<QHash<QString, QPointer<QWidget>>> m_lineWidgets;
};
