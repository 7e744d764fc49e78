/*
 * Shows the purchase bills as a searchable, paged list: a model fetches and holds the bills, a
 * delegate paints each as a two-line card, and the shared list screen supplies the frame around
 * them. The constructor joins these three and starts the first load. From then on, opening a row
 * or adding a bill pushes another page through pushAndReload.
 */
#include "features/purchase/purchase_invoices_screen.h"

#include "core/models/purchase_bill_detail.h"
#include "core/models/status_tone.h"
#include "core/repositories/purchase_repository.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QPainter>

namespace {

constexpr int kRowHeight = 72;
namespace display = purchase_bill_display;

DocumentListKind listKind() {
    DocumentListKind k;
    k.title = QStringLiteral("Bills");
    k.listName = QStringLiteral("billList");
    k.searchName = QStringLiteral("billSearch");
    k.searchHint = QStringLiteral("Search purchase invoices...");
    k.searchAsksServer = true;
    k.emptyTitle = QStringLiteral("No bills yet");
    k.emptyMessage = QStringLiteral("Record your first purchase bill to track payables.");
    k.emptyAction = QStringLiteral("Add Purchase");
    k.emptyGlyph = Glyph::Receipt;
    k.emptyColour = AppTheme::tone(AppTheme::Tone::Warning);
    k.refreshName = QStringLiteral("refreshButton");
    return k;
}

// One bill: an amber receipt badge, the vendor, number and date, and at the
// right the total above the status pill.
class BillRowDelegate : public DocumentRowDelegate {
public:
    explicit BillRowDelegate(QObject* parent)
        : DocumentRowDelegate(kRowHeight, QMargins(16, 4, 16, 4), parent),
          m_accent(AppTheme::tone(AppTheme::Tone::Warning)),
          m_icon(glyphs::icon(Glyph::Receipt, m_accent, 20)) {}

protected:
    // The right-hand column is drawn before the title, because the widths of the total and the
    // pill decide how much room the text on the left has. The delegate keeps no state per row:
    // each value painted here comes from the index.
    void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QRectF& card) const override {
        const AppTheme& theme = AppTheme::current();
        const QRectF badge = leadingBadge(card);
        paintIconBadge(p, badge, m_icon, m_accent);
        const qreal left = badge.right() + 12;
        const qreal right = card.right() - 12;

        // The total fills 10 to 32 px below the card's top and the pill 38 to 56, so the two never
        // overlap. drawTrailing returns the width that the title must avoid.
        const int totalW = drawTrailing(p, QRectF(left, card.top() + 10, right - left, 22),
                                        index.data(display::TotalTextRole).toString(),
                                        fontOf(option, 15, QFont::Bold), theme.onSurface);
        const QString status = index.data(display::StatusRole).toString();
        const QFont pillFont = fontOf(option, 10, QFont::Bold);
        const int pillW = QFontMetrics(pillFont).horizontalAdvance(status) + 12;
        paintPill(p, QRectF(right - pillW, card.top() + 38, pillW, 18), status,
                  ui::toneColor(StatusTone(index.data(display::StatusToneRole).toInt())), pillFont);

        // The wider of total and pill sets the limit, with a 16 px gap. With left 60, right 388, a
        // total of 80 and a pill of 50, the text gets 388 - 80 - 16 - 60 = 232 px. On a very
        // narrow card the floor of 40 keeps the width from reaching zero or going negative.
        const qreal textW = std::max<qreal>(40, right - std::max(totalW, pillW) - 16 - left);
        drawTitleAndSubtitle(p, option, index, card, left, textW,
                             index.data(display::SubtitleRole).toString(), 36);
    }

private:
    QColor m_accent;
    QIcon m_icon;
};

}  // namespace

PurchaseInvoicesScreen::PurchaseInvoicesScreen(PageSource source, QWidget* parent)
    : DocumentListScreen(listKind(), parent) {
    setObjectName(QStringLiteral("PurchaseInvoicesScreen"));
    // An empty std::function throws when called, so the repository is put in its place before the
    // source is handed on.
    if (!source)
        source = [](int page, QString search) {
            return PurchaseRepository::instance().getPurchaseInvoicesPage(page, search);
        };
    m_model = new PagedListModel<PurchaseBill>(&display::listRole, this);
    setModel(m_model, new BillRowDelegate(this));
    setPages<PurchaseBill>(m_model, std::move(source));
    showBody();
    runShowingErrors(this, [this] { return load(); });
}

// The row must be one the model holds. The bill is turned into a value first and captured by copy,
// so the push does not depend on the row still being there later.
void PurchaseInvoicesScreen::open(int row) {
    // The detail takes the row as a map, as every screen that opens a bill does.
    const QVariant bill = QVariant::fromValue(m_model->at(row).toJson());
    runShowingErrors(this, [this, bill] {
        return pushAndReload(QStringLiteral("/purchase-invoices/detail"), bill);
    });
}

void PurchaseInvoicesScreen::create() {
    runShowingErrors(this, [this] {
        return pushAndReload(QStringLiteral("/purchase-invoices/add"), QVariant());
    });
}
