/*
 * Edits the name and symbol of a unit and writes them to the server while the dialog stays open.
 * The constructor builds the form, save() checks the name, sends it and either closes the dialog
 * or shows why it failed, and refresh() derives the buttons and the spinner from m_saving.
 * showUnitDialog() wraps this for callers: it opens the dialog, waits for it to finish and returns
 * the saved name.
 */
#include "features/inventory/unit_dialog.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/ui_helpers.h"

#include "core/repositories/inventory_repository.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Whether a unit was passed in decides the title, the starting texts, the label of the main button
// and the request that save() sends.
UnitDialog::UnitDialog(std::optional<UnitRow> unit, QWidget* parent)
    : QDialog(parent), m_unit(std::move(unit)) {
    setObjectName(QStringLiteral("unitDialog"));
    const QString title = isEdit() ? QStringLiteral("Edit Unit") : QStringLiteral("Add Unit");
    setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(this, title, 10);

    m_name = new QLineEdit(m_unit ? m_unit->name : QString(), this);
    m_name->setObjectName(QStringLiteral("unitNameField"));
    m_name->setPlaceholderText(QStringLiteral("e.g., Box, Dozen, Carton"));
    // The limit is repeated in the counter text below, so the two have to change together.
    m_name->setMaxLength(20);
    m_nameError = FormLabels::helpLabel(this, QStringLiteral("unitNameError"));
    auto* counter = new QLabel(this);
    counter->setObjectName(QStringLiteral("unitNameCounter"));
    AppTheme::setTextStyle(counter, AppTheme::TextStyle::BodySmall);
    counter->setAlignment(Qt::AlignRight);
    auto count = [this, counter] {
        counter->setText(QStringLiteral("%1/20").arg(m_name->text().size()));
    };
    // The counter is filled once by hand because the signal is connected only afterwards and
    // reports later edits. Opening the dialog for "Box" shows 3/20 at once.
    count();
    connect(m_name, &QLineEdit::textChanged, this, count);
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Unit Name *"), m_name, this, m_nameError));
    column->addWidget(counter);

    m_symbol = new QLineEdit(m_unit ? m_unit->symbol : QString(), this);
    m_symbol->setObjectName(QStringLiteral("unitSymbolField"));
    m_symbol->setPlaceholderText(QStringLiteral("e.g., Box, Doz, Ctn"));
    m_symbol->setMaxLength(20);
    column->addLayout(FormLabels::labelled(QStringLiteral("Symbol (optional)"), m_symbol, this));

    // The note about renaming appears only for a unit that at least one product uses; a new or
    // unused unit gets none.
    if (m_unit && m_unit->productCount > 0) {
        auto* note = new QLabel(m_unit->renameNote(), this);
        note->setObjectName(QStringLiteral("renameNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        AppTheme::setTextStyle(note, AppTheme::TextStyle::BodySmall);
        AppTheme::setTextTone(note, AppTheme::Tone::Muted);
        column->addWidget(note);
    }
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("unitMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    AppTheme::setTextTone(m_message, AppTheme::Tone::Danger);
    m_message->hide();
    column->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(m_cancel, AppTheme::ButtonVariant::Text);
    m_save = new QPushButton(isEdit() ? QStringLiteral("Save") : QStringLiteral("Add"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinimumWidth(90);
    // The button gets a layout of its own so that the spinner sits in its middle, where the label
    // is blanked during a save.
    auto* ringRow = new QHBoxLayout(m_save);
    ringRow->setContentsMargins(0, 0, 0, 0);
    m_ring = new SpinnerRing(16, 2.0, AppTheme::named(AppTheme::Named::OnBrand), m_save);
    ringRow->addStretch();
    ringRow->addWidget(m_ring);
    ringRow->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Enter in either field saves, as the main button does.
    FormKeys::chain({m_name}, [this] { DialogKeys::save(this); });
    FormKeys::chain({m_symbol}, [this] { DialogKeys::save(this); });
    // With m_saving still false, this hides the spinner and enables the buttons before the dialog
    // is first shown.
    refresh();
    DialogKeys::install(this, m_save);
}

// Sets the buttons and the spinner from m_saving alone, so it has to be called after each change
// of that flag that should be visible.
void UnitDialog::refresh() {
    m_save->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_ring->setVisible(m_saving);
    m_save->setText(m_saving   ? QString()
                    : isEdit() ? QStringLiteral("Save")
                               : QStringLiteral("Add"));
}

// Sends the form once and closes the dialog only if the server accepts it. A second call during a
// running save returns at once, which matters because Enter can reach this as well as the button.
QCoro::Task<> UnitDialog::save() {
    if (m_saving)
        co_return;
    QPointer<UnitDialog> self(this);
    const QString name = m_name->text().trimmed();
    // The name is trimmed first, so one made of blanks counts as missing and no request is sent.
    if (name.isEmpty()) {
        m_nameError->setText(QStringLiteral("Required"));
        m_nameError->show();
        co_return;
    }
    m_nameError->hide();
    m_saving = true;
    m_message->hide();
    refresh();
    const QString symbol = m_symbol->text().trimmed();
    try {
        InventoryRepository& repo = InventoryRepository::instance();
        InventoryRepository::UnitWrite result;
        // An existing unit is addressed by its id, so the name can change freely; without a unit a
        // new one is added.
        if (m_unit)
            result = co_await repo.renameUnit(m_unit->id, name, symbol);
        else
            result = co_await repo.addUnit(name, symbol);
        // The dialog can be destroyed while the request runs, and its members must not be touched
        // after that.
        if (!self)
            co_return;
        if (result.accepted) {
            // The name is stored before accept(), because whoever waits for the dialog reads it
            // once the dialog has finished. m_saving stays true, so a late Enter can't send the
            // form again.
            m_savedName = name;
            accept();
            co_return;
        }
        m_message->setText(result.message.isEmpty() ? QStringLiteral("Could not save unit.")
                                                    : result.message);
    } catch (...) {
        if (!self)
            co_return;
        m_message->setText(friendlyError(std::current_exception()));
    }
    // Refusals and exceptions both end up here. Clearing m_saving lets the user try again with the
    // texts still in the fields.
    m_message->show();
    m_saving = false;
    refresh();
}

// Returns the saved name, or nothing when the dialog was cancelled or destroyed before it
// finished. Without a context the dialog opens with no parent window.
QCoro::Task<std::optional<QString>> showUnitDialog(QWidget* context, std::optional<UnitRow> unit) {
    QPointer<UnitDialog> dialog =
        new UnitDialog(std::move(unit), context ? context->window() : nullptr);
    const int result = co_await awaitDialog(dialog.data());
    // The parent window may have gone during the wait and taken the dialog with it, so the pointer
    // is tested before the name is read.
    if (!dialog)
        co_return std::nullopt;
    const QString name = dialog->savedName();
    dialog->deleteLater();
    if (result != QDialog::Accepted || name.isEmpty())
        co_return std::nullopt;
    co_return name;
}
