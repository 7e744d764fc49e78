/*
 * Lets the user edit the set of custom item fields as a working copy in m_fields. load() fills the
 * copy from the repository, edit() and removeAt() change it in memory, and save() sends the whole
 * list at once. Each of these changes ends in rebuild(), which makes the cards anew from m_fields,
 * so the cards hold no state of their own beyond their index. Waiting methods keep a QPointer to
 * the screen, since it can be closed before they go on.
 */
#include "features/inventory/item_fields_screen.h"

#include "core/repositories/item_fields_repository.h"
#include "core/services/item_field_defs.h"
#include "features/inventory/inventory_access.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/list_core.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ItemFieldDialog::ItemFieldDialog(std::optional<ItemFieldDef> def, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("itemFieldDialog"));
    const QString title =
        def ? QStringLiteral("Edit item field") : QStringLiteral("Add item field");
    setMinimumWidth(360);
    QVBoxLayout* column = ui::dialogColumn(this, title, 10);
    m_name = new QLineEdit(def ? def->name : QString(), this);
    m_name->setObjectName(QStringLiteral("fieldNameField"));
    m_name->setPlaceholderText(QStringLiteral("e.g. Colour, Size, Warranty"));
    m_name->setMaxLength(60);
    column->addLayout(FormLabels::labelled(QStringLiteral("Field name"), m_name, this));
    m_print = new QCheckBox(QStringLiteral("Print on invoice"), this);
    m_print->setObjectName(QStringLiteral("printOnInvoiceBox"));
    // A new field starts unticked.
    m_print->setChecked(def && def->showOnInvoice);
    column->addWidget(m_print);
    QPushButton* ok =
        ui::cancelAndConfirm(this, column, QStringLiteral("OK"), QStringLiteral("okButton"));
    // Shared by the OK button's click and by nothing else directly; Enter in the name field goes
    // through DialogKeys. The result is stored before accept(), because accept() ends the wait in
    // ItemFieldsScreen::edit(), which then reads it.
    auto take = [this] {
        const QString name = m_name->text().trimmed();
        if (name.isEmpty())
            return;  // stays open
        m_result = ItemFieldDef{name, m_print->isChecked()};
        accept();
    };
    connect(ok, &QPushButton::clicked, this, take);
    FormKeys::chain({m_name}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, ok);
}

ItemFieldsScreen::ItemFieldsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ItemFieldsScreen"));
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_core = new ListCore(body);
    bodyLayout->addWidget(m_core);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 12, 16, 16);
    m_listLayout->setSpacing(8);
    scroll->setWidget(m_list);
    m_core->setContent(scroll);
    // Always from the server: the screen edits what is stored, not the cache.
    m_core->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        // The fetch leaves m_fields alone and answers a function that replaces it when run. Edits
        // not yet saved are lost at that point, as the whole list is overwritten.
        QList<ItemFieldDef> fields = co_await ItemFieldsRepository::instance().fetch();
        co_return [this, fields = std::move(fields)] {
            m_fields = fields;
        };
    });
    // Connected before load() at the end of the constructor, so the first change of state already
    // reaches rebuild(). rebuild() uses the save button, which is why loading must not start
    // before that button exists.
    connect(m_core, &ListCore::stateChanged, this, &ItemFieldsScreen::rebuild);

    m_saveButton = new QPushButton(QStringLiteral("SAVE"));
    m_saveButton->setObjectName(QStringLiteral("saveFieldsButton"));
    AppTheme::setButtonVariant(m_saveButton, AppTheme::ButtonVariant::Text);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });

    m_scaffold = new AppScaffold(QStringLiteral("Item Custom Fields"), body, {m_saveButton});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    load();
}

bool ItemFieldsScreen::isLoading() const {
    return m_core->isLoading();
}

QString ItemFieldsScreen::error() const {
    return m_core->errorText();
}

QCoro::Task<> ItemFieldsScreen::load() {
    return m_core->reload();
}

QCoro::Task<> ItemFieldsScreen::save() {
    // Nothing to save until the stored set has been read: saving then would
    // replace it with an empty one.
    if (m_saving || m_core->view() != ListCore::View::List || !mayManageInventory())
        co_return;
    QPointer<ItemFieldsScreen> self(this);
    // Set before the first wait, so a second click returns at the check above; the rebuild greys
    // out the button.
    m_saving = true;
    rebuild();
    // The task works on its own copy of the list. A field edited or removed while the save is
    // under way changes m_fields but not the set being sent.
    QCoro::Task<bool> saving = reportSaved(
        this, [fields = m_fields] { return ItemFieldDefs::save(fields); },
        QStringLiteral("Item fields saved"));
    co_await std::move(saving);
    // The screen may have been destroyed during the wait, and m_saving would then be gone with it.
    if (!self)
        co_return;
    // Reached whether or not the save succeeded, so SAVE can be pressed again; the working copy is
    // kept as it is.
    m_saving = false;
    rebuild();
}

