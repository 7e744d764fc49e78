#pragma once

#include "core/controllers/document_entry_controller.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/doc_items_section.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/save_and_new.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class ErrorView;
class GstTypeTile;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class RoundOffRow;
class SpinnerRing;

// What one kind of entry form is named and does where forms differ.
struct DocumentEntryKind {
    QString namePrefix;     // object names: "<prefix>AppBar", "<prefix>BottomBar"
    QString formName;       // the form column's scroll area
    QString saveName;       // the save button
    QString innerFormName;  // the form widget inside it; empty: none
    int formSpacing = 12;
    // Section headings: size and letter spacing.
    double headingPx = 13;
    double headingSpacing = 0;
    // The range the date tiles offer: from the first day to the last.
    QDate firstDay = QDate(2020, 1, 1);
    std::function<QDate()> lastDay;
    DocumentFormState::Rule loadingRule = DocumentFormState::Rule::EitherList;
    // A line's removal asks first.
    bool confirmLineRemoval = false;
    // The product picker offers a barcode search.
    bool scanBarcodes = false;
    // After adding a customer from the picker, the picker opens again (else
    // the customers are read again and it stays closed); after adding a
    // product the products are read again first.
    bool reopenCustomerPicker = false;
    bool reloadProductsAfterAdd = false;
    // The figures stand above the save buttons (else beside them).
    bool stackedBottomBar = false;
    // Who the document is made out to: the selector's placeholder, the
    // picker's texts and where a new one is added.
    QString partyPlaceholder = QStringLiteral("Select Customer *");
    PartyPickerTexts partyPicker;
    QString addPartyRoute = QStringLiteral("/customers/add");
    // A card's price caption; the product picker shows purchase prices.
    QString cardPriceCaption = QStringLiteral("Price (₹)");
    bool purchasePrices = false;
    // The form stands in a sheet over the page: a header with the title and
    // "Cancel" in place of the app bar, and no question on leaving; a save
    // that closes the form, or starts the next one, ends the sheet.
    bool sheet = false;
    // While a save runs every control of the form is disabled and the save
    // button turns into a spinner.
    bool lockWhileSaving = false;
    // The form stands in the application's frame (its app bar with the
    // title, the side menu, the sync banner) and ends with one full-width
    // save button, which shows a spinner while it saves: no app bar SAVE, no
    // bottom bar, no Save & New.
    bool inAppFrame = false;
    QMargins formMargins = QMargins(16, 16, 16, 24);
    // A line's item cell as a table row shows it: its accent (invalid: the
    // grid's own) and its text before a product is chosen; the hint of the
    // row's description.
    QColor lineAccent;
    QString rowPickerHint = QStringLiteral("Select item");
    QString descriptionHint = QStringLiteral("Optional");
};

// What a line of the grid has, by the kind and its mode.
struct DocumentLineLook {
    bool description = false;
    bool steppers = false;  // − and + beside a card's quantity
    bool altUnits = false;  // a unit switch on products that have one
    bool discount = false;
    bool gst = true;
    bool priceNote = false;     // "Party rate", "Wholesale"
    bool narrowFields = false;  // a card's fields may narrow below their natural width
    // The item is a drop-down of the store's products (hint: the kind's
    // rowPickerHint) with an error line under it, in place of the picker.
    bool productDropDown = false;
    // The GST rates a line offers, exactly; empty: the business's rates and
    // the line's own. A rate not offered shows no choice.
    QList<double> gstRates;
};

// The entry form of any document, laid out over a DocumentEntryController:
// an app bar (back, title, the kind's own buttons, SAVE), the body (a
// spinner while customers and products load, an error with Retry, the
// form), and a bottom bar (the kind's figures, Save & New, Save). The form
// is built from the shared pieces (customer selector, date tiles, GST type,
// line grid with its editors, totals card, round-off, notes) and the kind's
// own sections. Figures are drawn once per turn of the event loop while the
// user types, at once after anything else.
//
// The keyboard, as on every document form (see FormKeys): Enter moves to the
// next field and never saves; Ctrl+S saves and Ctrl+Shift+S saves and starts
// the next (where the form has Save & New); Escape goes back.
class DocumentEntryScreen : public QWidget {
    Q_OBJECT
public:
    using BodyState = DocumentFormState::Body;
    BodyState bodyState() const { return m_state; }
    DocumentEntryController& documentController() const { return *m_controller; }

