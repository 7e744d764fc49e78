/*
 * Builds two small dialogs, one asking for a line of text and one for a stock adjustment, with an
 * awaitable helper for each. A helper creates the dialog, waits for it to close, copies the answer
 * out and schedules its deletion. The answer is stored just before accept(), so it is read only
 * after an accepted result; cancelling gives an empty optional.
 */
#include "features/inventory/inventory_dialogs.h"
#include "ui_base/widgets/dialog_keys.h"

#include "core/models/inventory_display.h"
#include "core/utils/decimal_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// `cancel` may be null, which leaves a row with the accept button alone; `accept` must not be.
QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* accept) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (cancel) {
        cancel->setObjectName(QStringLiteral("cancelButton"));
        AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
        row->addWidget(cancel);
    }
    accept->setObjectName(QStringLiteral("acceptButton"));
    // Keeps Enter in a field from pressing this button through QDialog's default button handling;
    // the dialogs give Enter its own action with FormKeys::chain().
    accept->setDefault(false);
    accept->setAutoDefault(false);
    row->addWidget(accept);
    return row;
}

}  // namespace

// ---- TextPromptDialog ------------------------------------------------------

TextPromptDialog::TextPromptDialog(Texts texts, QWidget* parent)
    : QDialog(parent), m_texts(std::move(texts)) {
    setObjectName(m_texts.objectName);
    setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(this, m_texts.title, 10, true);
    m_field = new QLineEdit(m_texts.initial, this);
    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setPlaceholderText(m_texts.hint);
    if (m_texts.label.isEmpty())
        column->addWidget(m_field);
    else
        column->addLayout(FormLabels::labelled(m_texts.label, m_field, this));
    auto* cancel = new QPushButton(m_texts.cancel, this);
    auto* accept = new QPushButton(m_texts.accept, this);
    column->addLayout(buttonRow(cancel, accept));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click and Enter differ in one point: the click passes trimmed text, Enter the text as
    // typed. For "  Box " the click answers "Box" and Enter "  Box ".
    connect(accept, &QPushButton::clicked, this,
            [this] { finish(m_field->text().trimmed(), false); });
    FormKeys::chain({m_field}, [this] { finish(m_field->text(), true); });
    DialogKeys::install(this, accept);
}

void TextPromptDialog::finish(const QString& text, bool asTyped) {
    // Blankness is judged on the trimmed text in both cases, so spaces alone also keep the dialog
    // open. Without this option a blank text is accepted, and the caller gets an empty string,
    // which is distinct from the empty optional of a cancel.
    if (m_texts.keepOpenWhenBlank && text.trimmed().isEmpty())
        return;
    m_answer = asTyped ? text : text.trimmed();
    accept();
}

QCoro::Task<std::optional<QString>> askText(QWidget* parent, TextPromptDialog::Texts texts) {
    // The parent owns the dialog and may be destroyed during the wait, taking the dialog with it.
    // The QPointer then turns null, and the caller gets no answer.
    QPointer<TextPromptDialog> dialog = new TextPromptDialog(std::move(texts), parent);
    const int result = co_await awaitDialog(dialog.data());
    std::optional<QString> answer;
    if (dialog) {
        if (result == QDialog::Accepted)
            answer = dialog->answer();
        // Deferred deletion, because the coroutine may be resumed from within a signal of this
        // very dialog.
        dialog->deleteLater();
    }
    co_return answer;
}

// ---- StockAdjustDialog ------------------------------------------------------

