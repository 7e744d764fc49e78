/*
 * Draws a draft invoice as a sheet and keeps it in step with the entry being edited. The
 * constructor lays out the fixed frame with blank labels; showEntry then turns the entry and the
 * business into plain strings and feeds them to setHeader, setRowCount and setTotals. Those three
 * compare the input with what is already placed and touch the widgets only where the structure
 * differs, while setIfChanged deals with single texts. Item widgets are children of the sheet but
 * are also held by Row structs, so deleting a row and destroying the panel take different paths.
 */
#include "features/invoices/invoice_preview_panel.h"

#include "core/models/invoice_entry_display.h"
#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/theme/theme_colours.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Stored as a number and turned into a QColor where it is used; QColor::fromRgba also reads the
// alpha byte, so the value has to carry one.
constexpr QRgb kGrey = AppTheme::toneRgb(AppTheme::Tone::Muted);

// An invalid colour, the default, leaves the label's palette alone, so the text follows the
// inherited colour instead of a fixed one.
QLabel* text(const QString& t, QWidget* parent, double size = 12, int weight = QFont::Normal,
             const QColor& colour = {}) {
    QLabel* l = ui::plainLabel(t, parent);
    AppTheme::setFontSize(l, size, QFont::Weight(weight));
    if (colour.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    return l;
}

}  // namespace

// One line of the item table as placed.
struct InvoicePreviewPanel::Row {
    QWidget* shade = nullptr;
    QWidget* itemBox = nullptr;
    QLabel* name = nullptr;
    QLabel* description = nullptr;
    QLabel* qty = nullptr;
    QLabel* price = nullptr;
    QLabel* amount = nullptr;

    // Deletes the widgets that sit directly on the sheet; Qt takes a deleted widget out of its
    // layout. The name and description labels are left out because they are children of itemBox
    // and die with it, so deleting them here as well would free them twice. Null pointers are
    // harmless, which the panel's destructor relies on.
    ~Row() {
        for (QWidget* w : {shade, itemBox, static_cast<QWidget*>(qty), static_cast<QWidget*>(price),
                           static_cast<QWidget*>(amount)})
            delete w;
    }
};

namespace {

// Sets a label's text only when it differs (a new text relays the sheet).
void setIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// Empties a layout at once, widgets included, but keeps the layout itself for refilling. Pointers
// to the removed labels dangle afterwards, so callers must drop theirs, as setTotals does with
// m_totalLabels. Stretches hold neither a widget nor a layout and are simply freed.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        // For a nested layout the item and the inner layout are the same object, so this also
        // frees the layout that the recursion has just emptied.
        delete item;
    }
}

}  // namespace

