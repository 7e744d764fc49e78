/*
 * Shows the form for adding or editing a product and sends the result to ProductsProvider. The
 * state is split: text boxes hold what is typed, while m_draft holds the choices made through
 * combo boxes and switches. draft() merges the two, and validation, saving and the leave check
 * work on that merged copy. The refresh methods redraw controls from the draft, so a handler
 * changes m_draft first and refreshes afterwards. Units and custom field definitions arrive later
 * through coroutines, which check that the screen still exists before touching it.
 */
#include "features/inventory/add_product_screen.h"

#include "core/models/carry_over.h"
#include "core/providers/products_provider.h"
#include "core/repositories/inventory_repository.h"
#include "core/services/business_settings_service.h"
#include "core/services/item_field_defs.h"
#include "core/utils/app_error.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/hsn_data.h"
#include "features/inventory/unit_dialog.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/toggle_switch.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A maxLength of 0 leaves Qt's own limit in place. Fields for prices and quantities pass decimal,
// so that other input is refused while typing.
QLineEdit* lineField(QWidget* parent, const char* objectName, int maxLength = 0,
                     bool decimal = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (decimal)
        acceptDecimalOnly(edit);
    return edit;
}

QLabel* note(const QString& text, QWidget* parent, const char* objectName = nullptr) {
    auto* label = new QLabel(text, parent);
    if (objectName)
        label->setObjectName(QLatin1String(objectName));
    // Without this QLabel may take text that looks like markup for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setTextStyle(label, AppTheme::TextStyle::BodySmall);
    AppTheme::setTextTone(label, AppTheme::Tone::Muted);
    return label;
}

