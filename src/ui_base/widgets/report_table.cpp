/*
 * Draws the pieces a report page is built from: a table that gives way to a centred message when
 * it has no rows, a tinted figure tile, and a button that opens a menu of periods or a dialog with
 * two dates. The table follows its model's signals: each reset, insertion, removal or layout
 * change goes through refresh(), which picks the page, hides columns and measures widths. The
 * model supplies tones, and the delegate turns them into colours while painting. The button only
 * announces a choice through rangeChosen; its own text changes when setRange() is called.
 */
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/dialog_keys.h"

#include "core/models/table_model.h"
#include "core/platform/clock.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QColor kGrey = QColor::fromRgba(AppTheme::kMutedText);

// Works on a copy of the widget's palette, so the other colour roles keep their values. WindowText
// is the role a QLabel draws its text with.
void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

// Scales the alpha the colour already has instead of replacing it: an opaque colour at 0.08 ends
// at 0.08, a half-transparent one at 0.04.
QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// A small calendar in the given colour, drawn so that the icon needs no icon
// theme and can follow a theme change.
QIcon calendarIcon(const QColor& colour) {
    const qreal dpr = 2.0;
    // The pixmap holds 36 x 36 device pixels, but with the ratio set the painter works in 18 x 18
    // logical units, which the coordinates below use.
    QPixmap pm(QSize(18, 18) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 3.5, 13, 12), 2, 2);
    p.drawLine(QPointF(2.5, 7.5), QPointF(15.5, 7.5));
    p.drawLine(QPointF(6, 2), QPointF(6, 5));
    p.drawLine(QPointF(12, 2), QPointF(12, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPointF& dot : {QPointF(6, 11), QPointF(9, 11), QPointF(12, 11), QPointF(6, 13.5)}) {
        p.drawEllipse(dot, 0.9, 0.9);
    }
    return QIcon(pm);
}