// Builds everything that does not depend on an entry. The band, the item rows below the headings
// and the totals stay empty until showEntry fills them.
InvoicePreviewPanel::InvoicePreviewPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("invoicePreview"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    bar->addWidget(text(QStringLiteral("Live Preview"), this, 14, QFont::Bold));
    bar->addStretch(1);
    QLabel* draft = ui::plainLabel(QStringLiteral("DRAFT"), this);
    AppTheme::setBadge(draft, AppTheme::Tone::Warning, AppTheme::BadgeShape::Line);
    bar->addWidget(draft);
    v->addLayout(bar);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(line, AppTheme::SurfaceRole::Divider);
    v->addWidget(line);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    v->addWidget(m_scroll, 1);

    const QColor accent = AppTheme::tone(AppTheme::Tone::Brand);
    const QColor grey = QColor::fromRgba(kGrey);
    // Has no parent yet: it gets one when its row layout joins the holder's layout further down,
    // and the scroll area then takes ownership of the holder.
    auto* sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("previewSheet"));
    sheet->setMaximumWidth(kSheetMaxWidth);
    AppTheme::setSurfaceRole(sheet, AppTheme::SurfaceRole::Card);
    auto* sv = new QVBoxLayout(sheet);
    sv->setContentsMargins(0, 0, 0, 12);
    sv->setSpacing(10);

    // Header band.
    m_band = new QFrame(sheet);
    // A plain frame does not paint its own background, so without this the brand colour set as
    // Window would not show and the white header text would lose its contrast.
    m_band->setAutoFillBackground(true);
    QPalette band = m_band->palette();
    band.setColor(QPalette::Window, accent);
    band.setColor(QPalette::WindowText, Qt::white);
    m_band->setPalette(band);
    auto* bh = new QHBoxLayout(m_band);
    bh->setContentsMargins(14, 12, 14, 12);
    m_bandLeft = new QVBoxLayout;
    m_bandRight = new QVBoxLayout;
    bh->addLayout(m_bandLeft, 1);
    bh->addLayout(m_bandRight);
    sv->addWidget(m_band);

    // Bill to.
    auto* bill = new QHBoxLayout;
    bill->setContentsMargins(14, 0, 14, 0);
    auto* bl = new QVBoxLayout;
    bl->addWidget(text(QStringLiteral("BILL TO"), sheet, 10, QFont::Bold, grey));
    m_billName = text(QString(), sheet, 13, QFont::DemiBold);
    // With an ignored width hint a long customer name cannot push the sheet wider; it gets
    // whatever width the column has.
    m_billName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bl->addWidget(m_billName);
    m_billPhone = text(QString(), sheet, 11, QFont::Normal, grey);
    bl->addWidget(m_billPhone);
    m_billGstin = text(QString(), sheet, 11, QFont::Normal, grey);
    bl->addWidget(m_billGstin);
    bill->addLayout(bl, 1);
    auto* br = new QVBoxLayout;
    QLabel* pay = text(QStringLiteral("PAYMENT"), sheet, 10, QFont::Bold, grey);
    pay->setAlignment(Qt::AlignRight);
    br->addWidget(pay);
    m_payment = text(QString(), sheet, 13, QFont::DemiBold);
    m_payment->setAlignment(Qt::AlignRight);
    br->addWidget(m_payment);
    br->addStretch(1);
    bill->addLayout(br);
    sv->addLayout(bill);

    // Items.
    m_table = new QGridLayout;
    m_table->setContentsMargins(14, 0, 14, 0);
    m_table->setHorizontalSpacing(4);
    m_table->setVerticalSpacing(0);
    // Spare width is shared 4:2:2:2. On a sheet 740 wide, the margins take 28 and the three gaps
    // 12, so the item column gets about 280 and the others about 140 each, unless a cell needs
    // more.
    m_table->setColumnStretch(0, 4);
    for (int c = 1; c < 4; ++c) m_table->setColumnStretch(c, 2);
    const QStringList heads = {QStringLiteral("Item"), QStringLiteral("Qty"),
                               QStringLiteral("Price"), QStringLiteral("Amount")};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                    Qt::AlignRight};
    for (int c = 0; c < 4; ++c) {
        QLabel* h = text(heads[c], sheet, 11, QFont::Bold, grey);
        h->setAlignment(aligns[c] | Qt::AlignVCenter);
        // The headings occupy grid row 0, which is why item i is placed in grid row i + 1 by
        // setRowCount.
        m_table->addWidget(h, 0, c);
    }
    sv->addLayout(m_table);

    // Totals.
    m_totalsBox = new QVBoxLayout;
    m_totalsBox->setContentsMargins(14, 0, 14, 0);
    sv->addLayout(m_totalsBox);
    sv->addStretch(1);

    // The sheet keeps a page's proportions on very wide windows.
    auto* holder = new QWidget;
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(16, 16, 16, 16);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The stretch of 1000 against 1 on either side gives the sheet nearly all the width until it
    // reaches its maximum; what is left is then split evenly. With 1000 pixels available the sheet
    // takes 760 and each side 120.
    centred->addWidget(sheet, 1000);
    centred->addStretch(1);
    hv->addLayout(centred);
    hv->addStretch(1);
    m_scroll->setWidget(holder);
    m_sheet = sheet;
}