    // Widgets a test (or the keyboard) reaches.
    QLabel* titleLabel() const { return m_title; }
    QPushButton* saveAction() const { return m_saveAction; }
    QPushButton* saveButton() const { return m_save.saveButton(); }
    SaveAndNewButton* saveAndNewButton() const { return m_save.saveAndNewButton(); }
    QPushButton* customerField() const { return m_customerButton; }
    // The parties' drop-down of a form that has one (buildPartyDropDown).
    QComboBox* partyBox() const { return m_partyBox; }
    // A sheet's "Cancel"; null outside a sheet.
    QPushButton* cancelButton() const { return m_cancel; }
    // A sheet ended by a save that starts the next document.
    bool savedAndNew() const { return m_savedAndNew; }
    QPushButton* dateTile() const { return m_dateTile; }
    GstTypeTile* gstTile() const { return m_gstTile; }
    DocItemsSection* grid() const { return m_grid; }
    RoundOffRow* roundOffRow() const { return m_roundOffRow; }
    QPlainTextEdit* notesField() const { return m_notes; }
    ErrorView* errorView() const { return m_errorView; }
    QWidget* formColumn() const;
    // The value of a totals row by its label; empty when it is hidden.
    QString totalsText(const QString& label) const;
    // The editor `field` of line `line` as now built ("item", "qty",
    // "price", "discount", "description", "gst", "unit", "remove", "note",
    // "cardTotals", "line_plus", "line_minus"); null when absent.
    QWidget* lineEditor(int line, const QString& field) const;

    // The operations behind the controls.
    void addItem();
    void stepQuantity(int line, int delta);
    void toggleAltUnit(int line);
    void showCustomerPicker();
    // The kind may pick from products of its own.
    virtual void showProductPicker(int line);
    // Puts a picked product on the line, and the keyboard on its quantity.
    void pickProduct(int line, const Product& product);
    void scanProductBarcode(int line);
    QCoro::Task<> removeItem(int line);
    QCoro::Task<DocumentSaveResult> save(bool andNew = false);

signals:
    // After every redraw of the figures (tests and benches wait on it).
    // Typing in a field redraws once on the next turn of the event loop, so
    // a burst of keystrokes costs one redraw; anything else redraws at once.
    void redrawn();
    // After a save has ended, whatever its outcome.
    void saveFinished(const DocumentSaveResult& result);
    // A sheet ends: saved, or cancelled ("Cancel").
    void sheetDone(bool saved);

protected:
    explicit DocumentEntryScreen(DocumentEntryKind kind, QWidget* parent);

    // The controller's stores and session from the application when none
    // are given (customers, products, role, business).
    static void fillFromSession(DocumentEntryController::Deps& deps);
    // Says `text` on whatever page shows by then (a failure reported after
    // the form has gone, such as a failed push to Tally).
    static void tellOnShownPage(const QString& text);
    // Builds the screen over `controller` (owned by the screen) and starts
    // loading; the kind's constructor calls it once it is ready.
    void build(DocumentEntryController* controller);

    // --- the kind's hooks ---
    virtual QString titleText() const = 0;
    virtual QString dateLabel() const = 0;
    virtual QString saveButtonText() const = 0;
    virtual DocumentLineLook lineLook() const = 0;
    virtual DocItemsSection::Columns gridColumns() const = 0;
    // The form's sections, in reading order, from the shared builders below.
    virtual void buildForm(QVBoxLayout* form) = 0;
    // The figures of the bottom bar.
    virtual QWidget* buildFigures(QWidget* bar) = 0;
    // Buttons of the app bar before SAVE.
    virtual void addAppBarButtons(QHBoxLayout*) {}
    // A panel beside the form column; null: none.
    virtual QWidget* buildSidePanel(QWidget*) { return nullptr; }
    // The kind's own fields after the shared ones were synced.
    virtual void syncKindFields() {}
    // The totals card's rows and the bottom bar's figures.
    virtual void refreshTotals(const InvoiceTotals& totals) = 0;
    // A line's serial-number control; null when it has none.
    virtual QPushButton* lineSerialButton(int) { return nullptr; }
    // The kind's own editors under a line (a table row's extras, or the end
    // of a card); each is owned by the grid once returned.
    virtual QList<QWidget*> lineExtras(int, bool) { return {}; }
    // After every save that ended, before the form moves on.
    virtual DocumentSaveUi saveUi();
    // A line as a card, from the editors below; the default is the entry
    // form's card.
    virtual QWidget* cardFor(int line);
    // The figures under a line's card ("cardTotals").
    virtual QString cardTotalsText(const DocumentLine& line) const;

    // --- the shared builders ---
    QLabel* heading(const QString& text, QWidget* parent) const;
    QPushButton* buildCustomerSelector(QWidget* parent);
    // A drop-down of the parties the controller offers, in their order, in
    // place of the selector: it shows the document's party (none when it is
    // not among them) and a choice selects it as the selector's picker does.
    QComboBox* buildPartyDropDown(QWidget* parent, const QString& placeholder);
    // A date tile: `label` over the date; a pick goes through `set`.
    QPushButton* buildDateTile(std::function<std::optional<QDate>()> get,
                               std::function<void(QDate)> set);
    // The row of the document's date tile (dateTile()) and a second date
    // (due, valid until, delivery) under `v`; answers the second tile.
    QPushButton* addDatesRow(QVBoxLayout* v, std::function<std::optional<QDate>()> getSecond,
                             std::function<void(QDate)> setSecond);
    GstTypeTile* buildGstTile(QWidget* parent);
    DocItemsSection* buildGrid(QWidget* parent);
    // The totals card and its rows: a row per label (toned, bold for the
    // grand total), the round-off switch and the divider above the total.
    QFrame* buildTotalsCard(QWidget* parent, const QString& name);
    QVBoxLayout* totalsLayout() const { return m_totalsLayout; }
    void addTotalRow(const QString& label, std::optional<AppTheme::Tone> tone = std::nullopt,
                     bool grand = false, double px = 14);
    void addRoundOffRow();
    void addTotalsDivider();
    QPlainTextEdit* buildNotes(QWidget* parent);
    // A field with its caption above it.
    static QWidget* labelled(const QString& label, QWidget* field, QWidget* parent);
    // Lets a layout narrow `w` below its natural width.
    static void mayNarrow(QWidget* w, int least = 48);

