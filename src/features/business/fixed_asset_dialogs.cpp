/*
 * Two forms of the fixed asset register and the calendar they share. The add/edit form spreads an
 * asset, or a blank start, over its fields, and input() gathers them again for save(), which
 * checks them, sends them to the repository and accepts only after the request succeeded. The
 * sell/scrap form sends nothing: it closes at once and its caller reads the date and amount. In
 * both, the date lives in m_date and the button only displays it, so changes go through the
 * setters.
 */
#include "features/business/fixed_asset_dialogs.h"
#include "ui_base/widgets/dialog_keys.h"

#include "core/platform/clock.h"
#include "core/repositories/fixed_assets_repository.h"
#include "core/utils/date_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 460;

QString dateText(const QDate& date) {
    return showDate(isoDate(date));
}

QLineEdit* lineEdit(const QString& text, const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    return field;
}

// A layout cannot be hidden by itself, so the label and field are put in a widget that can.
// setLayout() moves the widgets already in the layout under the box, and the zero margins keep the
// field level with its neighbours in the row.
QWidget* boxOf(QLayout* layout, QWidget* parent) {
    auto* box = new QWidget(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    box->setLayout(layout);
    return box;
}

QLabel* helpLine(const QString& text, const QString& objectName, QWidget* parent) {
    QLabel* help = FormLabels::helpLabel(parent, objectName);
    help->setText(text);
    help->show();
    return help;
}

}  // namespace

// open() returns at once, so the date arrives later through `onPicked` and nothing may be expected
// right after this call. The caller may be gone by then, which is why the callbacks hold a
// QPointer and not a bare `this`.
void pickAssetDate(QWidget* parent, QDate current, QDate last,
                   std::function<void(QDate)> onPicked) {
    auto* dialog =
        new DatePickerDialog(current, QDate(2000, 1, 1), last, std::move(onPicked), parent);
    dialog->open();
}

// ---------------------------------------------------------------------------