// Paints a row's tone as a light tint under the text and a cell's tone as
// its ink, in the theme's colours (the model knows only the tone). The
// style sheet that spaces the cells would paint over an item's own
// background, so the tint is filled here first.
class TintedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // An invalid variant means the model gave no tone. It has to be told apart from a tone whose
    // number is 0, which toInt() alone would also return for a missing value.
    static std::optional<QColor> toneOf(const QVariant& v) {
        if (!v.isValid())
            return std::nullopt;
        return ui::toneColor(StatusTone(v.toInt()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (const auto tint = toneOf(index.data(TableModel::RowToneRole))) {
            QColor fill = *tint;
            fill.setAlphaF(0.08);
            painter->fillRect(option.rect, fill);
        }
        // The option arrives const, so the ink goes into a copy that lasts for this one cell and
        // cannot colour the next.
        QStyleOptionViewItem opt(option);
        if (const auto ink = toneOf(index.data(TableModel::ToneRole)))
            opt.palette.setColor(QPalette::Text, *ink);
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

}  // namespace

// ---------------------------------------------------------------- ReportTable

ReportTable::ReportTable(QWidget* parent) : QWidget(parent), m_emptyText(emptyText()) {
    // Page 0 is the message and page 1 the table. refresh() and showsEmptyText() go by these
    // indexes, so the order of the addWidget calls below must stay.
    m_stack = new QStackedLayout(this);

    auto* emptyPage = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    m_empty = new QLabel(emptyPage);
    m_empty->setObjectName(QStringLiteral("reportTableEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    setTextColour(m_empty, kGrey);
    emptyLayout->addWidget(m_empty);
    // m_emptyText keeps the English source and is translated each time it is put on the label, so
    // the text can be set again without translating a translation.
    bindUiTexts(m_empty, [this] { m_empty->setText(translateUiText(m_emptyText)); });

    m_table = new QTableView(this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSortingEnabled(false);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideNone);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    // A view does not take ownership of its delegate; the table as parent is what deletes it.
    m_table->setItemDelegate(new TintedRowDelegate(m_table));
    // 10 px either side of every text (the style adds 3 px inside a cell)
    // gives 20 px between columns; a thin rule under each row instead of a
    // grid. Colours and the title font come from the application theme.
    m_table->setStyleSheet(QStringLiteral(
        "QTableView::item { padding: 0px 7px; border-bottom: 1px solid palette(midlight); }"
        "QHeaderView::section { padding: 0px 10px; }"));
    AppTheme::setFontSize(m_table, 12);

    QHeaderView* head = m_table->horizontalHeader();
    AppTheme::setFontSize(head, 12, QFont::Bold);
    head->setFixedHeight(40);
    // Widths are measured once per content (on a sample of the rows), not on
    // every layout pass: thousands of rows would make each resize slow.
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setResizeContentsPrecision(500);
    head->setHighlightSections(false);
    head->setSectionsClickable(false);

    // Cells hold one line of text each, so every row takes the lowest
    // height of the range (36 to 52 px) without measuring each row.
    QHeaderView* rowsHead = m_table->verticalHeader();
    rowsHead->setMinimumSectionSize(36);
    rowsHead->setDefaultSectionSize(36);
    rowsHead->setSectionResizeMode(QHeaderView::Fixed);

    // Text sizes follow the display scale: measure again after a change.
    AppTheme::bindColors(this, [this] { fitColumns(); });

    m_stack->addWidget(emptyPage);
    m_stack->addWidget(m_table);
    m_stack->setCurrentWidget(emptyPage);
}

// The delegated constructor finishes first, so the stack and the view exist before setModel()
// touches them.
ReportTable::ReportTable(QAbstractItemModel* model, QWidget* parent) : ReportTable(parent) {
    setModel(model);
}

void ReportTable::setModel(QAbstractItemModel* model) {
    // Drops the destroyed connection along with the others. Otherwise the old model, deleted
    // later, would clear the pointer to the new one.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    // The view connects itself to the model here, ahead of the connections below. Qt calls slots
    // in the order they were connected, so the view and its headers have taken in a change before
    // refresh() measures them. The view does not become the model's owner.
    m_table->setModel(model);
    if (model) {
        const auto changed = [this] {
            refresh();
        };
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        // A model may be deleted before the table; with the pointer cleared, refresh() and
        // fitColumns() treat that as having no model.
        connect(model, &QObject::destroyed, this, [this] { m_model = nullptr; });
    }
    refresh();
}

void ReportTable::setEmptyText(const QString& english) {
    m_emptyText = english;
    m_empty->setText(translateUiText(m_emptyText));
}

bool ReportTable::showsEmptyText() const {
    return m_stack->currentIndex() == 0;
}

// Brings the page in line with the model; no model counts as zero rows. With no rows it stops at
// the message, leaving column visibility and widths as they were until rows arrive.
void ReportTable::refresh() {
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const int columns = m_model->columnCount();
    for (int c = 0; c < columns; ++c) {
        const QVariant shown =
            m_model->headerData(c, Qt::Horizontal, TableModel::ColumnOnScreenRole);
        // Only an explicit false hides a column. A model that does not answer this role gives an
        // invalid variant, and the column stays visible.
        m_table->setColumnHidden(c, shown.isValid() && !shown.toBool());
    }
    // Measured after the columns are hidden or shown and before the table page comes forward, so
    // the table appears with its widths already set.
    fitColumns();
    m_stack->setCurrentIndex(1);
}

void ReportTable::fitColumns() {
    if (!m_model || m_model->rowCount() == 0) {
        return;
    }
    m_table->ensurePolished();  // the padding of the style sheet counts
    m_table->resizeColumnsToContents();
}

QString ReportTable::emptyText() {
    return QStringLiteral("Nothing to show for this period.");
}

// ---------------------------------------------------------------- SummaryTile

SummaryTile::SummaryTile(const QString& label, const QString& value, QColor colour, QWidget* parent)
    : QFrame(parent) {
    setMinimumWidth(140);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(m_label, 11);
    setTextColour(m_label, kGrey);

    m_value = new QLabel(value, this);
    m_value->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(m_value, 16, QFont::Bold);

    layout->addWidget(m_label);
    layout->addWidget(m_value);
    // Needs m_value to exist, since the colour goes to that label as well as to the painted box.
    setColour(colour);
}

void SummaryTile::setLabel(const QString& label) {
    m_label->setText(label);
}

void SummaryTile::setValue(const QString& value) {
    m_value->setText(value);
}

QString SummaryTile::label() const {
    return m_label->text();
}

QString SummaryTile::value() const {
    return m_value->text();
}

// One colour drives both the value's text and the box paintEvent() draws, so the label's palette
// and the tile's repaint are handled together.
void SummaryTile::setColour(QColor colour) {
    m_colour = colour;
    setTextColour(m_value, colour);
    update();
}

void SummaryTile::setBandLook() {
    m_band = true;
    setMinimumWidth(0);
    layout()->setContentsMargins(12, 10, 12, 10);
    AppTheme::setFontSize(m_label, 14);
    AppTheme::setFontSize(m_value, 17, QFont::Bold);
    m_value->setMinimumWidth(0);
    // With the Ignored policy and no minimum width, a long value no longer dictates how wide the
    // tile must be; the layout can make it narrower than its text.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    update();
}

void SummaryTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget. A 200 px wide tile is drawn from 0.5 to 199.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_band) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_colour, 0.10));
    } else {
        p.setPen(QPen(withOpacity(m_colour, 0.25), 1));
        p.setBrush(withOpacity(m_colour, 0.08));
    }
    p.drawRoundedRect(box, 10, 10);
}

// ---------------------------------------------------------------- DateRangeButton