// A header that toggles its switch when clicked anywhere.
class TapArea : public QFrame {
public:
    TapArea(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A left release counts if it is still inside the frame, so the user can back out by dragging
    // away before letting go. Plain labels leave mouse events unhandled, which is how clicks on
    // the title and subtitle arrive.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A switch with a title and a subtitle beside it.
QWidget* switchRow(ToggleSwitch* toggle, const QString& title, QLabel* subtitle, QWidget* parent) {
    // The subtitle comes in as a ready label, not as text, because a caller may keep it and change
    // it later, as refreshStockSection does.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, row);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::TitleSmall);
    texts->addWidget(heading);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// This is the caption alone. pickUnit and pickAltUnit recognise the entry by kNewUnit in its item
// data, so the wording can change freely.
QString newUnitText() {
    return QStringLiteral("+ New unit…");
}

}  // namespace

AddProductScreen::AddProductScreen(const QVariant& argument, QWidget* parent)
    : QWidget(parent), m_units(product_form::builtInUnits()) {
    setObjectName(QStringLiteral("AddProductScreen"));
    // Has to come first: buildForm picks the title and buttons by m_draft.editing, and fillFields
    // copies the draft into the boxes.
    readArgument(argument);
    buildForm();
    // Must run before the leave guard below takes its snapshot of typedState. With the boxes still
    // empty, an edit nobody touched would count as changed.
    fillFields();
    // Leaving a form that differs from how it opened asks first.
    LeaveGuard::install(
        this, [this, opened = typedState(draft())] { return typedState(draft()) != opened; });

    // The store announces its changes through this signal, so categories that arrive after the
    // form opened still reach the drop-down.
    if (ProductsProvider* store = products())
        connect(store, &ProductsProvider::changed, this, [this] { refreshCategories(); });
    // After the first frame: the store fills the category drop-down when it
    // has nothing yet.
    QTimer::singleShot(0, this, [this] {
        ProductsProvider* store = products();
        // Loads only when the store holds no categories and is not already loading, so opening the
        // form does not repeat a fetch needlessly.
        if (store && store->categories().isEmpty() && !store->isLoading())
            store->loadAll();
    });
    // Neither coroutine is awaited. The form is usable at once with the built-in units, and each
    // one updates it when its reply arrives.
    loadUnits();
    loadFieldDefs();
}

// Looks the store up again on each call and returns null when there are no stores or this one is
// absent, so callers have to check the result.
ProductsProvider* AddProductScreen::products() const {
    AppStores* all = AppStores::current();
    return all ? all->find<ProductsProvider>() : nullptr;
}

// Accepts a Product, a string-keyed map read as product JSON, or a CarryOver, tried in that order.
// The first two bring an existing product and its id; a carry-over seeds the draft without an id.
// Anything else leaves the default draft.
void AddProductScreen::readArgument(const QVariant& argument) {
    std::optional<Product> edited;
    if (argument.metaType() == QMetaType::fromType<Product>())
        edited = argument.value<Product>();
    else if (const auto map = route_args::stringKeyedMap(argument))
        edited = Product::fromJson(*map);
    if (edited) {
        m_draft = ProductDraft::fromProduct(*edited);
        m_productId = edited->id;
    } else if (const auto carry = CarryOver::from(argument)) {
        m_draft = ProductDraft::fromCarryOver(*carry);
    }
}

// Creates the controls once, in page order, and connects them at the end. Apart from captions that
// depend on editing, it puts in no values; that is left to fillFields and the refresh methods.
void AddProductScreen::buildForm() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    buildAppBar(this, outer,
                m_draft.editing ? QStringLiteral("Edit Product") : QStringLiteral("Add Product"));

    const CentredColumn body = buildCentredColumn(this, 720, QMargins(20, 16, 20, 24), 12);
    QWidget* host = body.host;
    m_column = body.column;
    // Wraps the scroll area so that save shortcuts work within the form. The actions are set by
    // refreshButtons, not here.
    m_shortcuts = new SaveShortcuts(body.scroll);
    outer->addWidget(m_shortcuts, 1);

    // Also registers the label in m_errors, which is how showErrors and fieldError find it. A
    // field that can fail validation needs one of these, or its message has nowhere to appear.
    auto errorLabel = [&](ProductField f, const char* name) {
        QLabel* l = FormLabels::helpLabel(host, QLatin1String(name));
        AppTheme::setTextTone(l, AppTheme::Tone::Danger);
        m_errors.insert(f, l);
        return l;
    };
    // Puts caption, control and help into a widget of their own, so that pair can place the whole
    // group as one cell.
    auto field = [&](const QString& label, QWidget* control, QLabel* help = nullptr,
                     QLabel* extraNote = nullptr) {
        auto* box = new QWidget(host);
        QVBoxLayout* l = FormLabels::labelled(label, control, box, help);
        box->setLayout(l);
        l->setContentsMargins(0, 0, 0, 0);
        if (extraNote)
            l->addWidget(extraNote);
        return box;
    };
    // Aligned to the top so that the two inputs stay level when an error or note makes one side
    // taller.
    auto pair = [&](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(a, 1, Qt::AlignTop);
        row->addWidget(b, 1, Qt::AlignTop);
        return row;
    };

    // 1. Name.
    m_name = lineField(host, "nameField", 200);
    m_column->addWidget(field(QStringLiteral("Product / Item Name *"), m_name,
                              errorLabel(ProductField::Name, "nameError")));

    // 2. HSN / SAC with its look-up, and the unit with "Manage units".
    m_hsn = lineField(host, "hsnField", 20);
    auto* hsnRow = new QWidget(host);
    auto* hsnLayout = new QHBoxLayout(hsnRow);
    hsnLayout->setContentsMargins(0, 0, 0, 0);
    hsnLayout->addWidget(m_hsn, 1);
    auto* lookup = new QPushButton(QStringLiteral("🔍"), hsnRow);
    lookup->setObjectName(QStringLiteral("hsnLookupButton"));
    lookup->setToolTip(QStringLiteral("Lookup HSN/SAC code"));
    AppTheme::setButtonVariant(lookup, AppTheme::ButtonVariant::Text);
    hsnLayout->addWidget(lookup);
    m_unit = new QComboBox(host);
    m_unit->setObjectName(QStringLiteral("unitField"));
    auto* unitRow = new QWidget(host);
    auto* unitLayout = new QHBoxLayout(unitRow);
    unitLayout->setContentsMargins(0, 0, 0, 0);
    unitLayout->addWidget(m_unit, 1);
    auto* manage = new QPushButton(QStringLiteral("Manage units"), unitRow);
    manage->setObjectName(QStringLiteral("manageUnitsButton"));
    AppTheme::setButtonVariant(manage, AppTheme::ButtonVariant::Text);
    unitLayout->addWidget(manage);
    m_column->addLayout(
        pair(field(QStringLiteral("HSN / SAC"), hsnRow), field(QStringLiteral("Unit"), unitRow)));

    // 3. Alternate unit.
    m_altBox = ui::card(host);
    m_altBox->setObjectName(QStringLiteral("altUnitBox"));
    auto* altColumn = new QVBoxLayout(m_altBox);
    altColumn->setContentsMargins(12, 10, 12, 10);
    m_altSwitch = new ToggleSwitch(m_altBox);
    m_altSwitch->setObjectName(QStringLiteral("altUnitSwitch"));
    m_altSwitch->setCheckable(true);
    // The header flips the value in the draft, while the switch passes on its own new state. Both
    // end in setAltUnitOn, so the two ways of toggling cannot drift apart.
    auto* header = new TapArea([this] { setAltUnitOn(!m_draft.altUnitOn); }, m_altBox);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(
        switchRow(m_altSwitch, QStringLiteral("Alternate Unit"),
                  note(QStringLiteral("e.g., sell in Pcs but also in Box of 50"), header), header));
    altColumn->addWidget(header);
    // Holds what belongs to the alternate unit, so that refreshAltUnit can show or hide it in one
    // step.
    m_altDetails = new QWidget(m_altBox);
    auto* details = new QVBoxLayout(m_altDetails);
    details->setContentsMargins(0, 6, 0, 0);
    m_altUnit = new QComboBox(m_altDetails);
    m_altUnit->setObjectName(QStringLiteral("altUnitField"));
    m_conversion = lineField(m_altDetails, "conversionField", 0, true);
    // Created empty, like the hint below, because both texts depend on the chosen units and are
    // written by refreshAltUnit.
    m_conversionLabel = FormLabels::fieldLabel(QString(), m_altDetails);
    m_conversionLabel->setObjectName(QStringLiteral("conversionLabel"));
    m_conversionHint = note(QString(), m_altDetails, "conversionHint");
    auto* altPick = new QWidget(m_altDetails);
    auto* altPickLayout = FormLabels::labelled(QStringLiteral("Alt Unit *"), m_altUnit, altPick,
                                               errorLabel(ProductField::AltUnit, "altUnitError"));
    altPickLayout->setContentsMargins(0, 0, 0, 0);
    altPick->setLayout(altPickLayout);
    auto* convBox = new QWidget(m_altDetails);
    auto* convLayout = new QVBoxLayout(convBox);
    convLayout->setContentsMargins(0, 0, 0, 0);
    convLayout->setSpacing(4);
    convLayout->addWidget(m_conversionLabel);
    convLayout->addWidget(m_conversion);
    convLayout->addWidget(errorLabel(ProductField::Conversion, "conversionError"));
    auto* altRow = new QHBoxLayout;
    altRow->addWidget(altPick, 1, Qt::AlignTop);
    altRow->addWidget(convBox, 1, Qt::AlignTop);
    details->addLayout(altRow);
    details->addWidget(m_conversionHint);
    altColumn->addWidget(m_altDetails);
    m_column->addWidget(m_altBox);

    // 4. Barcode.
    m_barcode = lineField(host, "barcodeField", 100);
    m_column->addWidget(
        field(QStringLiteral("Barcode / SKU"), m_barcode, nullptr,
              note(QStringLiteral("Use a unique code for scanning and quick lookup"), host)));

    // 5. Prices.
    m_salePrice = lineField(host, "salePriceField", 0, true);
    m_purchasePrice = lineField(host, "purchasePriceField", 0, true);
    m_column->addLayout(pair(field(QStringLiteral("Sale Price (₹) *"), m_salePrice,
                                   errorLabel(ProductField::SalePrice, "salePriceError")),
                             field(QStringLiteral("Purchase Price (₹)"), m_purchasePrice,
                                   errorLabel(ProductField::PurchasePrice, "purchasePriceError"))));

    // 6. GST rate.
    m_gst = new QComboBox(host);
    m_gst->setObjectName(QStringLiteral("gstField"));
    m_column->addWidget(field(QStringLiteral("GST Rate"), m_gst));

    // 7. Category.
    m_category = new QComboBox(host);
    m_category->setObjectName(QStringLiteral("categoryField"));
    // The box takes its width from a minimum number of characters, not from its contents, so a
    // long category name cannot widen the form.
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_category->setMinimumContentsLength(16);
    auto* categoryRow = new QWidget(host);
    auto* categoryLayout = new QHBoxLayout(categoryRow);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    categoryLayout->addWidget(m_category, 1);
    auto* newCategory = new QPushButton(QStringLiteral("+ New category"), categoryRow);
    newCategory->setObjectName(QStringLiteral("newCategoryButton"));
    AppTheme::setButtonVariant(newCategory, AppTheme::ButtonVariant::Text);
    categoryLayout->addWidget(newCategory);
    m_column->addWidget(field(QStringLiteral("Category"), categoryRow));

    // 8. Stock tracking.
    m_trackStock = new ToggleSwitch(host);
    m_trackStock->setObjectName(QStringLiteral("trackStockSwitch"));
    m_trackStock->setCheckable(true);
    m_trackStockSubtitle = note(QString(), host, "trackStockSubtitle");
    m_column->addWidget(
        switchRow(m_trackStock, QStringLiteral("Track Stock"), m_trackStockSubtitle, host));

    // 9. What only a stocked item has.
    m_stockSection = new QWidget(host);
    m_stockSection->setObjectName(QStringLiteral("stockSection"));
    auto* stockColumn = new QVBoxLayout(m_stockSection);
    stockColumn->setContentsMargins(0, 0, 0, 0);
    stockColumn->setSpacing(12);
    m_trackBatch = new ToggleSwitch(m_stockSection);
    m_trackBatch->setObjectName(QStringLiteral("trackBatchSwitch"));
    m_trackBatch->setCheckable(true);
    stockColumn->addWidget(switchRow(
        m_trackBatch, QStringLiteral("Track batch & expiry"),
        note(QStringLiteral("Enter batch / expiry on purchase bills; sales use the earliest "
                            "expiry first"),
             m_stockSection),
        m_stockSection));
    m_trackSerial = new ToggleSwitch(m_stockSection);
    m_trackSerial->setObjectName(QStringLiteral("trackSerialSwitch"));
    m_trackSerial->setCheckable(true);
    stockColumn->addWidget(switchRow(
        m_trackSerial, QStringLiteral("Track serial numbers (IMEI / serial)"),
        note(QStringLiteral("Enter serials on purchase bills or under Serial Numbers; pick them "
                            "on each sale"),
             m_stockSection),
        m_stockSection));
    m_manageSerials = new QPushButton(QStringLiteral("Manage serial numbers"), m_stockSection);
    m_manageSerials->setObjectName(QStringLiteral("manageSerialsButton"));
    AppTheme::setButtonVariant(m_manageSerials, AppTheme::ButtonVariant::Text);
    stockColumn->addWidget(m_manageSerials, 0, Qt::AlignLeft);
    m_mrp = lineField(m_stockSection, "mrpField", 0, true);
    stockColumn->addWidget(
        field(QStringLiteral("MRP (₹, optional)"), m_mrp, errorLabel(ProductField::Mrp, "mrpError"),
              note(QStringLiteral("Printed on barcode labels"), m_stockSection)));
    // Serves as opening stock for a new product and as a read-only current stock for an edited
    // one; fillFields sets the caption and mode to match.
    m_stock = lineField(m_stockSection, "stockField", 0, true);
    m_lowStock = lineField(m_stockSection, "lowStockField", 0, true);
    m_stockNote = note(QStringLiteral("Change via Stock → Adjust"), m_stockSection, "stockNote");
    auto* stockBox = new QWidget(m_stockSection);
    auto* stockBoxLayout = new QVBoxLayout(stockBox);
    stockBoxLayout->setContentsMargins(0, 0, 0, 0);
    stockBoxLayout->setSpacing(4);
    m_stockLabel = FormLabels::fieldLabel(QStringLiteral("Opening Stock"), stockBox);
    m_stockLabel->setObjectName(QStringLiteral("stockLabel"));
    stockBoxLayout->addWidget(m_stockLabel);
    stockBoxLayout->addWidget(m_stock);
    stockBoxLayout->addWidget(errorLabel(ProductField::Stock, "stockError"));
    stockBoxLayout->addWidget(m_stockNote);
    auto* stockPair = new QHBoxLayout;
    stockPair->setSpacing(12);
    stockPair->addWidget(stockBox, 1, Qt::AlignTop);
    stockPair->addWidget(field(QStringLiteral("Reorder Level"), m_lowStock,
                               errorLabel(ProductField::LowStockAlert, "lowStockError"),
                               note(QStringLiteral("Alert when stock ≤ this"), m_stockSection)),
                         1, Qt::AlignTop);
    stockColumn->addLayout(stockPair);
    m_column->addWidget(m_stockSection);

    // 10. Description.
    m_description = new QPlainTextEdit(host);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    // Tab moves to the next field instead of being typed into the description.
    m_description->setTabChangesFocus(true);
    // The height follows the font: a line spacing of 16 gives 16 * 2 + 18 = 50 pixels, room for
    // about two lines.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 18);
    m_column->addWidget(field(QStringLiteral("Description (optional)"), m_description));

    // 11. Wholesale.
    m_wholesalePrice = lineField(host, "wholesalePriceField", 0, true);
    m_wholesaleMinQty = lineField(host, "wholesaleMinQtyField", 0, true);
    auto* minRow = new QWidget(host);
    auto* minLayout = new QHBoxLayout(minRow);
    minLayout->setContentsMargins(0, 0, 0, 0);
    minLayout->addWidget(m_wholesaleMinQty, 1);
    // Shows the main unit beside the quantity; refreshUnits keeps it in step with the draft.
    m_wholesaleUnit = new QLabel(minRow);
    m_wholesaleUnit->setObjectName(QStringLiteral("wholesaleUnit"));
    m_wholesaleUnit->setTextFormat(Qt::PlainText);
    minLayout->addWidget(m_wholesaleUnit);
    m_column->addLayout(
        pair(field(QStringLiteral("Wholesale price (₹, optional)"), m_wholesalePrice,
                   errorLabel(ProductField::WholesalePrice, "wholesalePriceError")),
             field(QStringLiteral("Min. qty for wholesale"), minRow,
                   errorLabel(ProductField::WholesaleMinQty, "wholesaleMinQtyError"),
                   note(QStringLiteral("Blank = wholesale customers only"), host))));

    // 12. Custom fields, once their definitions arrive.
    m_customSection = new QWidget(host);
    m_customSection->setObjectName(QStringLiteral("customSection"));
    m_customLayout = new QVBoxLayout(m_customSection);
    m_customLayout->setContentsMargins(0, 0, 0, 0);
    m_customLayout->setSpacing(12);
    m_customLayout->addWidget(ui::sectionHeading(QStringLiteral("Additional details"), host));
    // Stays hidden until addCustomFields has definitions to show, so the heading does not stand
    // over an empty section.
    m_customSection->hide();
    m_column->addWidget(m_customSection);

    // 13. Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_saveAndNew = new SaveAndNewButton([this] { save(true); }, true, host);
    m_saveAndNew->setObjectName(QStringLiteral("saveAndNewButton"));
    m_save = new QPushButton(
        m_draft.editing ? QStringLiteral("Update Product") : QStringLiteral("Save Product"), host);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinimumHeight(44);
    // The layout sits inside the save button and centres the ring on it. refreshButtons clears the
    // button's text while the ring is visible, so the two do not overlap.
    auto* ringRow = new QHBoxLayout(m_save);
    m_saveRing = new SpinnerRing(18, 2.2, AppTheme::named(AppTheme::Named::OnBrand), m_save);
    ringRow->addStretch();
    ringRow->addWidget(m_saveRing);
    ringRow->addStretch();
    // An edit has no "save and new". The button is still created, so refreshButtons can use it
    // without a null check, but it stays out of the row.
    if (!m_draft.editing)
        buttons->addWidget(m_saveAndNew, 1);
    else
        m_saveAndNew->hide();
    // Stretch 2 against 1 gives the save button about two thirds of the row; on its own it takes
    // the full width.
    buttons->addWidget(m_save, 2);
    m_column->addLayout(buttons);
    m_column->addStretch();

    connect(lookup, &QPushButton::clicked, this, [this] { showHsnLookup(); });
    connect(manage, &QPushButton::clicked, this, [this] { manageUnits(); });
    connect(newCategory, &QPushButton::clicked, this, [this] { createCategory(); });
    // activated fires for the user's choice and not when refreshUnits selects an entry, so
    // redrawing the list does not count as picking a unit.
    connect(m_unit, &QComboBox::activated, this,
            [this](int i) { pickUnit(m_unit->itemData(i).toString()); });
    connect(m_altUnit, &QComboBox::activated, this,
            [this](int i) { pickAltUnit(m_altUnit->itemData(i).toString()); });
    connect(m_altSwitch, &ToggleSwitch::clicked, this, [this](bool on) { setAltUnitOn(on); });
    // The hint depends on the number being typed. refreshAltUnit does not write to this box, so
    // the connection cannot loop.
    connect(m_conversion, &QLineEdit::textChanged, this, [this] { refreshAltUnit(); });
    connect(m_gst, &QComboBox::activated, this, [this](int i) {
        // A rate that does not convert to Money leaves the draft's rate unchanged.
        if (const auto rate = Money::tryFromDouble(m_gst->itemData(i).toDouble()))
            m_draft.gstRate = *rate;
    });
    connect(m_category, &QComboBox::activated, this, [this](int i) {
        // "No category" is added without item data, so its invalid QVariant becomes an unset
        // categoryId; other entries carry their id as text.
        const QVariant id = m_category->itemData(i);
        m_draft.categoryId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
    });
    connect(m_trackStock, &ToggleSwitch::clicked, this, [this](bool on) { setTrackStock(on); });
    connect(m_trackBatch, &ToggleSwitch::clicked, this,
            [this](bool on) { m_draft.trackBatch = on; });
    connect(m_trackSerial, &ToggleSwitch::clicked, this, [this](bool on) {
        m_draft.trackSerial = on;
        // The "Manage serial numbers" button depends on this flag, so the section is redrawn; the
        // batch switch above has no such dependant.
        refreshStockSection();
    });
    connect(m_manageSerials, &QPushButton::clicked, this, [this] {
        // The id is wrapped explicitly as qint64, which fixes the type the variant carries to the
        // next page.
        if (Navigator* nav = Navigator::of(this))
            nav->push(QStringLiteral("/serial-numbers"), QVariant::fromValue(qint64(m_productId)));
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });

    // The list follows the page from top to bottom, so a new input belongs at the matching place
    // here as well.
    FormKeys::chain({m_name, m_hsn, m_unit, m_altUnit, m_conversion, m_barcode, m_salePrice,
                     m_purchasePrice, m_gst, m_category, m_mrp, m_stock, m_lowStock, m_description,
                     m_wholesalePrice, m_wholesaleMinQty},
                    [this] { save(false); });
}

// Copies the draft into the boxes, then lets the refresh methods fill the drop-downs and switches.
// After this the boxes are the source for typed text, and the copies of it in m_draft may be out
// of date.
void AddProductScreen::fillFields() {
    const ProductDraft& d = m_draft;
    m_name->setText(d.name);
    m_hsn->setText(d.hsnCode);
    m_barcode->setText(d.barcode);
    m_salePrice->setText(d.salePrice);
    m_purchasePrice->setText(d.purchasePrice);
    m_stock->setText(d.stock);
    m_lowStock->setText(d.lowStockAlert);
    m_description->setPlainText(d.description);
    m_mrp->setText(d.mrp);
    m_wholesalePrice->setText(d.wholesalePrice);
    m_wholesaleMinQty->setText(d.wholesaleMinQty);
    // When the text changes, this already triggers refreshAltUnit through textChanged;
    // refreshUnits below repeats it once the fields are filled.
    m_conversion->setText(d.conversion);
    // Stock of an existing product is not edited on this form; the note made visible below points
    // to the place for it.
    m_stock->setReadOnly(d.editing);
    m_stockLabel->setText(d.editing ? QStringLiteral("Current Stock")
                                    : QStringLiteral("Opening Stock"));
    m_stockNote->setVisible(d.editing);

    refreshGst();
    refreshUnits();
    refreshCategories();
    refreshStockSection();
    refreshButtons();
}

// Rebuilds the list around the draft's rate, which is passed to gstRateOptions together with the
// configured rates.
void AddProductScreen::refreshGst() {
    const QSignalBlocker block(m_gst);
    m_gst->clear();
    const QList<double> rates =
        gstRateOptions(BusinessSettingsService::instance().gstRates(), m_draft.gstRate.toDouble());
    for (double r : rates) {
        // A configured rate that Money cannot hold is left out of the list.
        const auto rate = Money::tryFromDouble(r);
        if (!rate)
            continue;
        m_gst->addItem(product_form::gstRateLabel(*rate) + QStringLiteral("% GST"), r);
        // Both sides are Money, so finding the current rate does not depend on comparing two
        // doubles.
        if (*rate == m_draft.gstRate)
            m_gst->setCurrentIndex(m_gst->count() - 1);
    }
}

// Flattens a draft into a list of strings, so that the leave guard can detect changes with one
// comparison. A new input has to be added here, or leaving would drop it without a question.
QStringList AddProductScreen::typedState(const ProductDraft& d) {
    // The alternate unit counts only while its switch is on. The three tracking flags become one
    // string: stock on, batch off, serial on gives "101".
    QStringList state{d.name,
                      d.hsnCode,
                      d.barcode,
                      d.salePrice,
                      d.purchasePrice,
                      d.stock,
                      d.lowStockAlert,
                      d.description,
                      d.mrp,
                      d.wholesalePrice,
                      d.wholesaleMinQty,
                      d.conversion,
                      d.gstRate.toString(),
                      d.unit,
                      d.altUnitOn ? d.altUnit : QString(),
                      d.categoryId.value_or(QString()),
                      QString::number(int(d.trackStock)) + QString::number(int(d.trackBatch)) +
                          QString::number(int(d.trackSerial))};
    // A custom field counts once its text differs from the value stored
    // (the definitions arrive after the form opens).
    for (auto it = d.fieldTexts.cbegin(); it != d.fieldTexts.cend(); ++it)
        if (it.value() != d.customValues.value(it.key()))
            state << it.key() + QLatin1Char('=') + it.value();
    // With "Red" stored, a box still reading "Red" adds nothing, while "Blue" adds an entry such
    // as "Colour=Blue" and so makes the lists differ.
    return state;
}

// Starts from m_draft, so choices and stored values come along, then overwrites the copy with the
// current text of the boxes. m_draft itself is not changed.
ProductDraft AddProductScreen::draft() const {
    ProductDraft d = m_draft;
    d.name = m_name->text();
    d.hsnCode = m_hsn->text();
    d.barcode = m_barcode->text();
    d.salePrice = m_salePrice->text();
    d.purchasePrice = m_purchasePrice->text();
    d.stock = m_stock->text();
    d.lowStockAlert = m_lowStock->text();
    d.description = m_description->toPlainText();
    d.mrp = m_mrp->text();
    d.wholesalePrice = m_wholesalePrice->text();
    d.wholesaleMinQty = m_wholesaleMinQty->text();
    d.conversion = m_conversion->text();
    // Covers the custom fields that have a box so far; before the definitions arrive the map is
    // empty and nothing is added.
    for (auto it = m_customFields.cbegin(); it != m_customFields.cend(); ++it)
        d.fieldTexts.insert(it.key(), it.value()->text());
    return d;
}

QString AddProductScreen::fieldError(ProductField field) const {
    QLabel* l = m_errors.value(field);
    // isHidden looks at the label's own state, so the message is still returned when the
    // surrounding page or section is not on screen.
    return l && !l->isHidden() ? l->text() : QString();
}

// Refills the unit list from m_units and the draft, then updates what depends on the unit: the
// wholesale caption and the alternate unit part.
void AddProductScreen::refreshUnits() {
    {
        const QSignalBlocker block(m_unit);
        m_unit->clear();
        // The draft's unit is passed in along with the list, since a product may use a unit that
        // m_units lacks.
        for (const QString& u : product_form::unitChoices(m_units, m_draft.unit))
            m_unit->addItem(u, u);
        // Added last, so count() - 1 below is its index when it gets the brand colour.
        m_unit->addItem(newUnitText(), kNewUnit);
        m_unit->setItemData(m_unit->count() - 1, AppTheme::tone(AppTheme::Tone::Brand),
                            Qt::ForegroundRole);
        m_unit->setCurrentIndex(m_unit->findData(m_draft.unit));
    }
    m_wholesaleUnit->setText(m_draft.unit);
    refreshAltUnit();
}

void AddProductScreen::refreshAltUnit() {
    // Uses draft() and not m_draft, because the conversion number may have just been typed and so
    // far exists only in its box.
    const ProductDraft d = draft();
    {
        const QSignalBlocker block(m_altSwitch);
        m_altSwitch->setChecked(d.altUnitOn);
    }
    m_altDetails->setVisible(d.altUnitOn);
    {
        const QSignalBlocker block(m_altUnit);
        m_altUnit->clear();
        for (const QString& u : product_form::altUnitChoices(m_units, d)) m_altUnit->addItem(u, u);
        m_altUnit->addItem(newUnitText(), kNewUnit);
        m_altUnit->setItemData(m_altUnit->count() - 1, AppTheme::tone(AppTheme::Tone::Brand),
                               Qt::ForegroundRole);
        // An empty alternate unit, or one equal to the main unit, selects nothing. With Pcs as the
        // main unit, Pcs gives -1 and Box selects Box.
        m_altUnit->setCurrentIndex(
            !d.altUnit.isEmpty() && d.altUnit != d.unit ? m_altUnit->findData(d.altUnit) : -1);
    }
    m_conversionLabel->setText(product_form::conversionLabel(d));
    const QString hint = product_form::conversionHint(d);
    m_conversionHint->setText(hint);
    // An empty hint is hidden so that it takes up no line in the layout.
    m_conversionHint->setVisible(!hint.isEmpty());
}

void AddProductScreen::refreshCategories() {
    const QSignalBlocker block(m_category);
    m_category->clear();
    // Comes first and carries no data, which makes index 0 the fallback selection and lets the
    // activated handler read it as "none".
    m_category->addItem(QStringLiteral("No category"));
    int selected = 0;
    if (ProductsProvider* store = products()) {
        for (const Category& c : store->categories()) {
            const QString id = QString::number(c.id);
            m_category->addItem(c.name, id);
            // An unset categoryId equals no id, so selected then stays 0. Ids are compared as text
            // because that is how the draft stores them.
            if (m_draft.categoryId == id)
                selected = m_category->count() - 1;
        }
    }
    // A selection the store does not hold shows as none but is kept.
    m_category->setCurrentIndex(selected);
}

// Sets the three switches and the parts that depend on them from m_draft. Signals are blocked so
// that setting a switch from code is not announced to listeners.
void AddProductScreen::refreshStockSection() {
    {
        const QSignalBlocker a(m_trackStock), b(m_trackBatch), c(m_trackSerial);
        m_trackStock->setChecked(m_draft.trackStock);
        m_trackBatch->setChecked(m_draft.trackBatch);
        m_trackSerial->setChecked(m_draft.trackSerial);
    }
    m_trackStockSubtitle->setText(
        m_draft.trackStock
            ? QStringLiteral("This is a physical item — stock is checked and adjusted on "
                             "sale/purchase")
            : QStringLiteral("Service / non-stock item — never quantity-limited (e.g. consulting, "
                             "development work)"));
    m_stockSection->setVisible(m_draft.trackStock);
    // Serial numbers belong to a saved product, so the button needs an edit with a positive id as
    // well as the serial switch. With stock tracking off it disappears along with its section.
    m_manageSerials->setVisible(m_draft.editing && m_draft.trackSerial && m_productId > 0);
}

// Puts buttons and shortcuts in line with m_saving, so it must be called after each change of that
// flag while the page stays open.
void AddProductScreen::refreshButtons() {
    m_save->setEnabled(!m_saving);
    m_saveAndNew->setEnabled(!m_saving);
    m_saveRing->setVisible(m_saving);
    m_save->setText(m_saving          ? QString()
                    : m_draft.editing ? QStringLiteral("Update Product")
                                      : QStringLiteral("Save Product"));
    // While saving, the shortcuts are emptied as well as the buttons disabled, so the keyboard has
    // no second way in. An edit gets no "save and new" shortcut, matching its buttons.
    if (m_saving)
        m_shortcuts->setActions({}, {});
    else if (m_draft.editing)
        m_shortcuts->setActions([this] { save(false); });
    else
        m_shortcuts->setActions([this] { save(false); }, [this] { save(true); });
}

void AddProductScreen::showErrors(const QMap<ProductField, QString>& errors) {
    // Goes through the labels and not through the errors, so a field that has been corrected loses
    // its old message. An empty map clears them all.
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it) {
        const QString text = errors.value(it.key());
        it.value()->setText(text);
        it.value()->setVisible(!text.isEmpty());
    }
}

