#pragma once

#include "core/controllers/invoice_entry_controller.h"
#include "features/invoices/invoice_preview_panel.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class DocItemsSection;
class GstTypeTile;
class InvoicePreviewPanel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class RoundOffRow;
class SaveAndNewButton;
class SaveShortcuts;
class ErrorView;

// The sales invoice entry form ("/invoices/add"): a plain page with an app
// bar, the form (customer, dates, type, payment, GST type, salesman, the
// line grid, totals, notes), the live preview beside it on wide windows, and
// a bottom bar with the figures and the save buttons. The state, the
// arithmetic and the save are InvoiceEntryController's; the screen binds its
// fields to the entry and redraws the figures on every change.
class AddInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewFrom = 900;
    static constexpr int kFormColumn = 460;

    // `argument` as the route gives it: an Invoice to edit, a CarryOver, a
    // combined source, or nothing. With `deps` the screen uses those stores
    // and sources (tests); otherwise the application's.
    explicit AddInvoiceScreen(QVariant argument = {},
                              std::optional<InvoiceEntryController::Deps> deps = std::nullopt,
                              QWidget* parent = nullptr);
    ~AddInvoiceScreen() override;

    InvoiceEntryController& controller() { return *m_controller; }
    const InvoiceEntry& entry() const { return m_controller->entry(); }

    enum class BodyState { Loading, Failed, Form };
    BodyState bodyState() const { return m_state; }
    bool previewShown() const;
    bool previewAvailable() const;

    // Widgets a test (or the keyboard) reaches.
    QLabel* titleLabel() const { return m_title; }
    QToolButton* previewToggle() const { return m_eye; }
    QPushButton* saveAction() const { return m_saveAction; }
    QPushButton* saveInvoiceButton() const { return m_saveInvoice; }
    SaveAndNewButton* saveAndNewButton() const { return m_saveNew; }
    QPushButton* customerField() const { return m_customerButton; }
    QPushButton* invoiceDateTile() const { return m_dateTile; }
    QPushButton* dueDateTile() const { return m_dueTile; }
    QComboBox* invoiceTypeBox() const { return m_invoiceType; }
    QComboBox* paymentModeBox() const { return m_paymentMode; }
    QLabel* creditNote() const { return m_creditNote; }
    QComboBox* salesmanBox() const { return m_salesman; }
    QComboBox* tcsSectionBox() const { return m_tcsSection; }
    QLineEdit* tcsRateField() const { return m_tcsRate; }
    QLineEdit* flatDiscountField() const { return m_flatDiscount; }
    QPushButton* simpleChip() const { return m_simpleChip; }
    QPushButton* fullChip() const { return m_fullChip; }
    DocItemsSection* grid() const { return m_grid; }
    InvoicePreviewPanel* preview() const { return m_preview; }
    QWidget* formColumn() const;
    ErrorView* errorView() const { return m_errorView; }
    QString footerText(const QString& label) const;
    // The editors of line `line` as now built (null when absent).
    QWidget* lineEditor(int line, const QString& field) const;

    // The operations behind the controls.
    void togglePreview();
    void setLiteMode(bool lite);
    void addItem();
    void stepQuantity(int line, int delta);
    void toggleAltUnit(int line);
    void showCustomerPicker();
    void showProductPicker(int line);
    void scanProductBarcode(int line);
    QCoro::Task<> removeItem(int line);
    QCoro::Task<InvoiceSaveResult> save(bool andNew = false);

signals:
    // After every redraw of the figures (tests and benches wait on it).
    // Typing in a field redraws once on the next turn of the event loop, so
    // a burst of keystrokes costs one redraw; anything else redraws at once.
    void redrawn();
    // After a save has ended, whatever its outcome.
    void saveFinished(const InvoiceSaveResult& result);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildBottomBar();
    QWidget* buildForm();
    QWidget* cardFor(int line);
    // The serial-number control of a line whose product tracks serials; else null.
    QPushButton* lineSerialButton(int line);
    struct DocItemRow rowFor(int line);
    QWidget* qtyField(int line, bool table);
    QWidget* unitControl(int line, bool card);
    QComboBox* gstBox(int line);
    QPushButton* dateTile(const QString& label, std::function<std::optional<QDate>()> get,
                          std::function<void(QDate)> set);
    void startLineSlots(int line);
    QLineEdit* lineEdit(int line, const QString& field, const QString& text);

    void onStoresChanged();
    void onControllerChanged();
    void syncFields();
    void rebuildLines();
    // Redraws every figure now.
    void refreshFigures();
    // Redraws on the next turn of the event loop: the totals, the footer, the
    // preview and the figures of `line` (none: only the form's figures).
    void scheduleFigures(int line = -1);
    void flushFigures();
    void fixTabOrder();
    void applyWidth();
    void updateSaveControls();
    void startSave(bool andNew);
    InvoiceSaveUi saveUi();
    void runDetached(std::function<QCoro::Task<>()> work);

    InvoiceEntryController* m_controller = nullptr;
    InvoiceEntryController::Deps m_deps;
    PreviewBusiness m_business;
    BodyState m_state = BodyState::Loading;
    bool m_showPreview = true;
    bool m_syncing = false;
    bool m_rebuilding = false;
    QTimer* m_figuresTimer = nullptr;
    QSet<int> m_dirtyLines;
    bool m_allLinesDirty = false;
    QPointer<QObject> m_enterChain;

    SaveShortcuts* m_shortcuts = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_eye = nullptr;
    QPushButton* m_saveAction = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    ErrorView* m_errorView = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QWidget* m_divider = nullptr;
    InvoicePreviewPanel* m_preview = nullptr;

    QWidget* m_modeRow = nullptr;
    QPushButton* m_simpleChip = nullptr;
    QPushButton* m_fullChip = nullptr;
    QPushButton* m_customerButton = nullptr;
    QPushButton* m_dateTile = nullptr;
    QPushButton* m_dueTile = nullptr;
    QComboBox* m_invoiceType = nullptr;
    QComboBox* m_paymentMode = nullptr;
    QLabel* m_creditNote = nullptr;
    GstTypeTile* m_gstTile = nullptr;
    QWidget* m_salesmanRow = nullptr;
    QComboBox* m_salesman = nullptr;
    DocItemsSection* m_grid = nullptr;
    QWidget* m_totalsBox = nullptr;
    QList<std::pair<QLabel*, QLabel*>> m_totalRows;
    std::map<QString, std::pair<QLabel*, QLabel*>> m_totalRowWidgets;
    QLineEdit* m_flatDiscount = nullptr;
    QWidget* m_tcsRow = nullptr;
    QComboBox* m_tcsSection = nullptr;
    QWidget* m_tcsRateBox = nullptr;
    QLineEdit* m_tcsRate = nullptr;
    RoundOffRow* m_roundOffRow = nullptr;
    QPlainTextEdit* m_notes = nullptr;

    QLabel* m_statItems = nullptr;
    QLabel* m_statSubtotal = nullptr;
    QLabel* m_statGst = nullptr;
    QLabel* m_statTotal = nullptr;
    SaveAndNewButton* m_saveNew = nullptr;
    QPushButton* m_saveInvoice = nullptr;

    // The editors of each line as last built, by field name.
    QList<QHash<QString, QPointer<QWidget>>> m_lineWidgets;
};
