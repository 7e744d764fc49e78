/*
 * Builds the form that pairs one customer with one item at an agreed rate, and wraps it in a
 * coroutine that hands the choice back to the caller. While the user types, each type-ahead field
 * calls back for names; the callback keeps the matching records in an options list, and a pick
 * arrives as an index into that same list. Saving depends on the picked records and the rate text
 * together. The dialog works on its own copies of both lists, so the caller does the storing.
 */
#include "features/parties/party_rate_dialog.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/ui_helpers.h"

#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/type_ahead_field.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Matches the typed text anywhere in the name, ignoring case, and stops at `max` hits in list
// order. An empty text is contained in every name, so with 100 records and a max of 30 it yields
// the first 30.
template <typename T>
QList<T> containing(const QList<T>& all, const QString& typed, int max) {
    const QString needle = typed.toLower();
    QList<T> out;
    for (const T& one : all) {
        if (out.size() >= max)
            break;
        if (one.name.toLower().contains(needle))
            out << one;
    }
    return out;
}

// Returns a copy of the first record with this id. None comes back when an existing rate names a
// customer or item that is not in the list; its field then starts empty and canSave() stays false
// until one is picked.
template <typename T>
std::optional<T> byId(const QList<T>& all, int id) {
    for (const T& one : all)
        if (one.id == id)
            return one;
    return std::nullopt;
}

}  // namespace

PartyRateDialog::PartyRateDialog(QList<Customer> customers, QList<Product> products,
                                 std::optional<PartyRate> row, QWidget* parent)
    : QDialog(parent), m_customers(std::move(customers)), m_products(std::move(products)) {
    setObjectName(QStringLiteral("partyRateDialog"));
    const QString title =
        row ? QStringLiteral("Edit party rate") : QStringLiteral("Add party rate");
    setFixedWidth(420);
    if (row) {
        m_customer = byId(m_customers, row->customerId);
        m_product = byId(m_products, row->productId);
    }

    QVBoxLayout* column = ui::dialogColumn(this, title, 10);

    const QColor muted = AppTheme::tone(AppTheme::Tone::Muted);
    // The names must keep the order of m_customerOptions, because pickCustomer() receives only an
    // index into it. The item field below follows the same rule with m_productOptions.
    m_customerField = new TypeAheadField(
        [this](const QString& typed) {
            m_customerOptions = containing(m_customers, typed, kMaxOptions);
            QStringList names;
            for (const Customer& c : m_customerOptions) names << c.name;
            return names;
        },
        this);
    m_customerField->setObjectName(QStringLiteral("customerField"));
    m_customerField->addAction(glyphs::icon(Glyph::Person, muted, 16), QLineEdit::LeadingPosition);
    if (m_customer)
        m_customerField->setText(m_customer->name);
    connect(m_customerField, &TypeAheadField::picked, this, &PartyRateDialog::pickCustomer);
    column->addLayout(FormLabels::labelled(QStringLiteral("Customer"), m_customerField, this));

    m_itemField = new TypeAheadField(
        [this](const QString& typed) {
            m_productOptions = containing(m_products, typed, kMaxOptions);
            QStringList names;
            for (const Product& p : m_productOptions) names << p.name;
            return names;
        },
        this);
    m_itemField->setObjectName(QStringLiteral("itemField"));
    m_itemField->addAction(glyphs::icon(Glyph::Box, muted, 16), QLineEdit::LeadingPosition);
    if (m_product)
        m_itemField->setText(m_product->name);
    connect(m_itemField, &TypeAheadField::picked, this, &PartyRateDialog::pickProduct);
    column->addLayout(FormLabels::labelled(QStringLiteral("Item"), m_itemField, this));

    m_rateLabel = FormLabels::fieldLabel(QString(), this);
    m_rateLabel->setObjectName(QStringLiteral("rateLabel"));
    column->addWidget(m_rateLabel);
    m_rateField = new QLineEdit(this);
    m_rateField->setObjectName(QStringLiteral("rateField"));
    // The C locale fixes the point as decimal separator whatever the system's locale is, and
    // standard notation keeps out exponents such as 1e5. The validator limits typing only;
    // trySave() checks the rate by itself.
    auto* validator = new QDoubleValidator(0, 1e12, 6, m_rateField);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    m_rateField->setValidator(validator);
    if (row)
        m_rateField->setText(PartyRateDisplay::decimalText(row->rate));
    column->addWidget(m_rateField);
    m_salePrice = new QLabel(this);
    m_salePrice->setObjectName(QStringLiteral("salePriceLine"));
    m_salePrice->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(m_salePrice, AppTheme::TextStyle::BodySmall);
    AppTheme::setTextTone(m_salePrice, AppTheme::Tone::Muted);
    column->addWidget(m_salePrice);

    m_save = ui::cancelAndConfirm(this, column, QStringLiteral("Save"),
                                  QStringLiteral("saveButton"), &m_cancel);
    // With no default or auto-default button, QDialog does not turn Enter into a button click,
    // which leaves the key to the handlers installed below.
    m_save->setDefault(false);
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &PartyRateDialog::trySave);
    FormKeys::chain({m_customerField, m_itemField, m_rateField},
                    [this] { DialogKeys::save(this); });
    refreshItemTexts();
    DialogKeys::install(this, m_save);
}