// Nulling the pointers turns the deletes in ~Row into no-ops, so only the structs are freed here.
// The widgets are still alive at this point and are destroyed afterwards by QWidget's own
// destructor, along with the other children.
InvoicePreviewPanel::~InvoicePreviewPanel() {
    for (Row* row : m_rowWidgets) {
        // The widgets go with the sheet.
        row->shade = row->itemBox = row->qty = row->price = row->amount = nullptr;
        delete row;
    }
}

// Reads the labels rather than the entry, so it reports what is really on the sheet. The
// description under the item name is not included.
QStringList InvoicePreviewPanel::itemRow(int row) const {
    if (row < 0 || row >= m_rowWidgets.size())
        return {};
    const Row* r = m_rowWidgets[row];
    return {r->name->text(), r->qty->text(), r->price->text(), r->amount->text()};
}

// The pointer is good only until setRowCount drops that row, so it should not be kept across a
// showEntry call.
QLabel* InvoicePreviewPanel::cellLabel(int row, int column) const {
    if (row < 0 || row >= m_rowWidgets.size())
        return nullptr;
    const Row* r = m_rowWidgets[row];
    switch (column) {
        case 0:
            return r->name;
        case 1:
            return r->qty;
        case 2:
            return r->price;
        case 3:
            return r->amount;
        default:
            return nullptr;
    }
}

// Replaces the whole band when either list differs from the last one placed. The left list from
// showEntry holds at least the business name, so the first call does build the band.
void InvoicePreviewPanel::setHeader(const QStringList& left, const QStringList& right,
                                    bool addressLast) {
    if (left == m_headerLeft && right == m_headerRight)
        return;
    clearLayout(m_bandLeft);
    clearLayout(m_bandRight);
    m_header.clear();
    const auto head = [&](QVBoxLayout* col, const QString& t, bool first, Qt::Alignment align) {
        QLabel* l =
            text(t, m_band, first ? 15 : 10, first ? QFont::Bold : QFont::Normal, Qt::white);
        l->setAlignment(align);
        l->setWordWrap(true);
        col->addWidget(l);
        m_header << t;
        return l;
    };
    for (int i = 0; i < left.size(); ++i) {
        QLabel* l = head(m_bandLeft, left[i], i == 0, Qt::AlignLeft);
        // Caps the address at two lines of text plus 2 pixels: a line spacing of 13 gives 28. The
        // i > 0 test keeps the business name out of this cap.
        if (addressLast && i > 0 && i == left.size() - 1)
            l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 2);
    }
    for (int i = 0; i < right.size(); ++i) head(m_bandRight, right[i], i == 0, Qt::AlignRight);
    // The stretches push the shorter column to the top of the band; clearLayout removes them again
    // before the next build.
    m_bandLeft->addStretch(1);
    m_bandRight->addStretch(1);
    m_headerLeft = left;
    m_headerRight = right;
}

// Adds and removes rows at the end only, so the remaining rows keep their widgets and position.
// New rows are blank, and the caller has to write their texts.
void InvoicePreviewPanel::setRowCount(int count) {
    while (m_rowWidgets.size() > count) delete m_rowWidgets.takeLast();
    const QColor grey = QColor::fromRgba(kGrey);
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                    Qt::AlignRight};
    while (m_rowWidgets.size() < count) {
        const int i = int(m_rowWidgets.size());
        auto* r = new Row;
        // Created before the cells because later siblings are stacked above earlier ones; it spans
        // all four columns behind them. Counting from 0, the odd rows get the shaded name, so the
        // second and fourth lines are tinted.
        r->shade = new QWidget(m_sheet);
        if (i % 2 == 1)  // the theme shades it
            r->shade->setObjectName(QStringLiteral("previewShaded"));
        m_table->addWidget(r->shade, i + 1, 0, 1, 4);
        r->itemBox = new QWidget(m_sheet);
        auto* bv = new QVBoxLayout(r->itemBox);
        bv->setContentsMargins(0, 4, 0, 4);
        bv->setSpacing(0);
        r->name = text(QString(), r->itemBox, 12);
        r->name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bv->addWidget(r->name);
        r->description = text(QString(), r->itemBox, 10, QFont::Normal, grey);
        // Starts from the label's current font to keep its size while adding italics. The height
        // cap below is measured from this font, so it has to come after.
        QFont f = r->description->font();
        f.setItalic(true);
        r->description->setFont(f);
        r->description->setWordWrap(true);
        r->description->setMaximumHeight(r->description->fontMetrics().lineSpacing() * 2 + 2);
        r->description->hide();
        bv->addWidget(r->description);
        m_table->addWidget(r->itemBox, i + 1, 0);
        // Maps grid columns 1 to 3 onto the struct's members, so one loop can create the three
        // labels and store each in its own field.
        QLabel** cells[] = {&r->qty, &r->price, &r->amount};
        for (int c = 1; c < 4; ++c) {
            QLabel* l = text(QString(), m_sheet, 12, c == 3 ? QFont::DemiBold : QFont::Normal);
            l->setAlignment(aligns[c] | Qt::AlignVCenter);
            m_table->addWidget(l, i + 1, c);
            *cells[c - 1] = l;
        }
        m_rowWidgets.append(r);
    }
}

