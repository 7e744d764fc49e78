/*
 * Shows the invoices of a chosen period as tickable lines, exports the picked ones as e-Invoice or
 * e-way bill JSON, and lets the user enter an IRN or e-way bill number for one invoice. A load
 * fills m_rows, showRows turns the rows that pass the B2B filter into widgets, and
 * refreshSelection brings boxes and buttons in line with m_selected. That id list, not the state
 * of the checkboxes, is the selection the exports receive. Saving a number reloads the list, which
 * also drops the selection.
 */
#include "features/gst_tools/einvoice_tab.h"

#include "core/platform/clock.h"
#include "core/repositories/business_tools_repository.h"
#include "features/business/einvoice_actions.h"
#include "l10n/ui_text.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One invoice's line: a tap anywhere on it picks or drops the invoice.
class CandidateLine : public QWidget {
public:
    CandidateLine(QCheckBox* box, QWidget* parent) : QWidget(parent), m_box(box) {}

protected:
    // A release outside the line does nothing, so a press can be called off by dragging away.
    // click() is used rather than setChecked() because it emits clicked, the signal showRows
    // connects to toggle().
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->click();
        QWidget::mouseReleaseEvent(event);
    }

private:
    QCheckBox* m_box;
};

}  // namespace

// The widgets must all exist before showRows() at the end, since it and refreshSelection() use
// them without null checks. The loader likewise has to be set before reload().
EInvoiceTab::EInvoiceTab(QWidget* parent)
    : ReportScreen(QStringLiteral("e-Invoice / e-Way Bill"), parent) {
    setObjectName(QStringLiteral("EInvoiceTab"));
    setEmbedded();
    // The period starts as the current month up to today: on 17 March it runs from 1 March to 17
    // March.
    const QDateTime now = Clock::now();
    enablePeriod(DateRange{QDate(now.date().year(), now.date().month(), 1), now.date()});

    m_b2bChip = new QPushButton(translateUiText(QStringLiteral("B2B only")));
    m_b2bChip->setObjectName(QStringLiteral("b2bOnlyChip"));
    m_b2bChip->setCheckable(true);
    m_b2bChip->setChecked(m_b2bOnly);
    AppTheme::setButtonVariant(m_b2bChip, AppTheme::ButtonVariant::Chip);
    connect(m_b2bChip, &QPushButton::clicked, this, [this](bool on) { setB2bOnly(on); });
    addControl(m_b2bChip);

    m_einvoiceButton = new QPushButton;
    m_einvoiceButton->setObjectName(QStringLiteral("einvoiceJsonButton"));
    AppTheme::setButtonVariant(m_einvoiceButton, AppTheme::ButtonVariant::Filled);
    AppTheme::bindColors(m_einvoiceButton, [b = m_einvoiceButton] {
        b->setIcon(glyphs::icon(Glyph::Barcode, AppTheme::current().onPrimary, 18));
    });
    connect(m_einvoiceButton, &QPushButton::clicked, this, [this] {
        // A QCoro task starts at once and keeps running after its handle is destroyed, so letting
        // run go out of scope does not cancel the export.
        const QCoro::Task<> run = EInvoiceActions::exportEInvoiceJson(this, m_selected);
    });
    addControl(m_einvoiceButton);

    m_ewayBillButton = new QPushButton;
    m_ewayBillButton->setObjectName(QStringLiteral("ewayBillJsonButton"));
    AppTheme::setButtonVariant(m_ewayBillButton, AppTheme::ButtonVariant::Outlined);
    AppTheme::bindColors(m_ewayBillButton, [b = m_ewayBillButton] {
        b->setIcon(glyphs::icon(Glyph::Truck, AppTheme::tone(AppTheme::Tone::Brand), 18));
    });
    connect(m_ewayBillButton, &QPushButton::clicked, this, [this] {
        const QCoro::Task<> run = EInvoiceActions::exportEwayBillJson(this, m_selected);
    });
    addControl(m_ewayBillButton);
    addControl(new QWidget, 1);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    setBody(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget* note = addNote(
        QStringLiteral("Select invoices → download JSON → upload on the IRP / e-way bill portal "
                       "→ tap an invoice to save the IRN or EWB number. e-Invoicing is mandatory "
                       "above ₹5 crore turnover; e-way bills for goods over ₹50,000."),
        column);
    note->setObjectName(QStringLiteral("einvoiceNote"));
    m_empty = ui::plainLabel(translateUiText(QStringLiteral("No invoices in this period.")), body);
    m_empty->setObjectName(QStringLiteral("einvoiceEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(24, 24, 24, 24);
    column->addWidget(m_empty);

    m_card = new OutlineCard(body);
    m_card->setObjectName(QStringLiteral("einvoiceCard"));
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(8, 4, 8, 4);
    cardColumn->setSpacing(0);
    m_selectAll = new QCheckBox(translateUiText(QStringLiteral("Select all")), m_card);
    m_selectAll->setObjectName(QStringLiteral("selectAllBox"));
    AppTheme::setFontSize(m_selectAll, 14, QFont::Bold);
    m_selectAll->setContentsMargins(8, 6, 8, 6);
    // clicked reports only user action, so the setChecked() in refreshSelection() cannot come back
    // here and change the selection.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool on) { setAllVisible(on); });
    cardColumn->addWidget(m_selectAll);
    auto* divider = new QFrame(m_card);
    divider->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
    cardColumn->addWidget(divider);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(0);
    cardColumn->addLayout(m_lines);
    column->addWidget(m_card);
    column->addStretch(1);

    setLoader([this]() -> QCoro::Task<Apply> {
        // A load starts with nothing picked.
        m_selected.clear();
        refreshSelection();
        const DateRange range = period();
        auto request =
            BusinessToolsRepository::instance().getEInvoiceCandidates(range.start, range.end);
        QList<einvoice::Candidate> rows = co_await std::move(request);
        // The reply is handed back as a closure; m_rows and the lines stay as they were until it
        // is run.
        co_return [this, rows = std::move(rows)] {
            m_rows = rows;
            showRows();
        };
    });
    showRows();
    reload();
}

// Keeps the order of m_rows. Select all works on this list too, so it affects just what the filter
// lets through.
QList<einvoice::Candidate> EInvoiceTab::visibleRows() const {
    if (!m_b2bOnly)
        return m_rows;
    QList<einvoice::Candidate> out;
    for (const einvoice::Candidate& c : m_rows)
        if (c.isB2b())
            out.append(c);
    return out;
}

// Returns null when the invoice has no line at present, for instance because the B2B filter hides
// it.
QCheckBox* EInvoiceTab::rowBox(int id) const {
    for (const QPointer<QCheckBox>& box : m_boxes)
        if (box && box->property("invoiceId").toInt() == id)
            return box;
    return nullptr;
}

// Changes which lines are shown but leaves m_selected alone: an invoice picked earlier and now
// filtered out still counts in the button totals and is still exported.
void EInvoiceTab::setB2bOnly(bool on) {
    m_b2bOnly = on;
    const QSignalBlocker quiet(m_b2bChip);
    m_b2bChip->setChecked(on);
    showRows();
}

// Decides from m_selected rather than from the box, then lets refreshSelection() set the box to
// match.
void EInvoiceTab::toggle(int id) {
    if (m_selected.contains(id))
        m_selected.removeAll(id);
    else
        m_selected.append(id);
    refreshSelection();
}

void EInvoiceTab::setAllVisible(bool on) {
    for (const einvoice::Candidate& c : visibleRows()) {
        // The check keeps ids unique and earlier picks in place: with 5 and 3 picked, Select all
        // over 3, 5, 8 gives 5, 3, 8. Clearing removes the visible ids only.
        if (on && !m_selected.contains(c.id))
            m_selected.append(c.id);
        else if (!on)
            m_selected.removeAll(c.id);
    }
    refreshSelection();
}

QCoro::Task<> EInvoiceTab::enterIrn(int id) {
    QPointer<EInvoiceTab> self(this);
    auto entry = EInvoiceActions::enterIrn(this, id);
    // The tab may be destroyed while the entry is awaited, so self is tested after the await and
    // before reload() touches the object.
    if (co_await std::move(entry) && self)
        reload();
}

QCoro::Task<> EInvoiceTab::enterEwayBill(int id) {
    QPointer<EInvoiceTab> self(this);
    auto entry = EInvoiceActions::enterEwayBill(this, id);
    if (co_await std::move(entry) && self)
        reload();
}

void EInvoiceTab::showRows() {
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Once out of the layout the line would stay painted until its deferred deletion,
            // hence the hide. deleteLater() also lets a line's own signal handler finish if it led
            // here.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Old boxes can outlive this call, so they are dropped now; otherwise rowBox() could return
    // one for an id that also has a new box.
    m_boxes.clear();
    const QList<einvoice::Candidate> visible = visibleRows();
    m_empty->setVisible(visible.isEmpty());
    m_card->setVisible(!visible.isEmpty());
    const QIcon more = glyphs::icon(Glyph::Menu, AppTheme::tone(AppTheme::Tone::Muted), 18);
    for (const einvoice::Candidate& c : visible) {
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("rowBox"));
        box->setProperty("invoiceId", c.id);
        // The box carries no text of its own, so a screen reader needs the invoice's title here.
        box->setAccessibleName(c.title());
        auto* line = new CandidateLine(box, m_card);
        line->setObjectName(QStringLiteral("candidateLine"));
        box->setParent(line);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(8, 4, 4, 4);
        row->setSpacing(8);
        row->addWidget(box, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = ui::plainLabel(c.title(), line);
        title->setObjectName(QStringLiteral("candidateTitle"));
        AppTheme::setFontSize(title, 14, QFont::DemiBold);
        auto* subtitle = ui::plainLabel(c.subtitle(), line);
        subtitle->setObjectName(QStringLiteral("candidateSubtitle"));
        AppTheme::setFontSize(subtitle, 12);
        muteText(subtitle);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* menuButton = new QToolButton(line);
        menuButton->setObjectName(QStringLiteral("rowMenuButton"));
        menuButton->setIcon(more);
        menuButton->setAutoRaise(true);
        menuButton->setToolTip(translateUiText(QStringLiteral("Enter IRN or e-way bill no.")));
        menuButton->setAccessibleName(menuButton->toolTip());
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        // The menu and click handlers run long after the loop, when c no longer exists, so they
        // capture a copy of the id.
        const int id = c.id;
        menu->addAction(translateUiText(QStringLiteral("Enter IRN")), this,
                        [this, id] { const QCoro::Task<> run = enterIrn(id); });
        menu->addAction(translateUiText(QStringLiteral("Enter e-way bill no.")), this,
                        [this, id] { const QCoro::Task<> run = enterEwayBill(id); });
        menuButton->setMenu(menu);
        row->addWidget(menuButton, 0, Qt::AlignVCenter);
        connect(box, &QCheckBox::clicked, this, [this, id] { toggle(id); });
        m_lines->addWidget(line);
        m_boxes << box;
    }
    // New boxes start unticked; this restores the ticks of invoices that were already picked, as
    // after a filter change.
    refreshSelection();
}

void EInvoiceTab::refreshSelection() {
    const int n = int(m_selected.size());
    m_einvoiceButton->setText(translateUiText(QStringLiteral("e-Invoice JSON")) +
                              QStringLiteral(" (%1)").arg(n));
    m_ewayBillButton->setText(translateUiText(QStringLiteral("e-Way Bill JSON")) +
                              QStringLiteral(" (%1)").arg(n));
    m_einvoiceButton->setEnabled(n > 0);
    m_ewayBillButton->setEnabled(n > 0);
    bool all = !m_boxes.isEmpty();
    for (const QPointer<QCheckBox>& box : m_boxes) {
        if (!box)
            continue;
        const bool on = m_selected.contains(box->property("invoiceId").toInt());
        const QSignalBlocker quiet(box);
        box->setChecked(on);
        all = all && on;
    }
    const QSignalBlocker quiet(m_selectAll);
    m_selectAll->setChecked(all);
}
