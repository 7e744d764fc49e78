#include "ui_base/widgets/report_table.h"

#include "core/platform/clock.h"
#include "ui_base/theme/app_theme.h"
#include "l10n/ui_text.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor kGrey = QColor::fromRgba(AppTheme::kMutedText);

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// A small calendar in the given colour, drawn so that the icon needs no icon
// theme and can follow a theme change.
QIcon calendarIcon(const QColor& colour) {
    const qreal dpr = 2.0;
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

// The style sheet that spaces the cells would paint over an item's own
// background, so row tints are filled here first.
class TintedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant tint = index.data(Qt::BackgroundRole);
        if (tint.canConvert<QBrush>()) {
            const QBrush brush = tint.value<QBrush>();
            if (brush.style() != Qt::NoBrush) {
                painter->fillRect(option.rect, brush);
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

}  // namespace

// ---------------------------------------------------------------- ReportTable

ReportTable::ReportTable(QWidget* parent) : QWidget(parent) {
    m_stack = new QStackedLayout(this);

    auto* emptyPage = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    m_empty = new QLabel(emptyPage);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    setTextColour(m_empty, kGrey);
    emptyLayout->addWidget(m_empty);
    bindUiTexts(m_empty, [label = m_empty] { label->setText(translateUiText(emptyText())); });

    m_table = new QTableWidget(this);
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

ReportTable::ReportTable(const QStringList& columns, const QList<QStringList>& rows,
                         const QSet<int>& numericColumns, const QList<QColor>& rowColours,
                         QWidget* parent)
    : ReportTable(parent) {
    setContent(columns, rows, numericColumns, rowColours);
}

void ReportTable::fitColumns() {
    if (m_table->rowCount() == 0) {
        return;
    }
    m_table->ensurePolished();  // the padding of the style sheet counts
    m_table->resizeColumnsToContents();
}

QString ReportTable::emptyText() {
    return QStringLiteral("Nothing to show for this period.");
}

void ReportTable::setContent(const QStringList& columns, const QList<QStringList>& rows,
                             const QSet<int>& numericColumns, const QList<QColor>& rowColours) {
    m_table->clear();
    if (rows.isEmpty()) {
        m_table->setRowCount(0);
        m_table->setColumnCount(0);
        m_stack->setCurrentIndex(0);
        return;
    }

    const int columnCount = int(columns.size());
    m_table->setColumnCount(columnCount);
    m_table->setRowCount(int(rows.size()));

    const auto alignmentOf = [&numericColumns](int column) {
        return Qt::AlignVCenter |
               (numericColumns.contains(column) ? Qt::AlignRight : Qt::AlignLeft);
    };

    for (int c = 0; c < columnCount; ++c) {
        auto* title = new QTableWidgetItem(columns.at(c));
        title->setTextAlignment(alignmentOf(c));
        m_table->setHorizontalHeaderItem(c, title);
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& cells = rows.at(r);
        const QColor tint = r < rowColours.size() ? rowColours.at(r) : QColor();
        // A short row leaves its last cells blank rather than reading past its end.
        for (int c = 0; c < columnCount; ++c) {
            auto* item = new QTableWidgetItem(c < cells.size() ? cells.at(c) : QString());
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(alignmentOf(c));
            if (tint.isValid()) {
                item->setBackground(tint);
            }
            m_table->setItem(r, c, item);
        }
    }
    fitColumns();
    m_stack->setCurrentIndex(1);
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
    setColour(colour);
}

void SummaryTile::setLabel(const QString& label) {
    m_label->setText(label);
}

void SummaryTile::setValue(const QString& value) {
    m_value->setText(value);
}

void SummaryTile::setColour(QColor colour) {
    m_colour = colour;
    setTextColour(m_value, colour);
    update();
}

void SummaryTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withOpacity(m_colour, 0.25), 1));
    p.setBrush(withOpacity(m_colour, 0.08));
    p.drawRoundedRect(box, 10, 10);
}

// ---------------------------------------------------------------- DateRangeButton

DateRangeButton::DateRangeButton(const DateRange& range, QWidget* parent) : QPushButton(parent) {
    AppTheme::setButtonVariant(this, AppTheme::ButtonVariant::Outlined);
    setIconSize(QSize(18, 18));
    // An outlined button draws its text in the theme's primary colour.
    AppTheme::bindColors(this, [this] { setIcon(calendarIcon(AppTheme::current().primary)); });
    setRange(range);
    connect(this, &QPushButton::clicked, this, &DateRangeButton::openPicker);
}

void DateRangeButton::setRange(const DateRange& range) {
    m_range = range;
    setText(labelFor(range));
}

QString DateRangeButton::labelFor(const DateRange& range) {
    return showDate(isoDate(range.start)) + QStringLiteral(" → ") + showDate(isoDate(range.end));
}

QDate DateRangeButton::earliestDate() {
    return QDate(2017, 7, 1);
}

QDate DateRangeButton::latestDate() {
    return Clock::now().addSecs(31'622'400).date();
}

void DateRangeButton::openPicker() {
    // Window-modal and not blocking: the choice arrives through accepted().
    auto* dialog = new DateRangeDialog(m_range, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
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
    m_end->setMinimumDate(m_start->date());
    m_end->setDate(initial.end.isValid() ? initial.end : m_start->date());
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
    bindUiTexts(this, [this, startLabel, endLabel] {
        setWindowTitle(translateUiText(QStringLiteral("Select range")));
        startLabel->setText(translateUiText(QStringLiteral("Start date")));
        endLabel->setText(translateUiText(QStringLiteral("End date")));
    });
}

DateRange DateRangeDialog::range() const {
    return {m_start->date(), m_end->date()};
}
