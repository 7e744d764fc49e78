/*
 * Builds and runs the entry form shared by customers and vendors. The constructor turns the route
 * argument into start values, build() creates the widgets and fill() writes the values into them,
 * so the order is fixed. Typing updates the messages, while m_state holds the chosen state apart
 * from its combo box. save() validates, turns values() into a request body and hands the write to
 * finishEntrySave(), with setSaving() holding off a second save meanwhile.
 */
#include "features/parties/party_form_screen.h"

#include "core/models/carry_over.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/place_of_supply.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using FormLabels::helpLabel;
using FormLabels::labelled;
using FormLabels::lineField;

// An empty text hides the label and clears the error mark, so one call both shows and removes a
// message. A Success hint leaves the field unmarked.
void showHelp(QLabel* label, QWidget* field, const QString& text, AppTheme::Tone tone) {
    label->setText(text);
    AppTheme::setTextTone(label, tone);
    label->setVisible(!text.isEmpty());
    if (field)
        AppTheme::setInputError(field, !text.isEmpty() && tone == AppTheme::Tone::Danger);
}

}  // namespace

// Editing needs an argument whose exact type fits the kind; a Vendor given to a customer form is
// not taken as a record and leaves m_editId unset. m_editId has to be set before build(), which
// picks the title and the save buttons by isEditing().
PartyFormScreen::PartyFormScreen(PartyKind kind, PartyFormStore store, const QVariant& argument,
                                 QWidget* parent)
    : QWidget(parent), m_kind(kind), m_store(std::move(store)) {
    setObjectName(kind == PartyKind::Customer ? QStringLiteral("AddCustomerScreen")
                                              : QStringLiteral("AddVendorScreen"));
    party_form::Values start;
    start.balanceType = party_form::defaultBalanceType(kind);
    if (kind == PartyKind::Customer && argument.metaType() == QMetaType::fromType<Customer>()) {
        const Customer c = argument.value<Customer>();
        m_editId = c.id;
        start = party_form::fromCustomer(c);
    } else if (kind == PartyKind::Vendor && argument.metaType() == QMetaType::fromType<Vendor>()) {
        const Vendor v = argument.value<Vendor>();
        m_editId = v.id;
        start = party_form::fromVendor(v);
    } else if (const auto carry = CarryOver::from(argument)) {
        // An absent state stays nullopt and opens the box without a choice, while an absent city
        // becomes empty text.
        start.state = carry->get<QString>(QStringLiteral("state"));
        start.city = carry->get<QString>(QStringLiteral("city")).value_or(QString());
    }
    build();
    fill(start);
    // Leaving a form that differs from how it opened asks first.
    LeaveGuard::install(this, [this, opened = values()] { return values() != opened; });
}

QString PartyFormScreen::noun() const {
    return m_kind == PartyKind::Customer ? QStringLiteral("Customer") : QStringLiteral("Vendor");
}