void AddProductScreen::pickUnit(const QString& value) {
    if (value == kNewUnit) {
        ++m_unitChoices;
        refreshUnits();  // shows the current unit again, not the entry
        createUnit(false);
        return;
    }
    // The alternate unit choices and the conversion label depend on the main unit, so the full
    // refresh is needed and not just this box.
    m_draft.chooseUnit(value);
    refreshUnits();
}

void AddProductScreen::pickAltUnit(const QString& value) {
    if (value == kNewUnit) {
        ++m_unitChoices;
        // Puts the current alternate unit back in the box before the dialog opens, so cancelling
        // it leaves no trace of the "new unit" entry.
        refreshAltUnit();
        createUnit(true);
        return;
    }
    m_draft.altUnit = value;
    refreshAltUnit();
}

void AddProductScreen::setAltUnitOn(bool on) {
    // The draft changes first and the refresh then sets the switch from it, which also covers a
    // tap on the header, where the switch has not moved by itself.
    m_draft.setAltUnitOn(on);
    refreshAltUnit();
}

void AddProductScreen::setTrackStock(bool on) {
    // The batch and serial flags and the stock fields are left as they are, so switching tracking
    // off and on again brings them back.
    m_draft.trackStock = on;
    refreshStockSection();
}

// Replaces the form's units with the stored ones. It runs when the form opens, after a unit is
// created and after the units page closes.
QCoro::Task<> AddProductScreen::loadUnits() {
    QPointer<AddProductScreen> self(this);
    try {
        const QList<UnitRow> rows = co_await InventoryRepository::instance().getUnits();
        if (!self)
            co_return;
        QStringList names;
        for (const UnitRow& r : rows)
            if (!r.name.isEmpty())
                names << r.name;
        // An empty reply would leave the drop-down without units, so the present list is kept.
        if (names.isEmpty())
            co_return;
        m_units = names;
        // A new product may have its preselected unit adjusted to the loaded list; an edited one
        // keeps the unit it was saved with.
        if (!m_draft.editing)
            m_draft.unit = product_form::unitAfterLoad(m_units, m_draft.unit);
        refreshUnits();
    } catch (...) {
        // The form keeps the units it has.
    }
}

