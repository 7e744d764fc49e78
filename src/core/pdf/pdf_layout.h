#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;

// A small layout layer over QPainter for printed documents: blocks that
// measure themselves for a width and paint into a rectangle, and a document
// that flows blocks over pages with a header and footer on every page.
// Sizes are points (the writer runs at 72 dots per inch).
namespace pdf {

// What every block measures and paints with.
struct Context {
    QPaintDevice* device = nullptr;  // text is laid out for this device
    QStringList families;            // font families, fallbacks after the first
};

struct TextStyle {
    double size = 9;
    bool bold = false;
    QColor color = QColor(0, 0, 0);
};

struct Span {
    QString text;
    TextStyle style;
};

class Block {
public:
    virtual ~Block() = default;
    // The width the block takes when given at most `maxWidth`.
    virtual double naturalWidth(const Context& ctx, double maxWidth) const = 0;
    // The height at `width`.
    virtual double height(const Context& ctx, double width) const = 0;
    virtual void paint(const Context& ctx, QPainter& p, const QRectF& rect) const = 0;

    // A block that may break across pages (tables, between their rows).
    virtual bool splittable() const { return false; }
    // The part that fits into `available` at `width` and the rest; a null
    // first part when not even a first piece fits.
    using Split = std::pair<std::shared_ptr<const Block>, std::shared_ptr<const Block>>;
    virtual Split split(const Context&, double, double) const { return {}; }
};
using BlockPtr = std::shared_ptr<const Block>;

enum class Align { Start, Center, End, Stretch };

// ---- Leaves ---------------------------------------------------------------

// Wrapping text of styled spans; "\n" breaks a line.
BlockPtr text(std::vector<Span> spans, Qt::Alignment align = Qt::AlignLeft);
BlockPtr text(const QString& text, TextStyle style, Qt::Alignment align = Qt::AlignLeft);
// Empty space; as wide as `width` in a row, as high as `height` in a column.
BlockPtr gap(double width, double height);
// A line `thickness` thick centred in a strip `strip` high; `width` 0 fills.
BlockPtr rule(double thickness, QColor color, double strip, bool dashed = false, double width = 0);
// An image no higher than `maxHeight` (a smaller one keeps its size, one
// pixel to a point), aspect kept, centred in its box.
BlockPtr image(QImage img, double maxHeight);
// A square of dark modules (row by row, `size` × `size`), `side` points wide.
BlockPtr modules(std::vector<bool> dark, int size, double side);

// ---- Containers -----------------------------------------------------------

struct BoxStyle {
    QMarginsF padding;
    QColor fill;    // invalid: none
    QColor border;  // invalid: none
    double borderWidth = 0.5;
    double radius = 0;
    double width = 0;     // 0: fills the width it is given
    bool shrink = false;  // as wide as its content (plus padding)
    bool dashedBorder = false;
};
BlockPtr box(BlockPtr child, BoxStyle style);

// Children one under the other, each placed by `cross`.
BlockPtr column(std::vector<BlockPtr> children, Align cross = Align::Stretch);

// A child of a row: fixed width, a share of the rest (flex), or its natural
// width.
struct Cell {
    BlockPtr block;
    double fixed = 0;  // > 0: this width
    double flex = 0;   // > 0: this share of what is left
    static Cell natural(BlockPtr b) { return {std::move(b), 0, 0}; }
    static Cell width(BlockPtr b, double w) { return {std::move(b), w, 0}; }
    static Cell grow(BlockPtr b, double f = 1) { return {std::move(b), 0, f}; }
};
// Children side by side; `cross` places them vertically (Stretch: top).
BlockPtr row(std::vector<Cell> cells, Align cross = Align::Start);
// `child` at its natural width, placed at the start, centre or end.
BlockPtr aligned(BlockPtr child, Align align);
// `child` with a bar `barWidth` wide along its left edge and `space` between.
BlockPtr leftBar(BlockPtr child, double barWidth, QColor color, double space);

// ---- Tables ---------------------------------------------------------------

struct Column {
    double width = 0;  // fixed width; 0 with flex
    double flex = 0;   // share of the remaining width
};
struct TableStyle {
    QMarginsF cellPadding{4, 5, 4, 5};
    QColor grid;  // invalid: no grid
    double gridWidth = 0.5;
    QColor headerFill;
    std::vector<QColor> rowFills;  // cycled over the body rows; empty: none
    bool repeatHeader = true;      // the header row again on each page
};
// A table that breaks between rows; `header` may be empty.
BlockPtr table(std::vector<Column> columns, std::vector<BlockPtr> header,
               std::vector<std::vector<BlockPtr>> rows, TableStyle style);

// ---- Documents ------------------------------------------------------------

struct PageSetup {
    QSizeF size{595.28, 841.89};  // A4 portrait
    QMarginsF margins{30, 30, 30, 30};
};

// Page header and footer: built for a page number (from 1) and page count.
using PageBlock = std::function<BlockPtr(int page, int count)>;

class Document {
public:
    PageSetup page;
    PageBlock header;
    PageBlock footer;
    std::vector<BlockPtr> body;
    QString title;

    // The document as PDF bytes. Raises AppError when it cannot be written.
    QByteArray render(const QStringList& families) const;
    // The pages of the flow: for each page the body blocks and their places.
    struct Placed {
        BlockPtr block;
        QRectF rect;
    };
    std::vector<std::vector<Placed>> paginate(const Context& ctx) const;
    // The height of one page that holds the header, the whole body and the
    // footer without a break (roll paper).
    double measuredHeight(const QStringList& families) const;
};

}  // namespace pdf
