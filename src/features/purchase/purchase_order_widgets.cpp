/*
 * Shared pieces for the purchase order screens: the range of pickable days, a status badge, sheet
 * sizing, and a button that shows a date and opens a picker. The tile's date changes through
 * setDate(), which keeps the visible text and accessible name in step; pick() calls it and then
 * announces the choice.
 */
#include "features/purchase/purchase_order_widgets.h"

#include "core/models/purchase_order_display.h"
#include "core/platform/clock.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/pill.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace purchase_order_ui {

QDate firstPickableDay() {
    return QDate(2020, 1, 1);
}

// The range ends on 1 January itself: any day in 2025 gives 1 January 2030.
QDate lastPickableDay() {
    return QDate(Clock::today().year() + 5, 1, 1);
}

QLabel* statusBadge(const QString& status, QWidget* parent) {
    auto* pill =
        new Pill(status, ui::toneColor(purchase_order_display::statusTone(status)), parent);
    pill->setObjectName(QStringLiteral("statusBadge"));
    return pill;
}

// Measures the window under the sheet if it is visible, else the primary screen, else assumes 1366
// by 768. That last size gives 1280 by 706.
void sizeSheet(QDialog* sheet, QWidget* over) {
    QWidget* window = over ? over->window() : nullptr;
    QSize room = window && window->isVisible() ? window->size() : QSize(1366, 768);
    if (!window || !window->isVisible())
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            room = screen->availableSize();
    // Leaves 48 pixels free within limits of 360 and 1280: a room of 1000 gives 952, while 390
    // gives 360 rather than 342.
    const int width = std::min(1280, std::max(360, room.width() - 48));
    const int height = std::max(360, int(room.height() * 0.92));
    sheet->resize(width, height);
}

}  // namespace purchase_order_ui

PurchaseDateTile::PurchaseDateTile(const QString& label, std::optional<QDate> date, QWidget* parent)
    : QPushButton(parent), m_label(label) {
    setMinimumHeight(56);
    AppTheme::setButtonVariant(this, AppTheme::ButtonVariant::Field);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 6, 14, 6);
    column->setSpacing(2);
    QLabel* caption = ui::plainLabel(label, this);
    AppTheme::setTextStyle(caption, AppTheme::TextStyle::BodySmall);
    AppTheme::setTextTone(caption, AppTheme::Tone::Muted);
    // Lets clicks on the caption, and on the value below, reach the button underneath.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(caption);
    m_value = ui::plainLabel(QString(), this);
    m_value->setObjectName(QStringLiteral("dateValue"));
    m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_value);
    // Must follow the creation of m_value, which setDate() writes to.
    setDate(date);
    connect(this, &QPushButton::clicked, this, [this] { pick(); });
}

// Does not emit datePicked, so setting a date from code isn't reported as a user's choice.
void PurchaseDateTile::setDate(std::optional<QDate> date) {
    m_date = date;
    m_value->setText(purchase_order_display::dateText(date));
    setAccessibleName(m_label + QLatin1Char(' ') + m_value->text());
}

QString PurchaseDateTile::dateText() const {
    return m_value->text();
}

void PurchaseDateTile::pick() {
    // The picker opens on the tile's own date, else the fallback's, else today; the tile stays
    // unchanged until a day is picked.
    const QDate start = m_date ? *m_date : (m_fallback ? m_fallback() : Clock::today());
    QPointer<PurchaseDateTile> self(this);
    auto* dialog = new DatePickerDialog(
        start, purchase_order_ui::firstPickableDay(), purchase_order_ui::lastPickableDay(),
        [self](QDate picked) {
            if (!self)
                return;
            // The date is stored before the signal, so listeners already read the new value from
            // the tile.
            self->setDate(picked);
            emit self->datePicked(picked);
        },
        this);
    dialog->open();
}