QCoro::Task<> AddProductScreen::loadFieldDefs() {
    QPointer<AddProductScreen> self(this);
    const QList<ItemFieldDef> defs = co_await ItemFieldDefs::load();
    if (!self)
        co_return;
    // Stored in m_draft so that copies made by draft(), which validation and saving work on, carry
    // the definitions too.
    m_draft.fieldDefs = defs;
    addCustomFields();
}

void AddProductScreen::addCustomFields() {
    for (const ItemFieldDef& def : m_draft.fieldDefs) {
        // A field that already has a box is skipped, which keeps text typed into it and prevents
        // two boxes for one name.
        if (m_customFields.contains(def.name))
            continue;
        // Starts with the value stored for this product, or empty when there is none, so an
        // untouched box does not count as a change.
        auto* edit = new QLineEdit(m_draft.customValues.value(def.name), m_customSection);
        edit->setObjectName(QStringLiteral("customField"));
        edit->setProperty("fieldName", def.name);
        edit->setMaxLength(255);
        auto* box = new QWidget(m_customSection);
        QVBoxLayout* l = FormLabels::labelled(def.name, edit, box);
        l->setContentsMargins(0, 0, 0, 0);
        box->setLayout(l);
        if (def.showOnInvoice)
            l->addWidget(note(QStringLiteral("Printed on invoices"), box));
        m_customLayout->addWidget(box);
        // draft() reads custom values through this map, so a box missing from it would be shown
        // but not saved.
        m_customFields.insert(def.name, edit);
    }
    m_customSection->setVisible(!m_draft.fieldDefs.isEmpty());
}

