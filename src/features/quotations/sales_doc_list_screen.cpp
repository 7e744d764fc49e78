/*
 * Turns a document kind into a working list: its texts and icons configure the base screen, a
 * delegate paints the rows, and a page source feeds the model. The constructor connects these and
 * starts the first load. Opening a row or creating a document pushes a route and reloads
 * afterwards.
 */
#include "features/quotations/sales_doc_list_screen.h"

#include "ui_base/widgets/message_bar.h"

#include <QPainter>

namespace {

constexpr int kRowHeight = 72;

DocumentListKind listKind(SalesDocKind kind, const SalesDocListTexts& t) {
    const bool order = kind == SalesDocKind::Order;
    DocumentListKind k;
    k.title = t.title;
    k.listName = QStringLiteral("documentList");
    k.searchName = QStringLiteral("documentSearch");
    k.searchHint = t.searchHint;
    k.searchAsksServer = true;
    k.emptyTitle = t.emptyTitle;
    k.emptyMessage = t.emptyMessage;
    k.emptyAction = t.emptyAction;
    k.emptyGlyph = order ? Glyph::Cart : Glyph::Document;
    k.emptyColour = AppTheme::tone(AppTheme::Tone::Brand);
    return k;
}

// One document as a list row: a round badge, the party, number and date,
// and the total at the right.
class DocRowDelegate : public DocumentRowDelegate {
public:
    DocRowDelegate(bool order, QObject* parent)
        : DocumentRowDelegate(kRowHeight, QMargins(16, 4, 16, 4), parent),
          m_colour(AppTheme::tone(order ? AppTheme::Tone::Brand : AppTheme::Tone::Muted)),
          m_icon(glyphs::icon(order ? Glyph::Cart : Glyph::Document, m_colour, 20)) {}

protected:
    void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QRectF& card) const override {
        const AppTheme& theme = AppTheme::current();
        const QRectF badge = leadingBadge(card);
        paintIconBadge(p, badge, m_icon, m_colour);
        const qreal left = badge.right() + 12;
        const qreal right = card.right() - 12;
        // The total is drawn first because its width decides how much room the title has. With
        // left 60, right 360 and a total 80 wide, the text gets 360 - 80 - 16 - 60 = 204; a very
        // wide total still leaves it 40.
        const int totalW = drawTrailing(p, QRectF(left, card.top(), right - left, card.height()),
                                        index.data(SalesDocListModel::TotalTextRole).toString(),
                                        fontOf(option, 15, QFont::Bold), theme.onSurface);
        const qreal textW = std::max<qreal>(40, right - totalW - 16 - left);
        drawTitleAndSubtitle(p, option, index, card, left, textW,
                             index.data(SalesDocListModel::SubtitleRole).toString(), 34);
    }

private:
    QColor m_colour;
    QIcon m_icon;
};

}  // namespace

// The base is initialised before m_texts, so the texts are looked up separately for listKind
// rather than read from a member that does not exist yet.
SalesDocListScreen::SalesDocListScreen(SalesDocKind kind, PageSource source, QWidget* parent)
    : DocumentListScreen(listKind(kind, SalesDocListTexts::of(kind)), parent),
      m_texts(SalesDocListTexts::of(kind)) {
    m_model = new SalesDocListModel(this);
    setModel(m_model, new DocRowDelegate(kind == SalesDocKind::Order, this));
    // Model and page source must be in place before load() runs at the end of this constructor.
    setPages<SalesDoc>(m_model, std::move(source));
    showBody();
    runShowingErrors(this, [this] { return load(); });
}

void SalesDocListScreen::open(int row) {
    // The record is copied out of the model now, since the reload after the pushed page returns
    // may replace the rows.
    const QVariant record = QVariant::fromValue(m_model->at(row));
    const QString route = m_texts.detailRoute;
    runShowingErrors(this, [this, route, record] { return pushAndReload(route, record); });
}

void SalesDocListScreen::create() {
    const QString route = m_texts.addRoute;
    runShowingErrors(this, [this, route] { return pushAndReload(route, QVariant()); });
}
