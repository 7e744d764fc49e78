#include "features/invoices/invoice_preview_panel.h"

#include "core/models/invoice_entry_display.h"
#include "core/utils/currency_utils.h"
#include "core/widgets/ui_helpers.h"
#include "ui_base/theme/app_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr QRgb kGrey = 0xFF7A8FA6;
constexpr QRgb kLight = 0xFFF0F4FF;

QString settingText(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isString())
        return v.toString();
    return v.toVariant().toString();
}

QLabel* text(const QString& t, QWidget* parent, double size = 12, int weight = QFont::Normal,
             const QColor& colour = {}) {
    QLabel* l = ui::plainLabel(t, parent);
    AppTheme::setFontSize(l, size, QFont::Weight(weight));
    if (colour.isValid())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return l;
}

}  // namespace

PreviewBusiness PreviewBusiness::fromSettings(const QJsonObject& settings) {
    PreviewBusiness b;
    const QJsonValue name = settings.value(QStringLiteral("business_name"));
    if (!name.isUndefined() && !name.isNull())
        b.name = settingText(name);
    b.gstin = settingText(settings.value(QStringLiteral("gstin")));
    b.phone = settingText(settings.value(QStringLiteral("phone")));
    b.address = settingText(settings.value(QStringLiteral("address")));
    return b;
}

InvoicePreviewPanel::InvoicePreviewPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("invoicePreview"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    bar->addWidget(text(QStringLiteral("Live Preview"), this, 14, QFont::Bold));
    bar->addStretch(1);
    QLabel* draft = text(QStringLiteral("DRAFT"), this, 10, QFont::Bold);
    draft->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 4px; "
                                        "padding: 1px 6px;")
                             .arg(AppTheme::tone(AppTheme::Tone::Warning).name()));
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
}