Money PartyRateDialog::rate() const {
    return PartyRateDisplay::typedRate(m_rateField->text());
}

// Rate text that does not read counts as 0, so it fails the same test as a typed 0.
bool PartyRateDialog::canSave() const {
    return m_customer && m_product && rate().isPositive();
}

void PartyRateDialog::trySave() {
    if (canSave())
        accept();
}

void PartyRateDialog::pickCustomer(int index) {
    if (index >= 0 && index < m_customerOptions.size())
        m_customer = m_customerOptions.at(index);
}

// The sale price is only a starting value for an empty rate field. After an item priced 120 has
// filled it, picking another priced 80 keeps the 120 and changes just the unit and the sale price
// line.
void PartyRateDialog::pickProduct(int index) {
    if (index < 0 || index >= m_productOptions.size())
        return;
    m_product = m_productOptions.at(index);
    if (m_rateField->text().isEmpty())
        m_rateField->setText(PartyRateDisplay::decimalText(m_product->salePrice));
    refreshItemTexts();
}

// Runs at the end of the constructor and after each item pick, so both texts follow m_product.
// Without an item the label gets no unit and the sale price line is hidden.
void PartyRateDialog::refreshItemTexts() {
    m_rateLabel->setText(PartyRateDisplay::rateLabel(
        m_product ? std::optional<QString>(m_product->unit) : std::nullopt));
    m_salePrice->setVisible(m_product.has_value());
    if (m_product)
        m_salePrice->setText(QStringLiteral("Sale price ") +
                             CurrencyUtils::format(m_product->salePrice.toDouble()));
}

QCoro::Task<std::optional<PartyRateChoice>> showPartyRateDialog(QWidget* context,
                                                                QList<Customer> customers,
                                                                QList<Product> products,
                                                                std::optional<PartyRate> row) {
    // The dialog is a child of `context` and can be destroyed with it during the wait. The
    // QPointer then turns null and the answer is none.
    QPointer<PartyRateDialog> dialog =
        new PartyRateDialog(std::move(customers), std::move(products), std::move(row), context);
    const int result = co_await awaitDialog(dialog);
    std::optional<PartyRateChoice> choice;
    if (dialog && result == QDialog::Accepted && dialog->customer() && dialog->product())
        choice = PartyRateChoice{dialog->customer()->id, dialog->product()->id, dialog->rate()};
    // Comes after the choice is copied out, since customer() and product() refer into the dialog.
    // Deleting a null pointer does nothing, so an already destroyed dialog needs no extra case.
    delete dialog.data();
    co_return choice;
}