FixedAssetDialog::FixedAssetDialog(std::optional<FixedAsset> asset, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fixedAssetDialog"));
    const QDate today = Clock::today();
    const FixedAssetInput start =
        asset ? FixedAssetInput::forAsset(*asset, today) : FixedAssetInput::blank(today);
    m_id = start.id;
    m_date = start.purchaseDate;
    const QString title =
        asset ? QStringLiteral("Edit fixed asset") : QStringLiteral("Add fixed asset");

    QVBoxLayout* outer = ui::dialogColumn(this, title, 10);

    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_name = lineEdit(start.name, QStringLiteral("assetName"), content);
    m_name->setPlaceholderText(QStringLiteral("e.g. Delivery van, Laptop"));
    m_nameError = FormLabels::helpLabel(content, QStringLiteral("assetNameError"));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Asset name *"), m_name, content, m_nameError));
    m_category = lineEdit(start.category, QStringLiteral("assetCategory"), content);
    m_category->setPlaceholderText(QStringLiteral("Machinery, Furniture, Vehicle…"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Category"), m_category, content));

    auto* costRow = new QHBoxLayout;
    m_cost = lineEdit(start.costText, QStringLiteral("assetCost"), content);
    m_cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_costError = FormLabels::helpLabel(content, QStringLiteral("assetCostError"));
    costRow->addLayout(
        FormLabels::labelled(QStringLiteral("Cost (₹) *"), m_cost, content, m_costError), 1);
    m_dateButton = new QPushButton(content);
    m_dateButton->setObjectName(QStringLiteral("assetDate"));
    AppTheme::setButtonVariant(m_dateButton, AppTheme::ButtonVariant::Outlined);
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        QPointer<FixedAssetDialog> self(this);
        pickAssetDate(this, m_date, Clock::today().addDays(365), [self](QDate picked) {
            if (self)
                self->setPurchaseDate(picked);
        });
    });
    // The cost column grows by a line when its error shows. The stretch takes up that height here,
    // so the date button stays level with the cost field.
    auto* dateColumn = FormLabels::labelled(QStringLiteral("Purchase date"), m_dateButton, content);
    dateColumn->addStretch(1);
    costRow->addLayout(dateColumn, 1);
    column->addLayout(costRow);

    m_paidFrom = new QComboBox(content);
    m_paidFrom->setObjectName(QStringLiteral("assetPaidFrom"));
    // The second value of each item is what input() sends; the first is only what the user reads.
    // The two differ for "Capital", so the wording can change without changing the data.
    m_paidFrom->addItem(QStringLiteral("Bank"), QStringLiteral("Bank"));
    m_paidFrom->addItem(QStringLiteral("Cash"), QStringLiteral("Cash"));
    m_paidFrom->addItem(QStringLiteral("Owner's capital (brought in)"), QStringLiteral("Capital"));
    // A value the list does not know is kept, and sent back as it came.
    if (m_paidFrom->findData(start.paidFrom) < 0)
        m_paidFrom->addItem(start.paidFrom, start.paidFrom);
    // An asset with, say, "Loan" finds no match (-1), is added as the fourth item at index 3, and
    // is then found and selected. The lookup has to follow the addition, or the box would show
    // nothing and input() would send an empty string.
    m_paidFrom->setCurrentIndex(m_paidFrom->findData(start.paidFrom));
    column->addLayout(FormLabels::labelled(QStringLiteral("Paid from"), m_paidFrom, content));

    auto* methodRow = new QHBoxLayout;
    m_method = new QComboBox(content);
    m_method->setObjectName(QStringLiteral("assetMethod"));
    m_method->addItem(QStringLiteral("WDV"), QStringLiteral("WDV"));
    m_method->addItem(QStringLiteral("SLM"), QStringLiteral("SLM"));
    m_method->addItem(QStringLiteral("None"), QStringLiteral("NONE"));
    // The same rule as for `paidFrom`. Selecting here does not reach methodChanged(), which is
    // connected further down and called once by hand.
    if (m_method->findData(start.method) < 0)
        m_method->addItem(start.method, start.method);
    m_method->setCurrentIndex(m_method->findData(start.method));
    methodRow->addLayout(FormLabels::labelled(QStringLiteral("Depreciation"), m_method, content),
                         1);
    m_rate = lineEdit(start.rateText, QStringLiteral("assetRate"), content);
    m_rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_rateBox =
        boxOf(FormLabels::labelled(QStringLiteral("Rate % / year"), m_rate, content), content);
    methodRow->addWidget(m_rateBox, 1);
    column->addLayout(methodRow);

    m_salvage = lineEdit(start.salvageText, QStringLiteral("assetSalvage"), content);
    m_salvage->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_salvageBox = boxOf(
        FormLabels::labelled(QStringLiteral("Salvage / residual value (₹)"), m_salvage, content,
                             helpLine(QStringLiteral("Value is never depreciated "
                                                     "below this"),
                                      QStringLiteral("salvageHelp"), content)),
        content);
    column->addWidget(m_salvageBox);
    m_notes = lineEdit(start.notes, QStringLiteral("assetNotes"), content);
    column->addLayout(FormLabels::labelled(QStringLiteral("Notes"), m_notes, content));
    column->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is 460 wide and the area at least 476, which leaves 16 for the vertical bar.
    // With the horizontal bar off, a narrower area would cut off the right edge with no way to
    // reach it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setMinimumWidth(kContentWidth + 16);
    outer->addWidget(scroll, 1);

    m_save = ui::cancelAndConfirm(this, outer, QStringLiteral("Save"), QStringLiteral("saveButton"),
                                  &m_cancel);
    // Leads to save() and not straight to accept(), as the form may close only after the asset is
    // stored. The returned task is dropped; save() shows its own failures.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_method, &QComboBox::currentIndexChanged, this, &FixedAssetDialog::methodChanged);
    FormKeys::chain({m_name, m_category, m_cost, m_paidFrom, m_method, m_rate, m_salvage, m_notes},
                    [this] { DialogKeys::save(this); });
    // Brings the widgets in line with the starting values: the date button has no text until now,
    // and an asset without depreciation must open with rate and salvage hidden. refresh() uses
    // both buttons, so it cannot run before they exist.
    setPurchaseDate(m_date);
    methodChanged();
    refresh();
    DialogKeys::install(this, m_save);
}

// An unknown method kept by the constructor counts as one that depreciates, because only the exact
// value "NONE" hides the fields.
bool FixedAssetDialog::showsRate() const {
    return m_method->currentData().toString() != QLatin1String("NONE");
}