    // Sets a totals row's value and whether it shows.
    void setTotalRow(const QString& key, const QString& value, bool shown);
    QLabel* totalRowLabel(const QString& key) const;
    QLabel* totalRowValue(const QString& key) const;
    // The value of the totals row whose label reads `label` now, shown or not.
    QString totalRowByText(const QString& label) const;
    bool isSyncing() const { return m_syncing; }

    // --- redraws ---
    void syncFields();
    void rebuildLines();
    void refreshFigures();
    // Redraws on the next turn of the event loop: the totals, the footer and
    // the figures of `line` (none: only the form's figures).
    void scheduleFigures(int line = -1);
    void updateSaveControls();
    void startSave(bool andNew);
    void runDetached(std::function<QCoro::Task<>()> work);
    static QString money0(Money m);
    static QString money2(Money m);

    // A line's editors, each kept under its field name (lineEditor); a
    // kind's card is built from them.
    void startLineSlots(int line);
    void keepLineEditor(int line, const QString& field, QWidget* editor);
    QWidget* qtyField(int line, bool table);
    QComboBox* gstBox(int line);
    QLineEdit* descriptionField(int line);
    QLineEdit* priceField(int line);
    QLineEdit* discountField(int line);
    // The products' drop-down of a line (productDropDown) and its error line
    // ("Required" while it has no product, once the lines were checked).
    QComboBox* buildProductBox(int line);
    QLabel* buildProductError(int line);
    // Shows the error line of every line without a product from now on;
    // true when every line has one.
    bool markLinesWithoutProduct();
    // A field's error line: small, in the danger tone, hidden until shown.
    static QLabel* errorLine(const QString& text, QWidget* parent = nullptr);
    std::function<void()> removeAction(int line);
    DocumentLine* lineAt(int line);

    const DocumentEntryKind& kind() const { return m_kind; }
    QScrollArea* formScroll() const { return m_formScroll; }
    QWidget* sidePanelDivider() const { return m_divider; }

private:
    // Where the party is chosen: the customer button, else the drop-down.
    QWidget* partyField() const;
    QWidget* buildAppBar();
    QWidget* buildSheetHeader();
    QWidget* buildBottomBar();
    QPushButton* makeSaveControls(QWidget* parent, int height, bool ring);
    QPushButton* buildFormSaveButton(QWidget* form);
    DocItemRow rowFor(int line);
    QWidget* unitControl(int line, bool card);
    QLineEdit* lineEdit(int line, const QString& field, const QString& text);
    QLabel* priceNote(int line, double px, QWidget* parent);
    void onStoresChanged();
    void syncPartyBox();
    void flushFigures();
    void fixTabOrder();

    DocumentEntryKind m_kind;
    DocumentEntryController* m_controller = nullptr;
    BodyState m_state = BodyState::Loading;
    bool m_syncing = false;
    bool m_rebuilding = false;
    QTimer* m_figuresTimer = nullptr;
    QSet<int> m_dirtyLines;
    bool m_allLinesDirty = false;
    bool m_markLinesWithoutProduct = false;
    QPointer<QObject> m_enterChain;
    QPointer<CustomerPickerDialog> m_customerPicker;
    QPointer<ProductPickerDialog> m_productPicker;

    SaveControls m_save;
    QLabel* m_title = nullptr;
    QPushButton* m_saveAction = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    ErrorView* m_errorView = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QWidget* m_divider = nullptr;
    QPushButton* m_customerButton = nullptr;
    QComboBox* m_partyBox = nullptr;
    QList<Customer> m_partyBoxRows;
    QPushButton* m_cancel = nullptr;
    SpinnerRing* m_saveRing = nullptr;
    bool m_savedAndNew = false;
    QPushButton* m_dateTile = nullptr;
    GstTypeTile* m_gstTile = nullptr;
    DocItemsSection* m_grid = nullptr;
    QVBoxLayout* m_totalsLayout = nullptr;
    std::map<QString, std::pair<QLabel*, QLabel*>> m_totalRows;
    RoundOffRow* m_roundOffRow = nullptr;
    QPlainTextEdit* m_notes = nullptr;

    // The editors of each line as last built, by field name.
    QList<QHash<QString, QPointer<QWidget>>> m_lineWidgets;
};
