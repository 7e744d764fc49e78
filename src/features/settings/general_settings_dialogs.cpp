/*
 * Builds the dialogs for the general settings and for the branches. GeneralSettingsDialog lays out
 * the inputs its kind needs and reads them back by position in values(); it saves nothing itself
 * but emits saveRequested and leaves the rest to its opener. AddBranchDialog does its own saving
 * through SettingsRepository and closes only on success. BranchesDialog loads its list through a
 * ListCore, opens the add dialog and reloads afterwards. Code that goes on after a wait first
 * checks through a QPointer that its dialog still exists.
 */
#include "features/settings/general_settings_dialogs.h"

#include "core/repositories/settings_repository.h"
#include "core/utils/error_utils.h"
#include "features/settings/settings_ui.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_core.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <QVBoxLayout>

namespace {

// There is no default case, so a compiler can warn when a new kind has no title. The empty result
// is left for values outside the enum.
QString titleOf(GeneralSettingsDialog::Kind kind) {
    using K = GeneralSettingsDialog::Kind;
    switch (kind) {
        case K::TaxRates:
            return QStringLiteral("Tax Rates");
        case K::FinancialYear:
            return QStringLiteral("Financial Year");
        case K::Currency:
            return QStringLiteral("Currency Settings");
        case K::PaymentModes:
            return QStringLiteral("Payment Modes");
        case K::Notifications:
            return QStringLiteral("Notification Settings");
    }
    return {};
}

}  // namespace

// The order of the addField and addSwitch calls is a contract with values(), which knows the
// inputs only by index. For Currency, 0 is the code, 1 the symbol and 2 the locale; moving a field
// here without moving its index there would save it under the wrong key.
GeneralSettingsDialog::GeneralSettingsDialog(Kind kind, const GeneralSettings& loaded,
                                             const QList<double>& gstRates,
                                             const QString& fallbackCode,
                                             const QString& fallbackSymbol,
                                             const QString& fallbackLocale, QWidget* parent)
    : QDialog(parent), m_kind(kind) {
    setObjectName(QStringLiteral("generalSettingsDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(this, titleOf(kind));
    switch (kind) {
        case Kind::TaxRates:
            addField(column, QStringLiteral("GST Rates"), "gstRatesField",
                     settings_hub::taxRatesFieldText(loaded.taxRates, gstRates));
            column->addWidget(settings_ui::mutedLine(
                QStringLiteral("Enter comma-separated GST slabs, e.g. 0, 5, 12, 18, 28"), this,
                12));
            break;
        case Kind::FinancialYear:
            addField(column, QStringLiteral("FY Start"), "fyStartField",
                     settings_hub::financialYearStart(loaded));
            addField(column, QStringLiteral("FY End"), "fyEndField",
                     settings_hub::financialYearEnd(loaded));
            break;
        case Kind::Currency:
            // The fallback steps in only when no value was loaded. A value that was loaded as
            // empty text stays empty.
            addField(column, QStringLiteral("Currency Code"), "currencyCodeField",
                     loaded.currencyCode.value_or(fallbackCode));
            addField(column, QStringLiteral("Currency Symbol"), "currencySymbolField",
                     loaded.currencySymbol.value_or(fallbackSymbol));
            addField(column, QStringLiteral("Locale"), "currencyLocaleField",
                     loaded.currencyLocale.value_or(fallbackLocale));
            break;
        case Kind::PaymentModes: {
            column->addWidget(settings_ui::mutedLine(
                QStringLiteral("UPI is already available as an invoice payment option. Add your "
                               "business UPI ID here to complete the setup."),
                this));
            QLineEdit* upi = addField(column, QStringLiteral("UPI ID"), "upiField", loaded.upiId);
            upi->setPlaceholderText(QStringLiteral("yourbusiness@upi"));
            upi->addAction(glyphs::icon(Glyph::Barcode, AppTheme::tone(AppTheme::Tone::Muted), 18),
                           QLineEdit::LeadingPosition);
            break;
        }
        case Kind::Notifications:
            addSwitch(column, QStringLiteral("Low Stock Alert"), "lowStockSwitch",
                      loaded.lowStockAlert);
            addSwitch(column, QStringLiteral("Payment Due Alert"), "paymentDueSwitch",
                      loaded.paymentDueAlert);
            break;
    }

    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = settings_ui::button(actions, this, QStringLiteral("Save"), "saveButton", true);
    // The dialog stays open after this signal; the opener reads values() and decides when to
    // close. With the button off through setSaving(), no further request goes out.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_save->isEnabled())
            emit saveRequested();
    });
    column->addLayout(actions);

    DialogKeys::install(this, m_save);
}

