/*
 * Two forms for storage places: one takes a godown's name and address, the other describes a move
 * of stock between two godowns. Neither stores anything: their confirm buttons close the form as
 * accepted, and the transfer form's answers are read through fromId(), toId(), quantity() and
 * notes(). A missing or unreadable answer comes back as an empty optional or 0, and it is up to
 * the caller to test for that.
 */
#include "features/business/godown_dialogs.h"
#include "ui_base/widgets/dialog_keys.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// The constructors look the confirm button up again by `confirmName`, so the two strings have to
// match. The row has no parent until the caller adds it to a layout.
QHBoxLayout* dialogActions(QDialog* dialog, const QString& confirm, const char* confirmName) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* ok = new QPushButton(confirm, dialog);
    ok->setObjectName(QLatin1String(confirmName));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

}  // namespace

GodownDialog::GodownDialog(const std::optional<Godown>& godown, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("godownDialog"));
    const QString title = godown ? QStringLiteral("Edit Godown") : QStringLiteral("Add Godown");
    setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(this, title, 10);
    m_name = new QLineEdit(godown ? godown->name : QString(), this);
    m_name->setObjectName(QStringLiteral("godownNameField"));
    m_name->setPlaceholderText(QStringLiteral("e.g. Shop Floor, Warehouse 2"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Name *"), m_name, this));
    m_address = new QLineEdit(godown ? godown->address : QString(), this);
    m_address->setObjectName(QStringLiteral("godownAddressField"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Address / location"), m_address, this));
    column->addLayout(dialogActions(this, QStringLiteral("Save"), "saveButton"));
    FormKeys::chain({m_name, m_address}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, findChild<QPushButton*>(QStringLiteral("saveButton")));
}

TransferDialog::TransferDialog(const QList<Product>& items, const QList<Godown>& godowns,
                               QWidget* parent)
    : QDialog(parent), m_items(items) {
    setObjectName(QStringLiteral("transferDialog"));
    setFixedWidth(420);
    QVBoxLayout* column = ui::dialogColumn(this, QStringLiteral("Transfer Stock"), 10);

    m_itemField = new QLineEdit(this);
    m_itemField->setObjectName(QStringLiteral("transferItemField"));
    auto* model = new QStringListModel(this);
    auto* completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    // The completer shows its whole model, because suggestions() has already filtered and capped
    // it; refill() keeps the model in step with the text.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_itemField->setCompleter(completer);
    const auto refill = [this, model] {
        QStringList names;
        for (const Product& p : suggestions(m_items, m_itemField->text())) names << p.name;
        model->setStringList(names);
    };
    refill();
    // textEdited reports typing only, not setText(), so chooseItem() does not set off another
    // refill.
    connect(m_itemField, &QLineEdit::textEdited, this, refill);
    // The popup hands over a name, not a product, so the product is looked up again; the first
    // exact match is taken.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& name) {
                for (const Product& p : m_items)
                    if (p.name == name) {
                        chooseItem(p);
                        return;
                    }
            });
    column->addLayout(FormLabels::labelled(QStringLiteral("Item *"), m_itemField, this));

    auto* places = new QHBoxLayout;
    m_from = new QComboBox(this);
    m_from->setObjectName(QStringLiteral("fromGodownBox"));
    m_to = new QComboBox(this);
    m_to->setObjectName(QStringLiteral("toGodownBox"));
    for (QComboBox* box : {m_from, m_to}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        // Both boxes list the godowns in the given order, which the loop below relies on. A godown
        // without an id gets an invalid value and later reads as no choice.
        for (const Godown& g : godowns)
            box->addItem(g.name, g.intId() ? QVariant(*g.intId()) : QVariant());
        // The first addItem() selects index 0 by itself; this undoes it, so "To" opens empty and
        // has to be chosen.
        box->setCurrentIndex(-1);
    }
    // "From" starts at the first godown marked as main. With three godowns and the second one
    // main, that is index 1; with none main it stays empty.
    for (int i = 0; i < godowns.size(); ++i)
        if (godowns[i].isMain) {
            m_from->setCurrentIndex(i);
            break;
        }
    places->addLayout(FormLabels::labelled(QStringLiteral("From"), m_from, this), 1);
    auto* arrow = new QLabel(QStringLiteral("→"), this);
    places->addWidget(arrow, 0, Qt::AlignBottom);
    places->addLayout(FormLabels::labelled(QStringLiteral("To"), m_to, this), 1);
    column->addLayout(places);

    auto* qtyHolder = new QWidget(this);
    auto* qtyRow = new QHBoxLayout(qtyHolder);
    qtyRow->setContentsMargins(0, 0, 0, 0);
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("transferQuantityField"));
    acceptDecimalOnly(m_quantity);
    m_unit = new QLabel(this);
    m_unit->setObjectName(QStringLiteral("transferUnitLabel"));
    m_unit->setTextFormat(Qt::PlainText);
    qtyRow->addWidget(m_quantity, 1);
    qtyRow->addWidget(m_unit);
    column->addLayout(FormLabels::labelled(QStringLiteral("Quantity *"), qtyHolder, this));
    m_notes = new QLineEdit(this);
    m_notes->setObjectName(QStringLiteral("transferNotesField"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Notes"), m_notes, this));
    column->addLayout(dialogActions(this, QStringLiteral("Transfer"), "transferButton"));
    FormKeys::chain({m_itemField, m_from, m_to, m_quantity, m_notes},
                    [this] { DialogKeys::save(this); });
    DialogKeys::install(this, findChild<QPushButton*>(QStringLiteral("transferButton")));
}

// Keeps the order of `items` and stops at kMaxSuggestions, so later matches do not appear until
// more is typed. "ri" finds both "Rice" and "Dried peas"; empty text gives the first items of the
// list.
QList<Product> TransferDialog::suggestions(const QList<Product>& items, const QString& typed) {
    QList<Product> out;
    for (const Product& p : items) {
        if (out.size() == kMaxSuggestions)
            break;
        if (typed.isEmpty() || p.name.contains(typed, Qt::CaseInsensitive))
            out << p;
    }
    return out;
}

// Sets the three together, since the unit shown must be that of the item held.
void TransferDialog::chooseItem(const Product& product) {
    m_item = product;
    m_itemField->setText(product.name);
    m_unit->setText(product.unit);
}

// The value is invalid both when nothing is selected and when the godown has no id, and an empty
// optional covers both; a plain 0 could be taken for an id.
std::optional<int> TransferDialog::fromId() const {
    const QVariant v = m_from->currentData();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

std::optional<int> TransferDialog::toId() const {
    const QVariant v = m_to->currentData();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

double TransferDialog::quantity() const {
    bool ok = false;
    const double q = m_quantity->text().trimmed().toDouble(&ok);
    return ok ? q : 0;
}

QString TransferDialog::notes() const {
    return m_notes->text().trimmed();
}
