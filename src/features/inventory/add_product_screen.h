#pragma once

#include "core/models/item_field_def.h"
#include "core/models/product_form.h"

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class ProductsProvider;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SaveAndNewButton;
class SaveShortcuts;
class SpinnerRing;
class ToggleSwitch;

// Creates a product or service, or edits the one it is opened with (a
// Product or a map of its fields); after Save & New it opens again with the
// category, unit, GST rate and stock tracking carried over. Closes with true
// after a save. Writes through the product store, which also hands a new
// product to Tally.
class AddProductScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNewUnit = QStringLiteral("__new_unit__");

    explicit AddProductScreen(const QVariant& argument = {}, QWidget* parent = nullptr);

    bool isEditing() const { return m_draft.editing; }
    int productId() const { return m_productId; }
    bool isSaving() const { return m_saving; }
    // The form as it stands, read from its fields.
    ProductDraft draft() const;
    const QStringList& unitList() const { return m_units; }
    const QList<ItemFieldDef>& fieldDefs() const { return m_draft.fieldDefs; }
    // The message under a field; empty when none is shown.
    QString fieldError(ProductField field) const;

    QCoro::Task<> loadUnits();
    QCoro::Task<> loadFieldDefs();
    // Opens the unit dialog; a saved unit becomes the unit or the alternate unit.
    QCoro::Task<> createUnit(bool forAltUnit);
    QCoro::Task<> manageUnits();
    QCoro::Task<> showHsnLookup();
    QCoro::Task<> createCategory();
    QCoro::Task<> save(bool andNew = false);

    // As picking an entry of the unit drop-downs ("__new_unit__" included).
    void pickUnit(const QString& value);
    void pickAltUnit(const QString& value);
    void setAltUnitOn(bool on);
    void setTrackStock(bool on);

private:
    void buildForm();
    void readArgument(const QVariant& argument);
    void fillFields();
    void syncFromFields();
    void refreshGst();
    void refreshUnits();
    void refreshCategories();
    void refreshStockSection();
    void refreshAltUnit();
    void refreshButtons();
    void showErrors(const QMap<ProductField, QString>& errors);
    void addCustomFields();
    ProductsProvider* products() const;
    // What the user has entered, for telling whether the form changed.
    static QStringList typedState(const ProductDraft& d);

    ProductDraft m_draft;
    int m_productId = 0;  // the edited product
    QStringList m_units;
    int m_unitChoices = 0;  // raised by each "+ New unit…", so the drop-downs redraw
    bool m_saving = false;

    QVBoxLayout* m_column = nullptr;
    SaveShortcuts* m_shortcuts = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_hsn = nullptr;
    QComboBox* m_unit = nullptr;
    QWidget* m_altBox = nullptr;
    ToggleSwitch* m_altSwitch = nullptr;
    QWidget* m_altDetails = nullptr;
    QComboBox* m_altUnit = nullptr;
    QLabel* m_conversionLabel = nullptr;
    QLineEdit* m_conversion = nullptr;
    QLabel* m_conversionHint = nullptr;
    QLineEdit* m_barcode = nullptr;
    QLineEdit* m_salePrice = nullptr;
    QLineEdit* m_purchasePrice = nullptr;
    QComboBox* m_gst = nullptr;
    QComboBox* m_category = nullptr;
    ToggleSwitch* m_trackStock = nullptr;
    QLabel* m_trackStockSubtitle = nullptr;
    QWidget* m_stockSection = nullptr;
    ToggleSwitch* m_trackBatch = nullptr;
    ToggleSwitch* m_trackSerial = nullptr;
    QPushButton* m_manageSerials = nullptr;
    QLineEdit* m_mrp = nullptr;
    QLabel* m_stockLabel = nullptr;
    QLineEdit* m_stock = nullptr;
    QLabel* m_stockNote = nullptr;
    QLineEdit* m_lowStock = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_wholesalePrice = nullptr;
    QLineEdit* m_wholesaleMinQty = nullptr;
    QLabel* m_wholesaleUnit = nullptr;
    QWidget* m_customSection = nullptr;
    QVBoxLayout* m_customLayout = nullptr;
    QMap<QString, QLineEdit*> m_customFields;
    SaveAndNewButton* m_saveAndNew = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_saveRing = nullptr;
    QMap<ProductField, QLabel*> m_errors;
};