QCoro::Task<> ItemFieldsScreen::edit(std::optional<int> index) {
    // No index means a new field and passes; an index outside the list is ignored.
    if (!mayManageInventory() || (index && (*index < 0 || *index >= m_fields.size())))
        co_return;
    QPointer<ItemFieldsScreen> self(this);
    std::optional<ItemFieldDef> current;
    if (index)
        current = m_fields.at(*index);
    // The parent is the window, not this screen, so the dialog can outlive the screen. The
    // QPointer turns null if the window goes and takes the dialog with it.
    QPointer<ItemFieldDialog> dialog = new ItemFieldDialog(current, window());
    const int result = co_await awaitDialog(dialog.data());
    if (!dialog)
        co_return;
    // This is ItemFieldDialog's own result(), which hides the int one of QDialog. It is copied out
    // before the dialog is let go, and the dialog is let go before the check of `self`, so it does
    // not linger when the screen has closed.
    const std::optional<ItemFieldDef> def = dialog->result();
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted || !def)
        co_return;
    // The list can have changed while the dialog was open, so the index is checked again. If field
    // 2 of three was opened and only two are left, the answer is appended as a new field.
    if (index && *index < m_fields.size())
        m_fields[*index] = *def;
    else
        m_fields.append(*def);
    rebuild();
}

void ItemFieldsScreen::removeAt(int index) {
    if (!mayManageInventory() || index < 0 || index >= m_fields.size())
        return;
    // Takes the field out of the working copy only; the stored set keeps it until save().
    m_fields.removeAt(index);
    rebuild();
}

void ItemFieldsScreen::rebuild() {
    const bool mayManage = mayManageInventory();
    m_saveButton->setVisible(mayManage);
    const bool shown = m_core->view() == ListCore::View::List;
    // Visibility and enabling are settled before the early return below, so the button is also
    // right while loading or showing an error.
    m_saveButton->setEnabled(shown && !m_saving);
    if (!shown)
        return;
    ui::clearLayout(m_listLayout);
    auto* intro = new QLabel(
        QStringLiteral("Extra details you want to keep for every item (up to 10). They appear on "
                       "the item form, and fields marked \"Print on invoice\" show under the item "
                       "name on invoices."),
        m_list);
    intro->setObjectName(QStringLiteral("fieldsIntro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    AppTheme::setTextTone(intro, AppTheme::Tone::Muted);
    m_listLayout->addWidget(intro);
    for (int i = 0; i < m_fields.size(); ++i) {
        const ItemFieldDef& def = m_fields.at(i);
        // The card keeps its index, not the field. That holds because edit() and removeAt()
        // rebuild the cards after changing the list. For users who may not manage inventory the
        // click ends at the check in edit().
        auto* card = new ClickableCard([this, i] { edit(i); }, m_list);
        card->setObjectName(QStringLiteral("fieldCard"));
        AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::Card);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 8, 8);
        auto* icon = new QLabel(QStringLiteral("🏷"), card);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(def.name, card);
        title->setObjectName(QStringLiteral("fieldTitle"));
        // The name is typed by users; as plain text, any markup in it is shown as written.
        title->setTextFormat(Qt::PlainText);
        AppTheme::setTextStyle(title, AppTheme::TextStyle::TitleSmall);
        auto* subtitle = new QLabel(def.showOnInvoice ? QStringLiteral("Printed on invoices")
                                                      : QStringLiteral("Item form only"),
                                    card);
        subtitle->setObjectName(QStringLiteral("fieldSubtitle"));
        AppTheme::setTextTone(subtitle, AppTheme::Tone::Muted);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        if (mayManage) {
            auto* remove = new QToolButton(card);
            remove->setObjectName(QStringLiteral("removeFieldButton"));
            remove->setText(QStringLiteral("🗑"));
            remove->setToolTip(QStringLiteral("Remove field"));
            AppTheme::setTextTone(remove, AppTheme::Tone::Danger);
            connect(remove, &QToolButton::clicked, this, [this, i] { removeAt(i); });
            row->addWidget(remove);
        }
        m_listLayout->addWidget(card);
    }
    // With nine fields the button is there, with ten it is not. A stored set longer than that is
    // still listed in full.
    if (mayManage && m_fields.size() < kMaxFields) {
        auto* add = new QPushButton(QStringLiteral("+  Add field"), m_list);
        add->setObjectName(QStringLiteral("addFieldButton"));
        ListKeys::markAdd(add);
        AppTheme::setButtonVariant(add, AppTheme::ButtonVariant::Outlined);
        connect(add, &QPushButton::clicked, this, [this] { edit(); });
        m_listLayout->addWidget(add, 0, Qt::AlignLeft);
    }
    // Comes last so that spare height gathers below the cards and they stay at the top.
    m_listLayout->addStretch();
}