void FixedAssetDialog::methodChanged() {
    // Hidden fields keep what they hold: it comes back with WDV or SLM.
    m_rateBox->setVisible(showsRate());
    m_salvageBox->setVisible(showsRate());
}

void FixedAssetDialog::setPurchaseDate(const QDate& date) {
    m_date = date;
    m_dateButton->setText(dateText(date));
}

void FixedAssetDialog::refresh() {
    m_save->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
}

// Hands over the text as typed; nothing is trimmed or read as a number here. Rate and salvage go
// along even while hidden.
FixedAssetInput FixedAssetDialog::input() const {
    FixedAssetInput in;
    in.id = m_id;
    in.name = m_name->text();
    in.category = m_category->text();
    in.purchaseDate = m_date;
    in.costText = m_cost->text();
    in.paidFrom = m_paidFrom->currentData().toString();
    in.method = m_method->currentData().toString();
    in.rateText = m_rate->text();
    in.salvageText = m_salvage->text();
    in.notes = m_notes->text();
    return in;
}

// A coroutine: it runs to the co_await, gives control back to the event loop while the request is
// under way and then resumes. The m_saving test turns away a second call in between, which would
// otherwise send the asset twice.
QCoro::Task<> FixedAssetDialog::save() {
    if (m_saving)
        co_return;
    const FixedAssetInput in = input();
    const QString nameError = in.nameError();
    const QString costError = in.costError();
    // Both lines are set on each attempt, so mistakes in name and cost show together, and an error
    // corrected since the last try disappears.
    m_nameError->setText(nameError);
    m_nameError->setVisible(!nameError.isEmpty());
    m_costError->setText(costError);
    m_costError->setVisible(!costError.isEmpty());
    if (!nameError.isEmpty() || !costError.isEmpty())
        co_return;
    // The dialog can be destroyed while the request runs. After the co_await no member may be
    // touched until `self` is found to be still set.
    QPointer<FixedAssetDialog> self(this);
    m_saving = true;
    refresh();
    try {
        co_await FixedAssetsRepository::instance().save(in);
        if (self)
            accept();
    } catch (...) {
        if (!self)
            co_return;
        m_saving = false;
        refresh();
        showErrorSnackBar(this, std::current_exception());
    }
}

// ---------------------------------------------------------------------------

DisposeAssetDialog::DisposeAssetDialog(const FixedAsset& asset, QWidget* parent)
    : QDialog(parent), m_date(Clock::today()) {
    setObjectName(QStringLiteral("disposeAssetDialog"));
    const QString title = QStringLiteral("Sell / scrap ") + asset.name;
    setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(this, title, 10);

    m_dateButton = new QPushButton(this);
    m_dateButton->setObjectName(QStringLiteral("disposalDate"));
    AppTheme::setButtonVariant(m_dateButton, AppTheme::ButtonVariant::Text);
    m_dateButton->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 18));
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        QPointer<DisposeAssetDialog> self(this);
        pickAssetDate(this, m_date, Clock::today().addDays(365), [self](QDate picked) {
            if (self)
                self->setDate(picked);
        });
    });
    // Sized to its text at the left, as the date reads in a form.
    column->addWidget(m_dateButton, 0, Qt::AlignLeft);
    m_amount = lineEdit(QString(), QStringLiteral("disposalAmount"), this);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addLayout(FormLabels::labelled(
        QStringLiteral("Amount received (₹, 0 if scrapped)"), m_amount, this,
        helpLine(QStringLiteral("Received in cash"), QStringLiteral("amountHelp"), this)));

    m_save =
        ui::cancelAndConfirm(this, column, QStringLiteral("Save"), QStringLiteral("saveButton"));
    // There is no request to wait for: FixedAssetsScreen::dispose() reads date() and amount() once
    // this closes, and reports failures itself.
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    FormKeys::chain({m_amount}, [this] { DialogKeys::save(this); });
    setDate(m_date);
    DialogKeys::install(this, m_save);
}

void DisposeAssetDialog::setDate(const QDate& date) {
    m_date = date;
    m_dateButton->setText(QStringLiteral("Date: ") + dateText(date));
}

double DisposeAssetDialog::amount() const {
    return FixedAssetDisplay::amountOf(m_amount->text());
}