// Appends to m_fields, so the call order fixes the field's index. The field is returned for extra
// setup, as the UPI field needs for its placeholder and icon.
QLineEdit* GeneralSettingsDialog::addField(QVBoxLayout* column, const QString& label,
                                           const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QLatin1String(name));
    column->addLayout(FormLabels::labelled(label, edit, this));
    m_fields << edit;
    return edit;
}

// Appends to m_switches, whose order values() relies on. The text is a separate label, so the
// switch gets it as its accessible name as well.
void GeneralSettingsDialog::addSwitch(QVBoxLayout* column, const QString& label, const char* name,
                                      bool on) {
    auto* toggle = new ToggleSwitch(this);
    toggle->setObjectName(QLatin1String(name));
    toggle->setChecked(on);
    toggle->setAccessibleName(label);
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(label, this);
    text->setTextFormat(Qt::PlainText);
    text->setBuddy(toggle);
    row->addWidget(text, 1);
    row->addWidget(toggle);
    column->addLayout(row);
    m_switches << toggle;
}

// Fills only the members that belong to this kind and leaves the others as a new
// GeneralSettingsChange has them, so the opener can tell which settings were edited here.
GeneralSettingsChange GeneralSettingsDialog::values() const {
    // Spaces around the typed text are dropped, so " INR " is saved as "INR". An index is valid
    // only for a kind whose constructor branch added that many fields.
    const auto text = [this](int i) {
        return m_fields.at(i)->text().trimmed();
    };
    GeneralSettingsChange change;
    switch (m_kind) {
        case Kind::TaxRates:
            // The rates go to the parser as typed, without the trimming the other fields get.
            change.taxRates = settings_hub::parseTaxRates(m_fields.at(0)->text());
            break;
        case Kind::FinancialYear:
            change.financialYearStart = text(0);
            change.financialYearEnd = text(1);
            break;
        case Kind::Currency:
            change.currencyCode = text(0);
            change.currencySymbol = text(1);
            change.currencyLocale = text(2);
            break;
        case Kind::PaymentModes:
            change.upiId = text(0);
            break;
        case Kind::Notifications:
            change.lowStockAlert = m_switches.at(0)->isChecked();
            change.paymentDueAlert = m_switches.at(1)->isChecked();
            break;
    }
    return change;
}

// For the opener to show once its save has worked; the dialog itself doesn't use it.
QString GeneralSettingsDialog::successText() const {
    switch (m_kind) {
        case Kind::TaxRates:
            return QStringLiteral("Tax rates saved");
        case Kind::FinancialYear:
            return QStringLiteral("Financial year saved");
        case Kind::Currency:
            return QStringLiteral("Currency settings saved");
        case Kind::PaymentModes:
            return QStringLiteral("UPI settings saved");
        case Kind::Notifications:
            return QStringLiteral("Notification settings saved");
    }
    return {};
}

// The opener has to call this with false after a failed save, or the user can't try again.
void GeneralSettingsDialog::setSaving(bool saving) {
    m_save->setEnabled(!saving);
}

AddBranchDialog::AddBranchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("addBranchDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(this, QStringLiteral("Add Branch"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("branchNameField"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Branch Name"), m_name, this));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("branchAddressField"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Address"), m_address, this));
    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = settings_ui::button(actions, this, QStringLiteral("Save"), "saveButton", true);
    // The task is not kept: save() runs on by itself and reports its end through saveFinished.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addLayout(actions);
    DialogKeys::install(this, m_save);
}