StockAdjustDialog::StockAdjustDialog(const Product& product, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("stockAdjustDialog"));
    const QString title = QStringLiteral("Adjust Stock: ") + product.name;
    setMinimumWidth(400);
    QVBoxLayout* column = ui::dialogColumn(this, title, 10, true);
    auto* current = new QLabel(inventory_text::currentStockText(product), this);
    current->setObjectName(QStringLiteral("currentStock"));
    // Text such as a unit containing "<" is shown as it stands and not read as markup.
    current->setTextFormat(Qt::PlainText);
    AppTheme::setTextTone(current, AppTheme::Tone::Muted);
    column->addWidget(current);

    auto* choices = new QHBoxLayout;
    choices->setSpacing(0);
    m_choice = new QButtonGroup(this);
    m_choice->setExclusive(true);
    const QList<std::pair<QString, QString>> options{
        {QStringLiteral("add"), QStringLiteral("+  Add")},
        {QStringLiteral("reduce"), QStringLiteral("−  Reduce")}};
    // The index becomes the button id, and isReduce() and setReduce() rely on it: 0 is add, 1 is
    // reduce. Reordering the options would turn the sign of an adjustment around.
    for (int i = 0; i < options.size(); ++i) {
        auto* button = new QPushButton(options[i].second, this);
        button->setObjectName(options[i].first + QStringLiteral("Choice"));
        button->setCheckable(true);
        AppTheme::setButtonVariant(button, AppTheme::ButtonVariant::Chip);
        m_choice->addButton(button, i);
        choices->addWidget(button, 1);
    }
    // An exclusive group starts with nothing checked; after this one choice is always set, as
    // clicking the checked button can't clear it.
    m_choice->button(0)->setChecked(true);
    column->addLayout(choices);

    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("quantityField"));
    acceptDecimalOnly(m_quantity);
    column->addLayout(FormLabels::labelled(QStringLiteral("Quantity"), m_quantity, this));
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Reason (optional)"), m_reason, this));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("adjustMessage"));
    m_message->setTextFormat(Qt::PlainText);
    AppTheme::setTextTone(m_message, AppTheme::Tone::Danger);
    m_message->hide();
    column->addWidget(m_message);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* accept = new QPushButton(QStringLiteral("Adjust"), this);
    column->addLayout(buttonRow(cancel, accept));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, &StockAdjustDialog::adjust);
    FormKeys::chain({m_quantity, m_reason}, [this] { DialogKeys::save(this); });
    // Typing a new quantity takes the old complaint away.
    connect(m_quantity, &QLineEdit::textEdited, m_message, &QLabel::hide);
    DialogKeys::install(this, accept);
}

void StockAdjustDialog::setReduce(bool reduce) {
    m_choice->button(reduce ? 1 : 0)->setChecked(true);
}

bool StockAdjustDialog::isReduce() const {
    return m_choice->checkedId() == 1;
}

void StockAdjustDialog::adjust() {
    // An empty field is passed over without a message, and the dialog stays open.
    if (m_quantity->text().isEmpty())
        return;
    const std::optional<Money> quantity = readTypedNumber(m_quantity->text().trimmed());
    // The direction comes from the choice alone, so zero and negative quantities are refused.
    // Otherwise a typed minus under "Reduce" would turn into an addition.
    if (!quantity || !quantity->isPositive()) {
        m_message->setText(QString::fromLatin1(kBadQuantity));
        m_message->show();
        m_quantity->setFocus();
        // Selects the rejected text so that the next keystroke replaces it.
        m_quantity->selectAll();
        return;
    }
    // The sign carries the direction: 5 with "Reduce" is stored as -5, with "Add" as 5. The reason
    // may be empty.
    m_adjustment = Adjustment{isReduce() ? -*quantity : *quantity, m_reason->text().trimmed()};
    accept();
}

QCoro::Task<std::optional<StockAdjustDialog::Adjustment>> askAdjustment(QWidget* parent,
                                                                        Product product) {
    // Guarded like the dialog in askText(): if the parent goes away during the wait, the result is
    // an empty optional.
    QPointer<StockAdjustDialog> dialog = new StockAdjustDialog(product, parent);
    const int result = co_await awaitDialog(dialog.data());
    std::optional<StockAdjustDialog::Adjustment> answer;
    if (dialog) {
        if (result == QDialog::Accepted)
            answer = dialog->adjustment();
        dialog->deleteLater();
    }
    co_return answer;
}