// Labels in the same order mean the same structure, and then only values are written. Switching to
// inter-state turns Taxable, CGST, SGST, Total into Taxable, IGST, Total, which forces a rebuild.
// Colour and weight are applied only when rebuilding, so a given label should keep one style.
void InvoicePreviewPanel::setTotals(const QList<TotalLine>& lines) {
    bool same = lines.size() == m_totals.size();
    for (int i = 0; same && i < lines.size(); ++i) same = lines[i].label == m_totals[i].first;
    if (!same) {
        clearLayout(m_totalsBox);
        m_totalLabels.clear();
        const QColor grey = QColor::fromRgba(kGrey);
        const QColor accent = AppTheme::tone(AppTheme::Tone::Brand);
        for (const TotalLine& line : lines) {
            if (line.bold) {
                // The separator is not recorded in m_totalLabels, so that list keeps exactly one
                // pair per line and can be indexed like the input.
                auto* sep = new QFrame(m_sheet);
                sep->setFrameShape(QFrame::HLine);
                AppTheme::setSurfaceRole(sep, AppTheme::SurfaceRole::Divider);
                m_totalsBox->addWidget(sep);
            }
            auto* row = new QHBoxLayout;
            const QColor lc = line.colour.isValid() ? line.colour : grey;
            // Plain values take the page's text colour: the sheet is white in
            // the light theme, where a pale value could not be read.
            const QColor vc = line.colour;
            const double size = line.bold ? 14 : 12;
            const int weight = line.bold ? QFont::Bold : QFont::Normal;
            // On a bold line the label uses the inherited text colour and the value the brand
            // colour, whatever colour the line carries. Other lines use their own colour for both
            // parts, with grey as the label's fallback.
            QLabel* l = text(line.label, m_sheet, size, weight, line.bold ? QColor() : lc);
            QLabel* v = text(QString(), m_sheet, size, weight, line.bold ? accent : vc);
            row->addWidget(l);
            row->addStretch(1);
            row->addWidget(v);
            m_totalsBox->addLayout(row);
            m_totalLabels.append(std::pair<QLabel*, QLabel*>(l, v));
        }
    }
    m_totals.clear();
    for (int i = 0; i < lines.size(); ++i) {
        setIfChanged(m_totalLabels[i].second, lines[i].value);
        m_totals.append(std::pair<QString, QString>(lines[i].label, lines[i].value));
    }
}