// Saves once at a time. An error is turned into text inside the catch block and dealt with after
// it, where an empty text means success. Success closes the dialog; failure leaves it open with
// its fields untouched and Save enabled again.
QCoro::Task<> AddBranchDialog::save() {
    // save() is public, so disabling the button alone would not stop a second call during a
    // running one.
    if (m_saving)
        co_return;
    QPointer<AddBranchDialog> self(this);
    // Read before the wait and watched on its own, since the failure message is shown over the
    // parent and not over this dialog.
    QPointer<QWidget> owner = parentWidget();
    m_saving = true;
    m_save->setEnabled(false);
    QString failure;
    try {
        // Copies held by the coroutine, so typing during the request doesn't change what is being
        // sent.
        const auto name = m_name->text();
        const auto address = m_address->text();
        co_await SettingsRepository::instance().saveBranch(name, address);
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    // Everything below touches members, so a dialog destroyed during the request ends here,
    // without a signal.
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
    // Sent for success and failure alike, before the dialog closes or the message appears.
    emit saveFinished();
    if (failure.isEmpty()) {
        accept();
    } else if (owner) {
        MessageBar::show(owner, failure, QColor::fromRgba(MessageBar::kRed));
    }
}

BranchesDialog::BranchesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("branchesDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(this, QStringLiteral("Branches"), 540);
    m_core = new ListCore(this);
    m_core->setMinimumHeight(160);

    m_listPage = new QWidget;
    auto* page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    auto* scroll = new QScrollArea(m_listPage);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(380);
    page->addWidget(scroll);
    m_add = new QPushButton(QStringLiteral("Add Branch"), m_listPage);
    m_add->setObjectName(QStringLiteral("addBranchButton"));
    m_add->setIcon(glyphs::icon(Glyph::Plus, AppTheme::tone(AppTheme::Tone::Brand), 18));
    m_add->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then open
    // the add dialog.
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { addBranch(); });
    page->addWidget(m_add, 0, Qt::AlignLeft);
    m_core->setContent(m_listPage);
    // The members change only in the returned closure, so m_branches and the rows built from it
    // are replaced together.
    m_core->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        QList<Branch> branches = co_await SettingsRepository::instance().listBranches();
        co_return [this, branches = std::move(branches)] {
            m_branches = branches;
            showList();
        };
    });
    // Tells only that the core is no longer loading, not whether the branches arrived.
    connect(m_core, &ListCore::stateChanged, this, [this] {
        if (!m_core->isLoading())
            emit loadFinished();
    });
    column->addWidget(m_core);

    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* close = settings_ui::button(actions, this, QStringLiteral("Close"), "closeButton");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    column->addLayout(actions);
    // Comes last because the loader and the stateChanged connection must be in place before
    // loading starts. The task is dropped here and runs on by itself.
    load();
}

bool BranchesDialog::isLoading() const {
    return m_core->isLoading();
}

// Hands on the core's own task, so a caller can await the reload or let it run.
QCoro::Task<> BranchesDialog::load() {
    return m_core->reload();
}

// Rebuilds all rows from m_branches, so it can be called after every load.
void BranchesDialog::showList() {
    // takeAt() gives up the layout item without deleting it or its widget, so both are deleted
    // here. The closing stretch has no widget, and deleting null does nothing. After two branches
    // were shown, the loop removes three items: two rows and the stretch.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_branches.isEmpty()) {
        QLabel* none = settings_ui::mutedLine(QStringLiteral("No branches yet"), m_listPage, 14);
        none->setObjectName(QStringLiteral("noBranches"));
        m_rows->addWidget(none);
    }
    for (const Branch& b : std::as_const(m_branches)) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("branchRow"));
        AppTheme::setSurfaceRole(row, AppTheme::SurfaceRole::Card);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        auto* icon = new QLabel(row);
        icon->setPixmap(
            glyphs::pixmap(Glyph::Storefront, AppTheme::tone(AppTheme::Tone::Brand), 20));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(b.name, row);
        // Branch names are free text; as plain text, a name containing markup is shown just as it
        // was typed.
        name->setTextFormat(Qt::PlainText);
        AppTheme::setFontSize(name, 14, QFont::DemiBold);
        texts->addWidget(name);
        texts->addWidget(settings_ui::mutedLine(b.address, row, 12));
        line->addLayout(texts, 1);
        m_rows->addWidget(row);
    }
    // Takes up the spare height so that a few rows stay at the top. It must be added last, after
    // the rows.
    m_rows->addStretch();
}

// The add dialog is a child of this one, so closing down this dialog during the wait may delete it
// too. The QPointer is then null and the delete below does nothing; otherwise it frees the dialog,
// which would else live as long as its parent.
QCoro::Task<> BranchesDialog::addBranch() {
    QPointer<BranchesDialog> self(this);
    QPointer<AddBranchDialog> dialog(new AddBranchDialog(this));
    co_await awaitDialog(dialog);
    delete dialog.data();
    // Reloads after Cancel as well, since the dialog's result is not looked at.
    if (self)
        co_await load();
}