void PartyFormScreen::build() {
    const bool customer = m_kind == PartyKind::Customer;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QPushButton* back =
        buildAppBar(this, outer,
                    (isEditing() ? QStringLiteral("Edit ") : QStringLiteral("Add ")) + noun())
            .back;

    const CentredColumn body = buildCentredColumn(this, 640, QMargins(20, 16, 20, 24), 12);
    QScrollArea* scroll = body.scroll;
    QWidget* host = body.host;
    QVBoxLayout* column = body.column;

    m_name = lineField(host, QStringLiteral("nameField"));
    m_nameHelp = helpLabel(host, QStringLiteral("nameError"));
    column->addLayout(labelled(
        customer ? QStringLiteral("Customer Name *") : QStringLiteral("Vendor / Supplier Name *"),
        m_name, host, m_nameHelp));

    auto* contactRow = new QHBoxLayout;
    contactRow->setSpacing(12);
    m_phone = lineField(host, QStringLiteral("phoneField"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phoneHelp = helpLabel(host, QStringLiteral("phoneError"));
    m_email = lineField(host, QStringLiteral("emailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_emailHelp = helpLabel(host, QStringLiteral("emailError"));
    contactRow->addLayout(labelled(QStringLiteral("Phone"), m_phone, host, m_phoneHelp), 1);
    contactRow->addLayout(labelled(QStringLiteral("Email"), m_email, host, m_emailHelp), 1);
    column->addLayout(contactRow);

    m_gstin = lineField(host, QStringLiteral("gstinField"), 15);
    m_gstin->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    m_gstinHelp = helpLabel(host, QStringLiteral("gstinHelp"));
    column->addLayout(labelled(QStringLiteral("GSTIN (optional)"), m_gstin, host, m_gstinHelp));

    const FormLabels::AddressFields place = FormLabels::addressFields(column, host, 24);
    m_address = place.address;
    m_city = place.city;
    m_pincode = place.pincode;
    m_stateBox = place.state;

    auto* divider = new QFrame(host);
    AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    QList<QWidget*> chain{m_name,    m_phone, m_email,   m_gstin,
                          m_address, m_city,  m_pincode, m_stateBox};
    // A vendor form never creates these two fields. Their pointers stay null, which is why fill()
    // and values() test them before use.
    if (customer) {
        m_creditLimit = lineField(host, QStringLiteral("creditLimitField"));
        acceptDecimalOnly(m_creditLimit);
        auto* limitHelp = helpLabel(host, QStringLiteral("creditLimitHelp"));
        limitHelp->setText(
            QStringLiteral("Blocks credit sales beyond this unpaid balance. Blank = no limit"));
        limitHelp->setVisible(true);
        column->addLayout(
            labelled(QStringLiteral("Credit limit (₹, optional)"), m_creditLimit, host, limitHelp));

        m_priceLevel = new QComboBox(host);
        m_priceLevel->setObjectName(QStringLiteral("priceLevelField"));
        m_priceLevel->addItem(QStringLiteral("Retail (sale price)"), QStringLiteral("RETAIL"));
        m_priceLevel->addItem(QStringLiteral("Wholesale price"), QStringLiteral("WHOLESALE"));
        auto* levelHelp = helpLabel(host, QStringLiteral("priceLevelHelp"));
        levelHelp->setText(
            QStringLiteral("Wholesale customers are billed at the item wholesale price"));
        levelHelp->setVisible(true);
        column->addLayout(labelled(QStringLiteral("Price level"), m_priceLevel, host, levelHelp));
        chain << m_creditLimit << m_priceLevel;
    }

    auto* heading = new QLabel(QStringLiteral("Opening Balance"), host);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::TitleSmall);
    column->addWidget(heading);
    auto* balanceRow = new QHBoxLayout;
    balanceRow->setSpacing(12);
    m_amount = lineField(host, QStringLiteral("amountField"));
    acceptDecimalOnly(m_amount);
    m_balanceType = new QComboBox(host);
    m_balanceType->setObjectName(QStringLiteral("balanceTypeField"));
    const std::pair<QString, QString> toReceive{QStringLiteral("To Receive"),
                                                QStringLiteral("to_receive")};
    const std::pair<QString, QString> toPay{QStringLiteral("To Pay"), QStringLiteral("to_pay")};
    // The first entry doubles as the fallback in fill(), where findData() gives -1 for an unknown
    // type and max turns that into 0: a customer then shows To Receive and a vendor To Pay.
    for (const auto& [label, value] : customer ? QList{toReceive, toPay} : QList{toPay, toReceive})
        m_balanceType->addItem(label, value);
    balanceRow->addLayout(labelled(QStringLiteral("Amount (₹)"), m_amount, host), 1);
    balanceRow->addLayout(labelled(QStringLiteral("Type"), m_balanceType, host), 1);
    column->addLayout(balanceRow);
    chain << m_amount << m_balanceType;

    column->addSpacing(6);
    const EntrySaveRow saveRow = entrySaveRow(
        host, [this] { save(false); },
        isEditing() ? std::function<void()>() : [this] { save(true); }, 18);
    m_saveAndNew = saveRow.saveAndNew;
    m_save = saveRow.save;
    m_ring = saveRow.ring;
    column->addLayout(saveRow.layout);
    column->addStretch(1);

    m_shortcuts = new SaveShortcuts(scroll, {}, {}, this);
    outer->addWidget(m_shortcuts, 1);

    // textChanged also fires for setText(), so fill() has to silence this field while it loads a
    // stored GSTIN.
    connect(m_gstin, &QLineEdit::textChanged, this, &PartyFormScreen::gstinChanged);
    // activated fires only for a choice made by the user, so the setCurrentIndex() call in
    // setState() does not write back into m_state.
    connect(m_stateBox, &QComboBox::activated, this,
            [this](int index) { m_state = m_stateBox->itemText(index); });
    // textEdited ignores setText(), so filling the form starts no checks. Phone and email are
    // checked again only while they already show a message, so a half-typed number is not flagged
    // before a save has been tried.
    for (QLineEdit* field : {m_name, m_phone, m_email}) {
        connect(field, &QLineEdit::textEdited, this, [this] {
            // A message goes once its field is right again.
            if (m_nameError.isEmpty() && m_phoneError.isEmpty() && m_emailError.isEmpty())
                return;
            m_nameError = party_form::nameError(m_name->text()).value_or(QString());
            if (!m_phoneError.isEmpty())
                m_phoneError = party_form::phoneError(m_phone->text()).value_or(QString());
            if (!m_emailError.isEmpty())
                m_emailError = party_form::emailError(m_kind, m_email->text()).value_or(QString());
            showErrors();
        });
    }
    FormKeys::chain(chain, [this] { save(false); });

    // Looked up once the event loop runs, after the constructor has returned and the caller could
    // place the screen in a navigator. At depth 1 there is no page to go back to, so the button
    // hides; without a navigator it stays as it is.
    QTimer::singleShot(0, this, [this, back] {
        if (Navigator* nav = Navigator::of(this))
            back->setVisible(nav->depth() > 1);
    });
}

void PartyFormScreen::fill(const party_form::Values& v) {
    m_name->setText(v.name);
    m_phone->setText(v.phone);
    m_email->setText(v.email);
    {
        // Filling in is not typing: no hint and no state from the stored GSTIN.
        const QSignalBlocker quiet(m_gstin);
        m_gstin->setText(v.gstin);
    }
    m_address->setPlainText(v.address);
    m_city->setText(v.city);
    m_pincode->setText(v.pincode);
    setState(v.state);
    m_amount->setText(v.openingAmount);
    m_balanceType->setCurrentIndex(std::max(0, m_balanceType->findData(v.balanceType)));
    if (m_creditLimit)
        m_creditLimit->setText(v.creditLimit);
    if (m_priceLevel)
        m_priceLevel->setCurrentIndex(std::max(0, m_priceLevel->findData(v.priceLevel)));
    showErrors();
    setSaving(false);
}

// m_state is the value that counts and the box only displays it. nullopt means that no state is
// chosen.
void PartyFormScreen::setState(const std::optional<QString>& state) {
    QStringList names;
    for (const GstState& s : PlaceOfSupply::states()) names << s.name;
    // A stored state outside the table stays as an extra last choice.
    const QStringList options = optionsWith(names, state);
    // This runs on GSTIN typing too, so the list is refilled only when its length changes, as when
    // a table state replaces a stored extra one: n + 1 entries go back to n.
    if (m_stateBox->count() != options.size()) {
        const QSignalBlocker quiet(m_stateBox);
        m_stateBox->clear();
        m_stateBox->addItems(options);
    }
    m_state = state;
    m_stateBox->setCurrentIndex(state ? m_stateBox->findText(*state) : -1);
}

// A GSTIN that names a state overrides the one chosen by hand. When it names none, only the hint
// goes and the last state stays, so clearing the GSTIN does not clear the state.
void PartyFormScreen::gstinChanged(const QString& text) {
    if (const auto name = party_form::stateFromGstin(text)) {
        m_gstinHint = party_form::gstinStateHint(*name);
        setState(*name);
    } else {
        m_gstinHint.clear();
    }
    // Checked while typing.
    m_gstinError = party_form::gstinError(text).value_or(QString());
    showErrors();
}

// Sets all four messages before looking for the first one, so every field that fails its check is
// marked at once. Focus goes by the order name, phone, email, GSTIN: with phone and GSTIN wrong,
// phone gets it.
bool PartyFormScreen::validate() {
    m_nameError = party_form::nameError(m_name->text()).value_or(QString());
    m_phoneError = party_form::phoneError(m_phone->text()).value_or(QString());
    m_emailError = party_form::emailError(m_kind, m_email->text()).value_or(QString());
    m_gstinError = party_form::gstinError(m_gstin->text()).value_or(QString());
    showErrors();
    using Check = std::pair<QString, QWidget*>;
    for (const auto& [error, field] :
         {Check{m_nameError, m_name}, Check{m_phoneError, m_phone}, Check{m_emailError, m_email},
          Check{m_gstinError, m_gstin}}) {
        if (!error.isEmpty()) {
            field->setFocus();
            return false;
        }
    }
    return true;
}

void PartyFormScreen::showErrors() {
    showHelp(m_nameHelp, m_name, m_nameError, AppTheme::Tone::Danger);
    showHelp(m_phoneHelp, m_phone, m_phoneError, AppTheme::Tone::Danger);
    showHelp(m_emailHelp, m_email, m_emailError, AppTheme::Tone::Danger);
    // The error and the state hint share one label; the error wins, and the hint shows only while
    // m_gstinError is empty.
    if (!m_gstinError.isEmpty())
        showHelp(m_gstinHelp, m_gstin, m_gstinError, AppTheme::Tone::Danger);
    else
        showHelp(m_gstinHelp, m_gstin, m_gstinHint, AppTheme::Tone::Success);
}

QString PartyFormScreen::fieldError(const QString& field) const {
    if (field == QLatin1String("nameField"))
        return m_nameError;
    if (field == QLatin1String("phoneField"))
        return m_phoneError;
    if (field == QLatin1String("emailField"))
        return m_emailError;
    if (field == QLatin1String("gstinField"))
        return m_gstinError;
    return {};
}

// Serves both the leave check and save(), and gives the text untrimmed. The state comes from
// m_state and not from the box, which keeps nullopt apart from a name.
party_form::Values PartyFormScreen::values() const {
    party_form::Values v;
    v.name = m_name->text();
    v.phone = m_phone->text();
    v.email = m_email->text();
    v.gstin = m_gstin->text();
    v.address = m_address->toPlainText();
    v.city = m_city->text();
    v.state = m_state;
    v.pincode = m_pincode->text();
    v.openingAmount = m_amount->text();
    v.balanceType = m_balanceType->currentData().toString();
    if (m_creditLimit)
        v.creditLimit = m_creditLimit->text();
    if (m_priceLevel)
        v.priceLevel = m_priceLevel->currentIndex() < 0 ? QStringLiteral("RETAIL")
                                                        : m_priceLevel->currentData().toString();
    return v;
}

// Uses m_save, m_ring and m_shortcuts, so it can run only after build(). Buttons and shortcuts are
// switched together, since each of them can start a save.
void PartyFormScreen::setSaving(bool saving) {
    m_saving = saving;
    ui::showSaving(m_save, m_ring, saving,
                   (isEditing() ? QStringLiteral("Update ") : QStringLiteral("Save ")) + noun());
    if (m_saveAndNew) {
        m_saveAndNew->setEnabled(!saving);
        m_saveAndNew->setOnPressed(saving ? std::function<void()>() : [this] { save(true); });
    }
    // No shortcut while a save runs; editing has no Save & New (the shortcut
    // then saves).
    if (saving)
        m_shortcuts->setActions({}, {});
    else if (isEditing())
        m_shortcuts->setActions([this] { save(false); });
    else
        m_shortcuts->setActions([this] { save(false); }, [this] { save(true); });
}

// The m_saving test and setSaving(true) both run before the first co_await, so a double click
// starts one write: the second call sees true and returns. Failed validation also returns, with
// the messages shown and nothing sent.
QCoro::Task<> PartyFormScreen::save(bool andNew) {
    if (m_saving || !validate())
        co_return;
    // A successful save closes or replaces the form, so the object may be gone when the coroutine
    // resumes; the QPointer is null then.
    QPointer<PartyFormScreen> self(this);
    setSaving(true);
    const party_form::Values v = values();
    const PartyBody body = party_form::requestBody(m_kind, v);
    std::optional<SavedAndNew> next;
    // Only a new form can have a successor. A missing state is left out of the carry, and name and
    // city are trimmed: " Corner Shop " and "Pune " give the label "Customer Corner Shop" and the
    // city "Pune".
    if (andNew && !isEditing()) {
        CarryOver carry;
        if (v.state)
            carry.values.insert(QStringLiteral("state"), *v.state);
        carry.values.insert(QStringLiteral("city"), v.city.trimmed());
        next = SavedAndNew{noun() + QLatin1Char(' ') + v.name.trimmed(), carry};
    }
    // body is copied into the write, which picks update or save by m_editId, so text typed while
    // it runs does not change what is sent.
    QCoro::Task<bool> finishing = finishEntrySave(
        this,
        [this, body] { return m_editId ? m_store.update(*m_editId, body) : m_store.save(body); },
        next);
    co_await std::move(finishing);
    if (self)
        setSaving(false);
}