void InvoicePreviewPanel::showEntry(const InvoiceEntry& entry, const PreviewBusiness& business) {
    m_rows.clear();
    m_totals.clear();
    m_header.clear();
    const QColor accent = QColor::fromRgba(AppTheme::kAccent);
    const QColor grey = QColor::fromRgba(kGrey);
    const QColor amber = AppTheme::tone(AppTheme::Tone::Warning);
    const InvoiceTotals totals = entry.totals();

    auto* sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("previewSheet"));
    AppTheme::setSurfaceRole(sheet, AppTheme::SurfaceRole::Card);
    auto* v = new QVBoxLayout(sheet);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(10);

    // Header band.
    auto* band = new QFrame(sheet);
    band->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(accent.name()));
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(14, 12, 14, 12);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    const auto head = [&](QVBoxLayout* col, const QString& t, double size, int weight,
                          Qt::Alignment align) {
        QLabel* l = text(t, band, size, weight, Qt::white);
        l->setAlignment(align);
        l->setWordWrap(true);
        col->addWidget(l);
        m_header << t;
        return l;
    };
    head(left, business.name, 15, QFont::Bold, Qt::AlignLeft);
    if (!business.gstin.isEmpty())
        head(left, QStringLiteral("GSTIN: ") + business.gstin, 10, QFont::Normal, Qt::AlignLeft);
    if (!business.phone.isEmpty())
        head(left, business.phone, 10, QFont::Normal, Qt::AlignLeft);
    if (!business.address.isEmpty()) {
        QLabel* a = head(left, business.address, 10, QFont::Normal, Qt::AlignLeft);
        a->setMaximumHeight(a->fontMetrics().lineSpacing() * 2 + 2);
    }
    const Qt::Alignment r = Qt::AlignRight;
    head(right, QStringLiteral("INVOICE"), 15, QFont::Bold, r);
    head(right, QStringLiteral("#DRAFT"), 10, QFont::Normal, r);
    head(right, QStringLiteral("Date: ") + invoice_display::previewDateText(entry.date.date()), 10,
         QFont::Normal, r);
    if (entry.dueDate)
        head(right, QStringLiteral("Due: ") + invoice_display::previewDateText(*entry.dueDate), 10,
             QFont::Normal, r);
    left->addStretch(1);
    right->addStretch(1);
    bh->addLayout(left, 1);
    bh->addLayout(right);
    v->addWidget(band);

    // Bill to.
    auto* bill = new QHBoxLayout;
    bill->setContentsMargins(14, 0, 14, 0);
    auto* bl = new QVBoxLayout;
    bl->addWidget(text(QStringLiteral("BILL TO"), sheet, 10, QFont::Bold, grey));
    m_billTo = entry.customer ? entry.customer->name : QStringLiteral("—");
    bl->addWidget(text(m_billTo, sheet, 13, QFont::DemiBold));
    if (entry.customer && !entry.customer->phone.isEmpty())
        bl->addWidget(text(entry.customer->phone, sheet, 11, QFont::Normal, grey));
    if (entry.customer && !entry.customer->gstin.isEmpty())
        bl->addWidget(text(QStringLiteral("GSTIN: ") + entry.customer->gstin, sheet, 11,
                           QFont::Normal, grey));
    bill->addLayout(bl, 1);
    auto* br = new QVBoxLayout;
    QLabel* pay = text(QStringLiteral("PAYMENT"), sheet, 10, QFont::Bold, grey);
    pay->setAlignment(r);
    br->addWidget(pay);
    QLabel* mode = text(entry.paymentMode, sheet, 13, QFont::DemiBold);
    mode->setAlignment(r);
    br->addWidget(mode);
    br->addStretch(1);
    bill->addLayout(br);
    v->addLayout(bill);

    // Items.
    auto* table = new QGridLayout;
    table->setContentsMargins(14, 0, 14, 0);
    table->setHorizontalSpacing(4);
    table->setVerticalSpacing(0);
    table->setColumnStretch(0, 4);
    for (int c = 1; c < 4; ++c) table->setColumnStretch(c, 2);
    const QStringList heads = {QStringLiteral("Item"), QStringLiteral("Qty"),
                               QStringLiteral("Price"), QStringLiteral("Amount")};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                    Qt::AlignRight};
    for (int c = 0; c < 4; ++c) {
        QLabel* h = text(heads[c], sheet, 11, QFont::Bold, grey);
        h->setAlignment(aligns[c] | Qt::AlignVCenter);
        table->addWidget(h, 0, c);
    }
    const QColor shade = AppTheme::current().divider;
    for (int i = 0; i < entry.items.size(); ++i) {
        const InvoiceEntryLine& line = entry.items[i];
        const double price = line.price().toDouble();
        const double total = line.total().toDouble();
        const QStringList cells = {
            line.product ? line.product->name : QStringLiteral("—"),
            invoice_display::previewQuantity(line),
            price > 0 ? CurrencyUtils::format(price) : QStringLiteral("—"),
            total > 0 ? CurrencyUtils::format(total) : QStringLiteral("—"),
        };
        m_rows << cells;
        auto* rowBg = new QWidget(sheet);
        if (i % 2 == 1) {
            rowBg->setObjectName(QStringLiteral("previewShaded"));
            rowBg->setStyleSheet(QStringLiteral("background: %1;").arg(ui::rgbaText(shade, 0.5)));
        }
        table->addWidget(rowBg, i + 1, 0, 1, 4);
        for (int c = 0; c < 4; ++c) {
            QWidget* cell = nullptr;
            if (c == 0) {
                auto* box = new QWidget(sheet);
                auto* bv = new QVBoxLayout(box);
                bv->setContentsMargins(0, 4, 0, 4);
                bv->setSpacing(0);
                QLabel* name = text(cells[0], box, 12);
                name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                bv->addWidget(name);
                const QString desc = line.descriptionText.trimmed();
                if (!desc.isEmpty()) {
                    QLabel* d = text(desc, box, 10, QFont::Normal, grey);
                    QFont f = d->font();
                    f.setItalic(true);
                    d->setFont(f);
                    d->setWordWrap(true);
                    d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
                    bv->addWidget(d);
                }
                cell = box;
            } else {
                QLabel* l = text(cells[c], sheet, 12, c == 3 ? QFont::DemiBold : QFont::Normal);
                l->setAlignment(aligns[c] | Qt::AlignVCenter);
                cell = l;
            }
            table->addWidget(cell, i + 1, c);
        }
    }
    v->addLayout(table);

    // Totals.
    auto* sep = new QFrame(sheet);
    sep->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(sep, AppTheme::SurfaceRole::Divider);
    auto* tv = new QVBoxLayout;
    tv->setContentsMargins(14, 0, 14, 0);
    const auto totalRow = [&](const QString& label, const QString& value, const QColor& colour,
                              bool bold = false) {
        auto* row = new QHBoxLayout;
        const QColor lc = colour.isValid() ? colour : grey;
        const QColor vc = colour.isValid() ? colour : QColor::fromRgba(kLight);
        row->addWidget(text(label, sheet, bold ? 14 : 12, bold ? QFont::Bold : QFont::Normal,
                            bold ? QColor() : lc));
        row->addStretch(1);
        row->addWidget(text(value, sheet, bold ? 14 : 12, bold ? QFont::Bold : QFont::Normal,
                            bold ? accent : vc));
        tv->addLayout(row);
        m_totals.append({label, value});
    };
    const auto money = [](Money m) {
        return CurrencyUtils::format(m.toDouble());
    };
    if (totals.totalDiscount > 0)
        totalRow(QStringLiteral("Discount"), QStringLiteral("-") + money(totals.totalDiscount),
                 amber);
    if (!entry.liteMode) {
        totalRow(QStringLiteral("Taxable"), money(totals.subtotal), {});
        if (entry.isInterState) {
            totalRow(QStringLiteral("IGST"), money(totals.igst), {});
        } else {
            totalRow(QStringLiteral("CGST"), money(totals.cgst), {});
            totalRow(QStringLiteral("SGST"), money(totals.sgst), {});
        }
        if (totals.flatDiscount > 0)
            totalRow(QStringLiteral("Flat Discount"),
                     QStringLiteral("-") + money(totals.flatDiscount), amber);
        if (totals.tcsAmount > 0)
            totalRow(QStringLiteral("TCS"), money(totals.tcsAmount), {});
    }
    tv->addWidget(sep);
    totalRow(QStringLiteral("Total"), money(totals.grandTotal), {}, true);
    v->addLayout(tv);
    v->addStretch(1);

    auto* holder = new QWidget;
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(16, 16, 16, 16);
    hv->addWidget(sheet);
    hv->addStretch(1);
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(holder);
    m_sheet = sheet;
    if (old)
        old->deleteLater();
}