DateRangeButton::DateRangeButton(const DateRange& range, QWidget* parent) : QPushButton(parent) {
    AppTheme::setButtonVariant(this, AppTheme::ButtonVariant::Outlined);
    setIconSize(QSize(18, 18));
    // An outlined button draws its text in the theme's primary colour.
    AppTheme::bindColors(this, [this] { setIcon(calendarIcon(AppTheme::current().primary)); });
    setRange(range);
    // The menu is checked at click time because setPresets() may come after construction. Without
    // presets a click goes straight to the date dialog; with them the menu opens and offers the
    // dialog as its last entry.
    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_menu)
            openPicker();
    });
}

void DateRangeButton::setPresets(const QList<ReportPeriodPreset>& presets) {
    if (!m_menu) {
        m_menu = new QMenu(this);
        setMenu(m_menu);
    }
    // Clearing deletes the actions this menu owns, and their connections with them, so presets can
    // be set repeatedly without old entries still firing.
    m_menu->clear();
    for (const ReportPeriodPreset& preset : presets) {
        QAction* action = m_menu->addAction(translateUiText(preset.label));
        action->setObjectName(QStringLiteral("preset_") + preset.key);
        const DateRange range{preset.period.from, preset.period.to};
        // The range is captured by value, as the list of presets may be gone by the time an entry
        // is picked.
        connect(action, &QAction::triggered, this, [this, range] { emit rangeChosen(range); });
    }
    m_menu->addSeparator();
    QAction* custom = m_menu->addAction(translateUiText(QStringLiteral("Custom range…")));
    custom->setObjectName(QStringLiteral("preset_custom"));
    connect(custom, &QAction::triggered, this, &DateRangeButton::openPicker);
}

void DateRangeButton::setRange(const DateRange& range) {
    m_range = range;
    setText(m_iconOnly ? QString() : labelFor(range));
}

void DateRangeButton::setIconOnly(bool iconOnly) {
    m_iconOnly = iconOnly;
    // Goes through setRange() with the unchanged range to rebuild the text: empty for the icon
    // alone, the two dates otherwise.
    setRange(m_range);
}

QString DateRangeButton::labelFor(const DateRange& range) {
    return showDate(isoDate(range.start)) + QStringLiteral(" → ") + showDate(isoDate(range.end));
}

QDate DateRangeButton::earliestDate() {
    return QDate(2017, 7, 1);
}

QDate DateRangeButton::latestDate() {
    // The added seconds are 366 days of 86,400 each, so on 10 January 2025 the latest date is 11
    // January 2026.
    return Clock::now().addSecs(31'622'400).date();
}

void DateRangeButton::openPicker() {
    // Window-modal and not blocking: the choice arrives through accepted().
    auto* dialog = new DateRangeDialog(m_range, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion on close is deferred to the event loop, so the dialog can still be read here.
    // Cancelling emits nothing and leaves the range as it was.
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { emit rangeChosen(dialog->range()); });
    dialog->open();
}

// ---------------------------------------------------------------- DateRangeDialog

DateRangeDialog::DateRangeDialog(const DateRange& initial, QWidget* parent) : QDialog(parent) {
    const QDate first = DateRangeButton::earliestDate();
    const QDate last = DateRangeButton::latestDate();
    const auto makeEdit = [this, first, last] {
        auto* edit = new QDateEdit(this);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        edit->setDateRange(first, last);
        return edit;
    };
    m_start = makeEdit();
    m_end = makeEdit();
    // Dates outside the bounds are pulled in by the edits themselves.
    m_start->setDate(initial.start.isValid() ? initial.start : Clock::today());
    // The start must be set before this line, and this minimum before the end date. An initial
    // range of 5 May to 1 May then opens as 5 May to 5 May, and an invalid end becomes a single
    // day.
    m_end->setMinimumDate(m_start->date());
    m_end->setDate(initial.end.isValid() ? initial.end : m_start->date());
    // Keeps the end from falling before the start while the user edits. With 10 to 15 May shown,
    // moving the start to 20 May pulls the end to 20 May; moving it back to 8 May only lowers the
    // limit and leaves the end alone.
    connect(m_start, &QDateEdit::dateChanged, this,
            [this](QDate start) { m_end->setMinimumDate(start); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* startLabel = new QLabel(this);
    auto* endLabel = new QLabel(this);
    auto* form = new QFormLayout;
    form->addRow(startLabel, m_start);
    form->addRow(endLabel, m_end);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    DialogKeys::install(this, buttons->button(QDialogButtonBox::Ok), DialogKeys::Escape::Cancels);
    bindUiTexts(this, [this, startLabel, endLabel] {
        setWindowTitle(translateUiText(QStringLiteral("Select range")));
        startLabel->setText(translateUiText(QStringLiteral("Start date")));
        endLabel->setText(translateUiText(QStringLiteral("End date")));
    });
}

// Reads the edits as they stand. The end's minimum follows the start, so the range never runs
// backwards; both dates may be equal.
DateRange DateRangeDialog::range() const {
    return {m_start->date(), m_end->date()};
}