// Creates a unit in a dialog and selects it as the main or the alternate unit. A cancelled dialog
// returns no name and changes nothing.
QCoro::Task<> AddProductScreen::createUnit(bool forAltUnit) {
    QPointer<AddProductScreen> self(this);
    const std::optional<QString> name = co_await showUnitDialog(this);
    if (!self || !name)
        co_return;
    // Must finish before the name is added below, because a successful load replaces m_units and
    // would drop it again.
    co_await loadUnits();
    if (!self)
        co_return;
    // Covers a load that failed or did not include the new unit, so that it can still be selected.
    if (!m_units.contains(*name))
        m_units.append(*name);
    if (forAltUnit)
        m_draft.altUnit = *name;
    else
        m_draft.chooseUnit(*name);
    // Refreshes the main list even for an alternate unit, since both drop-downs offer m_units and
    // this call also updates the other one.
    refreshUnits();
}

QCoro::Task<> AddProductScreen::manageUnits() {
    QPointer<AddProductScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // Waits for the units page to finish, then reloads, because units may have been added, renamed
    // or removed there.
    co_await nav->push(QStringLiteral("/units"));
    if (self)
        co_await loadUnits();
}

// Opens a searchable list of codes. A picked entry fills in the HSN box and sets the GST rate that
// goes with it; closing the dialog without a choice leaves both alone.
QCoro::Task<> AddProductScreen::showHsnLookup() {
    QPointer<AddProductScreen> self(this);
    QPointer<QDialog> sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("hsnLookupSheet"));
    sheet->setWindowTitle(QStringLiteral("HSN / SAC"));
    // Half the window's width and three quarters of its height, with a lower limit: a 1000 by 800
    // window gives 500 by 600, a 600 by 400 one gives 420 by 320.
    sheet->resize(qMax(420, window()->width() / 2), qMax(320, window()->height() * 3 / 4));
    auto* column = new QVBoxLayout(sheet);
    auto* search = new QLineEdit(sheet);
    search->setObjectName(QStringLiteral("hsnSearchField"));
    search->setPlaceholderText(QStringLiteral("Search by HSN code or description..."));
    auto* list = new QListWidget(sheet);
    list->setObjectName(QStringLiteral("hsnList"));
    column->addWidget(search);
    column->addWidget(list, 1);
    auto fill = [list, search] {
        list->clear();
        for (const HsnEntry& e : HsnData::search(search->text())) {
            // The row shows the rate rounded to a whole number. The unrounded rate is stored in
            // the item data, and that is the one used when the entry is picked.
            auto* item = new QListWidgetItem(
                QStringLiteral("%1   %2   %3%").arg(e.code, e.description).arg(qRound(e.gstRate)),
                list);
            item->setData(Qt::UserRole, e.code);
            item->setData(Qt::UserRole + 1, e.gstRate);
        }
    };
    fill();
    // The handler below writes to this through a reference. It lives in the coroutine's frame,
    // which stays alive while the dialog is awaited.
    std::optional<std::pair<QString, double>> picked;
    connect(search, &QLineEdit::textChanged, sheet, fill);
    connect(list, &QListWidget::itemActivated, sheet, [&picked, sheet](QListWidgetItem* item) {
        picked =
            std::pair{item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toDouble()};
        sheet->accept();
    });
    // Sends a single click down the same path as activation, so the choice is stored and the
    // dialog accepted in one place.
    connect(list, &QListWidget::itemClicked, sheet,
            [list](QListWidgetItem* item) { emit list->itemActivated(item); });
    search->setFocus();
    const int result = co_await awaitDialog(sheet.data());
    // The dialog belongs to the window and may have been destroyed with it, hence the guarded
    // pointer.
    if (sheet)
        sheet->deleteLater();
    if (!self || result != QDialog::Accepted || !picked)
        co_return;
    // The code goes into its text box, whereas the rate goes into m_draft, because a combo box
    // choice is kept there and redrawn by refreshGst.
    m_hsn->setText(picked->first);
    if (const auto rate = Money::tryFromDouble(picked->second)) {
        m_draft.gstRate = *rate;
        refreshGst();
    }
}