// The entry's totals are computed once and the blocks are then updated from top to bottom. Safe to
// call repeatedly with the same entry, since unchanged texts are not set again.
void InvoicePreviewPanel::showEntry(const InvoiceEntry& entry, const PreviewBusiness& business) {
    const QColor amber = AppTheme::tone(AppTheme::Tone::Warning);
    const InvoiceTotals totals = entry.totals();

    // The name goes first because setHeader prints the first line larger, and the address goes
    // last because that is the line it may cap. Empty details are skipped so they leave no blank
    // lines.
    QStringList left{business.name};
    if (!business.gstin.isEmpty())
        left << QStringLiteral("GSTIN: ") + business.gstin;
    if (!business.phone.isEmpty())
        left << business.phone;
    if (!business.address.isEmpty())
        left << business.address;
    QStringList right{
        QStringLiteral("INVOICE"), QStringLiteral("#DRAFT"),
        QStringLiteral("Date: ") + invoice_display::previewDateText(entry.date.date())};
    if (entry.dueDate)
        right << QStringLiteral("Due: ") + invoice_display::previewDateText(*entry.dueDate);
    setHeader(left, right, !business.address.isEmpty());

    // Without a customer the name becomes a dash, and the phone and GSTIN become empty, which
    // hides their labels.
    m_billTo = entry.customer ? entry.customer->name : QStringLiteral("—");
    setIfChanged(m_billName, m_billTo);
    const QString phone = entry.customer ? entry.customer->phone : QString();
    const QString gstin = entry.customer && !entry.customer->gstin.isEmpty()
                              ? QStringLiteral("GSTIN: ") + entry.customer->gstin
                              : QString();
    setIfChanged(m_billPhone, phone);
    m_billPhone->setVisible(!phone.isEmpty());
    setIfChanged(m_billGstin, gstin);
    m_billGstin->setVisible(!gstin.isEmpty());
    setIfChanged(m_payment, entry.paymentMode);

    // Must come before the loop, which indexes m_rowWidgets by the entry's item positions.
    setRowCount(int(entry.items.size()));
    for (int i = 0; i < entry.items.size(); ++i) {
        const InvoiceEntryLine& line = entry.items[i];
        Row* r = m_rowWidgets[i];
        const Money price = line.price();
        const Money total = line.total();
        setIfChanged(r->name, line.product ? line.product->name : QStringLiteral("—"));
        const QString desc = line.descriptionText.trimmed();
        setIfChanged(r->description, desc);
        // isHidden reports the label's own hide flag even while the panel is not on screen, which
        // isVisible would not. The call is made only when that flag disagrees with the text.
        if (r->description->isHidden() != desc.isEmpty())
            r->description->setVisible(!desc.isEmpty());
        setIfChanged(r->qty, invoice_display::previewQuantity(line));
        // A price or total of zero or less shows as a dash, so a line still being filled in does
        // not read as a real amount.
        setIfChanged(r->price,
                     price > 0 ? CurrencyUtils::format(price.toDouble()) : QStringLiteral("—"));
        setIfChanged(r->amount,
                     total > 0 ? CurrencyUtils::format(total.toDouble()) : QStringLiteral("—"));
    }

    const auto money = [](Money m) {
        return CurrencyUtils::format(m.toDouble());
    };
    QList<TotalLine> lines;
    const auto add = [&lines](const QString& label, const QString& value, const QColor& colour = {},
                              bool bold = false) {
        TotalLine line;
        line.label = label;
        line.value = value;
        line.colour = colour;
        line.bold = bold;
        lines.append(line);
    };
    if (totals.totalDiscount > 0)
        add(QStringLiteral("Discount"), QStringLiteral("-") + money(totals.totalDiscount), amber);
    // Lite mode leaves out the taxable value, taxes, flat discount and TCS, so a discounted lite
    // entry has two lines, Discount and Total. Optional lines appear only above zero, and their
    // coming and going is what changes the label list.
    if (!entry.liteMode) {
        add(QStringLiteral("Taxable"), money(totals.subtotal));
        if (entry.isInterState) {
            add(QStringLiteral("IGST"), money(totals.igst));
        } else {
            add(QStringLiteral("CGST"), money(totals.cgst));
            add(QStringLiteral("SGST"), money(totals.sgst));
        }
        if (totals.flatDiscount > 0)
            add(QStringLiteral("Flat Discount"), QStringLiteral("-") + money(totals.flatDiscount),
                amber);
        if (totals.tcsAmount > 0)
            add(QStringLiteral("TCS"), money(totals.tcsAmount));
    }
    add(QStringLiteral("Total"), money(totals.grandTotal), {}, true);
    setTotals(lines);
}