QCoro::Task<> AddProductScreen::createCategory() {
    QPointer<AddProductScreen> self(this);
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("newCategoryDialog"));
    dialog->setWindowTitle(QStringLiteral("New Category"));
    dialog->setMinimumWidth(340);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(QStringLiteral("New Category"), dialog);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("categoryNameField"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Category Name *"), name, dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    auto* add = new QPushButton(QStringLiteral("Add"), dialog);
    add->setObjectName(QStringLiteral("addButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(add, &QPushButton::clicked, dialog, &QDialog::accept);
    // The keyboard gets the same way to confirm as the Add button: both call accept, and the name
    // is checked afterwards.
    FormKeys::chain({name}, [d = dialog.data()] { d->accept(); });
    name->setFocus();
    const int result = co_await awaitDialog(dialog.data());
    QString text;
    // The name box is a child of the dialog, so its text can be read only while the dialog exists.
    if (dialog) {
        text = name->text().trimmed();
        dialog->deleteLater();
    }
    // A name of nothing but spaces is empty after trimming and is treated like a cancel.
    if (!self || result != QDialog::Accepted || text.isEmpty())
        co_return;
    try {
        ProductsProvider* store = products();
        // Thrown so that a missing store is reported by the same handler as a failed save.
        if (!store)
            throw AppError(QStringLiteral("Products are not available."));
        co_await store->saveCategory(text);
        if (!self)
            co_return;
        // The new category is found again by its name in the store's list. The first match wins,
        // and with no match the product ends up without a category.
        m_draft.categoryId.reset();
        for (const Category& c : store->categories()) {
            if (c.name == text) {
                m_draft.categoryId = QString::number(c.id);
                break;
            }
        }
        refreshCategories();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

// Validates, asks about a low price, then saves and closes the page or starts the next item.
// Checks come before m_saving is set, so returning early from them leaves nothing to undo.
QCoro::Task<> AddProductScreen::save(bool andNew) {
    // A repeated trigger while a save is running is ignored, so one product is not sent twice.
    if (m_saving)
        co_return;
    QPointer<AddProductScreen> self(this);
    // An edit does not go on to a new item, even when andNew is passed.
    const bool next = andNew && !m_draft.editing;
    ProductDraft d = draft();
    const QMap<ProductField, QString> errors = product_form::validate(d);
    // Called with an empty map too, which clears messages left from an earlier attempt.
    showErrors(errors);
    if (!errors.isEmpty()) {
        // The keyboard goes to the first field in error, in page order.
        using F = ProductField;
        const std::pair<F, QWidget*> order[] = {{F::Name, m_name},
                                                {F::AltUnit, m_altUnit},
                                                {F::Conversion, m_conversion},
                                                {F::SalePrice, m_salePrice},
                                                {F::PurchasePrice, m_purchasePrice},
                                                {F::Mrp, m_mrp},
                                                {F::Stock, m_stock},
                                                {F::LowStockAlert, m_lowStock},
                                                {F::WholesalePrice, m_wholesalePrice},
                                                {F::WholesaleMinQty, m_wholesaleMinQty}};
        for (const auto& [f, w] : order) {
            // Skips a field the user cannot reach. An MRP error with stock tracking off, for
            // example, has its box in the hidden section, so focus goes to the next listed field
            // in error.
            if (errors.contains(f) && w && w->isVisibleTo(this) && w->isEnabled()) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        co_return;
    }
    if (product_form::asksLowSalePrice(d)) {
        const bool yes = co_await askToConfirm(
            this, QStringLiteral("Low Sale Price"),
            QStringLiteral("Sale price is lower than purchase price. This will result in a loss. "
                           "Continue anyway?"),
            QStringLiteral("Cancel"), QStringLiteral("Continue"));
        if (!self || !yes)
            co_return;
        // The form is read again after the wait, so the save uses what it holds now and not the
        // copy taken before the question.
        d = draft();
    }
    m_saving = true;
    refreshButtons();
    try {
        // Built inside the try block, so an exception raised while preparing the body is reported
        // like a failed request.
        const ProductBody body = product_form::body(d);
        ProductsProvider* store = products();
        if (!store)
            throw AppError(QStringLiteral("Products are not available."));
        if (m_draft.editing)
            co_await store->update(m_productId, body);
        else
            co_await store->save(body);
        if (!self)
            co_return;
        if (next) {
            // Cleared by hand, because this path returns before the reset at the end of the
            // method.
            m_saving = false;
            // Taken from d, the values just saved, and not from the boxes, which could have
            // changed during the request.
            const CarryOver carry = d.carryOver();
            completeSaveAndNew(this, QStringLiteral("Item ") + d.name.trimmed(), carry);
            co_return;
        }
        // m_saving stays set on this path, so the page cannot start another save while it is being
        // closed.
        if (Navigator* nav = Navigator::of(this))
            nav->remove(this, true);
        co_return;
    } catch (...) {
        // Without the screen there is nowhere to show the error and no state to reset.
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    // Reached after a failure: the typed text is still in the boxes, and the buttons and shortcuts
    // come back so the user can try again.
    m_saving = false;
    refreshButtons();
}
