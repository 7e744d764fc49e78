/*
 * Lays out a tree of blocks and paints it into a PDF. A parent first asks a child for its natural
 * width, then for its height at a chosen width, and at last paints it into a rectangle of that
 * size; both passes must work out the same widths, or content would overlap. Document::paginate
 * stacks the body blocks into pages and splits tables between rows, and Document::render paints
 * those pages with their headers and footers. Texts and tables remember their last measurement, so
 * repeated questions at one width cost little. Lengths are in points, since the writer runs at 72
 * units to the inch.
 */
#include "core/pdf/pdf_layout.h"

#include "core/utils/app_error.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace pdf {
namespace {

// Slack in points for comparing sums of doubles. Without it a rounding error could wrap a text
// that fits exactly or push a block onto the next page.
constexpr double kEps = 0.01;

// Measuring and drawing both take their fonts from here, so the line breaks found while measuring
// hold on paper. Hinting is off because it would fit glyph widths to a coarse 72-per-inch grid.
QFont fontFor(const Context& ctx, const TextStyle& style) {
    QFont font;
    font.setFamilies(ctx.families);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures for scripts that read without shaping: "fi" and "ffi" stay
    // letters that copy and search as typed. Devanagari is still shaped.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// A run of differently styled spans laid out as one text. The QTextLayout is made on first use,
// when a Context with a device is at hand, and afterwards only its lines are broken again. The
// const methods change this cached state, so a block must be used by one thread at a time.
class TextBlock final : public Block {
public:
    TextBlock(std::vector<Span> spans, Qt::Alignment align)
        : m_spans(std::move(spans)), m_align(align) {
        for (const Span& s : m_spans) m_text += s.text;
        // QTextLayout breaks lines at the line separator, not at '\n'. It replaces one character
        // by one, so the span offsets counted in layout still match.
        m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    }

    double naturalWidth(const Context& ctx, double maxWidth) const override {
        layout(ctx, maxWidth);
        // The widest line plus a hair, so that laying the text out again at exactly this width
        // does not wrap that line.
        return std::min(maxWidth, m_natural + kEps);
    }
    double height(const Context& ctx, double width) const override {
        layout(ctx, width);
        return m_height;
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        // Needed even after measuring, as the last question may have been for another width; at
        // the same width it returns at once.
        layout(ctx, rect.width());
        m_layout->draw(&p, rect.topLeft());
    }

private:
    // Breaks the text into lines for `width` and records the total height and the widest line.
    // Text, fonts and options are set on the first call only.
    void layout(const Context& ctx, double width) const {
        if (m_layout && m_width == width)
            return;
        if (!m_layout) {
            // The first span's font serves as the base of the layout; each span then overrides it
            // for its own range.
            const TextStyle base = m_spans.empty() ? TextStyle{} : m_spans.front().style;
            m_layout = std::make_unique<QTextLayout>(m_text, fontFor(ctx, base), ctx.device);
            QList<QTextLayout::FormatRange> formats;
            int start = 0;
            for (const Span& s : m_spans) {
                QTextCharFormat format;
                format.setFont(fontFor(ctx, s.style));
                format.setForeground(s.style.color);
                // Ranges follow each other without holes: spans of 5 and 3 characters give starts
                // 0 and 5.
                formats.append({start, int(s.text.size()), format});
                start += int(s.text.size());
            }
            m_layout->setFormats(formats);
            QTextOption option(m_align);
            // Breaks between words, but inside a word that is wider than the line, so a long
            // number stays within its cell.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            // Design metrics keep glyph widths fractional instead of rounding them to whole device
            // units, which here would be whole points.
            option.setUseDesignMetrics(true);
            m_layout->setTextOption(option);
            m_layout->setCacheEnabled(true);
        }
        m_layout->beginLayout();
        double y = 0;
        double natural = 0;
        for (QTextLine line = m_layout->createLine(); line.isValid();
             line = m_layout->createLine()) {
            // At least one point, so a cell left with no width still gets lines. The width must be
            // set before the height is read, because setting it is what fills the line.
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
            natural = std::max(natural, double(line.naturalTextWidth()));
        }
        m_layout->endLayout();
        m_width = width;
        m_height = y;
        m_natural = natural;
    }

    std::vector<Span> m_spans;
    QString m_text;
    Qt::Alignment m_align;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable double m_width = -1;
    mutable double m_height = 0;
    mutable double m_natural = 0;
};

// Empty space. Document::paginate recognises this class by type to drop space at a page break, so
// a spacer built from another block would not be dropped.
class GapBlock final : public Block {
public:
    GapBlock(double w, double h) : m_w(w), m_h(h) {}
    double naturalWidth(const Context&, double maxWidth) const override {
        return std::min(m_w, maxWidth);
    }
    double height(const Context&, double) const override { return m_h; }
    void paint(const Context&, QPainter&, const QRectF&) const override {}

private:
    double m_w, m_h;
};

// A horizontal line in the vertical middle of a strip: thickness 1 in a strip of 10 is drawn 5
// points below the top. The strip is never lower than the line is thick, and a width of 0 or less
// means the full width.
class RuleBlock final : public Block {
public:
    RuleBlock(double thickness, QColor color, double strip, bool dashed, double width)
        : m_thickness(thickness),
          m_color(color),
          m_strip(strip),
          m_dashed(dashed),
          m_width(width) {}
    double naturalWidth(const Context&, double maxWidth) const override {
        return m_width > 0 ? std::min(m_width, maxWidth) : maxWidth;
    }
    double height(const Context&, double) const override { return std::max(m_strip, m_thickness); }
    void paint(const Context&, QPainter& p, const QRectF& rect) const override {
        QPen pen(m_color, m_thickness);
        // Flat caps end the line exactly at its edges; square ones would add half the thickness at
        // each end and narrow the gaps between dashes.
        pen.setCapStyle(Qt::FlatCap);
        // Qt counts dash lengths in pen widths: at thickness 0.5 this gives dashes of 2 points and
        // blanks of 1.5.
        if (m_dashed)
            pen.setDashPattern({4, 3});
        p.save();
        p.setPen(pen);
        const double y = rect.top() + rect.height() / 2;
        const double w = m_width > 0 ? std::min(m_width, rect.width()) : rect.width();
        p.drawLine(QPointF(rect.left(), y), QPointF(rect.left() + w, y));
        p.restore();
    }

private:
    double m_thickness;
    QColor m_color;
    double m_strip;
    bool m_dashed;
    double m_width;
};

// An image centred in a strip of fixed height. It is shrunk to that height but not enlarged:
// 400x200 with a limit of 50 becomes 100x50, while a smaller image keeps one point per pixel.
class ImageBlock final : public Block {
public:
    ImageBlock(QImage img, double maxHeight) : m_img(std::move(img)), m_maxHeight(maxHeight) {
        const double w = m_img.width(), h = m_img.height();
        if (h > m_maxHeight && h > 0) {
            m_size = QSizeF(w * m_maxHeight / h, m_maxHeight);
        } else {
            m_size = QSizeF(w, h);
        }
    }
    double naturalWidth(const Context&, double maxWidth) const override {
        return std::min(m_size.width(), maxWidth);
    }
    // The full limit even for a lower image, so the space taken does not depend on the picture.
    double height(const Context&, double) const override { return std::max(m_maxHeight, 0.0); }
    void paint(const Context&, QPainter& p, const QRectF& rect) const override {
        // A second reduction when the given width is too small, keeping the proportions: 100x50 in
        // a width of 60 becomes 60x30, with the spare height shared above and below.
        QSizeF s = m_size;
        if (s.width() > rect.width() && s.width() > 0)
            s *= rect.width() / s.width();
        const QRectF target(rect.left() + (rect.width() - s.width()) / 2,
                            rect.top() + (rect.height() - s.height()) / 2, s.width(), s.height());
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_img);
        p.restore();
    }

private:
    QImage m_img;
    double m_maxHeight;
    QSizeF m_size;
};

// A square grid of modules, such as a QR symbol, stored row by row: module (x, y) is at y * size +
// x.
class ModulesBlock final : public Block {
public:
    ModulesBlock(std::vector<bool> dark, int size, double side)
        : m_dark(std::move(dark)), m_size(size), m_side(side) {}
    double naturalWidth(const Context&, double maxWidth) const override {
        return std::min(m_side, maxWidth);
    }
    double height(const Context&, double) const override { return m_side; }
    void paint(const Context&, QPainter& p, const QRectF& rect) const override {
        // A missing or too short grid paints nothing, which keeps the indexing below in range; the
        // block still takes its space.
        if (m_size <= 0 || int(m_dark.size()) < m_size * m_size)
            return;
        // The side of one module: 25 modules on a side of 75 points are 3 points each.
        const double unit = m_side / m_size;
        // Runs of dark modules along each row, drawn in one call without
        // antialiasing so neighbouring runs leave no seams.
        QList<QRectF> runs;
        for (int y = 0; y < m_size; ++y) {
            int x = 0;
            while (x < m_size) {
                if (!m_dark[size_t(y * m_size + x)]) {
                    ++x;
                    continue;
                }
                // The run goes from here to the next light module or the row's end: dark, dark,
                // light, dark gives one run of two modules at 0 and one of a single module at 3.
                const int start = x;
                while (x < m_size && m_dark[size_t(y * m_size + x)]) ++x;
                runs.append(QRectF(rect.left() + start * unit, rect.top() + y * unit,
                                   (x - start) * unit, unit));
            }
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0));
        p.drawRects(runs);
        p.restore();
    }

private:
    std::vector<bool> m_dark;
    int m_size;
    double m_side;
};

// Padding, fill and border around a child, which may be null; the box is then as high as its
// vertical padding.
class BoxBlock final : public Block {
public:
    BoxBlock(BlockPtr child, BoxStyle style) : m_child(std::move(child)), m_style(style) {}
    // A set width wins, then a box that does not shrink takes all it is offered, and a shrinking
    // one takes its child's width plus padding: a child of 50 with 8 on each side gives 66.
    double naturalWidth(const Context& ctx, double maxWidth) const override {
        if (m_style.width > 0)
            return std::min(m_style.width, maxWidth);
        if (!m_style.shrink)
            return maxWidth;
        const double padH = m_style.padding.left() + m_style.padding.right();
        const double inner =
            m_child ? m_child->naturalWidth(ctx, std::max(0.0, maxWidth - padH)) : 0;
        return std::min(maxWidth, inner + padH);
    }
    double height(const Context& ctx, double width) const override {
        const double padH = m_style.padding.left() + m_style.padding.right();
        const double inner = m_child ? m_child->height(ctx, std::max(0.0, width - padH)) : 0;
        // The border adds nothing to the size, so the padding has to leave room for it.
        return inner + m_style.padding.top() + m_style.padding.bottom();
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        const bool hasBorder = m_style.border.isValid() && m_style.borderWidth > 0;
        if (m_style.fill.isValid() || hasBorder) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            // A pen draws centred on the outline, so the shape is moved in by half the border to
            // keep the stroke inside the rectangle: 0.5 points for a border of 1.
            const double inset = hasBorder ? m_style.borderWidth / 2 : 0;
            const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
            if (hasBorder) {
                QPen pen(m_style.border, m_style.borderWidth);
                if (m_style.dashedBorder)
                    pen.setDashPattern({4, 3});
                p.setPen(pen);
            } else {
                p.setPen(Qt::NoPen);
            }
            p.setBrush(m_style.fill.isValid() ? QBrush(m_style.fill) : QBrush(Qt::NoBrush));
            if (m_style.radius > 0)
                p.drawRoundedRect(r, m_style.radius, m_style.radius);
            else
                p.drawRect(r);
            p.restore();
        }
        // Painted after the fill, which would otherwise cover it, and outside the save/restore
        // pair, so the child starts with the caller's painter state.
        if (m_child)
            m_child->paint(ctx, p, rect.marginsRemoved(m_style.padding));
    }

private:
    BlockPtr m_child;
    BoxStyle m_style;
};

// The width a child gets inside `width`. Both height and paint go through this, so a text wraps
// the same way in each and the reserved height fits.
double placedWidth(const Context& ctx, const BlockPtr& b, Align cross, double width) {
    return cross == Align::Stretch ? width : b->naturalWidth(ctx, width);
}

// Stacks its children from top to bottom without spacing of its own. `cross` decides their width
// and horizontal place: Stretch gives them the full width, the others their natural width.
class ColumnBlock final : public Block {
public:
    ColumnBlock(std::vector<BlockPtr> children, Align cross)
        : m_children(std::move(children)), m_cross(cross) {}
    double naturalWidth(const Context& ctx, double maxWidth) const override {
        double w = 0;
        for (const BlockPtr& c : m_children) w = std::max(w, c->naturalWidth(ctx, maxWidth));
        return w;
    }
    double height(const Context& ctx, double width) const override {
        double h = 0;
        for (const BlockPtr& c : m_children)
            h += c->height(ctx, placedWidth(ctx, c, m_cross, width));
        return h;
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        double y = rect.top();
        for (const BlockPtr& c : m_children) {
            const double w = placedWidth(ctx, c, m_cross, rect.width());
            const double h = c->height(ctx, w);
            double x = rect.left();
            // Start and Stretch need no shift, so only the other two are handled.
            if (m_cross == Align::Center)
                x += (rect.width() - w) / 2;
            else if (m_cross == Align::End)
                x += rect.width() - w;
            c->paint(ctx, p, QRectF(x, y, w, h));
            y += h;
        }
    }

private:
    std::vector<BlockPtr> m_children;
    Align m_cross;
};

// Sets cells side by side and is as high as the tallest. Here `cross` is vertical: Stretch gives
// each cell the row's height, the others leave a cell its own height and move it.
class RowBlock final : public Block {
public:
    RowBlock(std::vector<Cell> cells, Align cross) : m_cells(std::move(cells)), m_cross(cross) {}
    double naturalWidth(const Context& ctx, double maxWidth) const override {
        double sum = 0;
        for (const Cell& c : m_cells) {
            // A flexible cell takes all the space there is, so the row as a whole asks for the
            // full width.
            if (c.flex > 0)
                return maxWidth;
            sum += c.fixed > 0 ? c.fixed : c.block->naturalWidth(ctx, maxWidth);
        }
        return std::min(sum, maxWidth);
    }
    double height(const Context& ctx, double width) const override {
        const std::vector<double> widths = widthsFor(ctx, width);
        double h = 0;
        for (size_t i = 0; i < m_cells.size(); ++i)
            h = std::max(h, m_cells[i].block->height(ctx, widths[i]));
        return h;
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        const std::vector<double> widths = widthsFor(ctx, rect.width());
        double x = rect.left();
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const BlockPtr& b = m_cells[i].block;
            // Measured again for the unstretched cases, because a cell placed in the middle or at
            // the end needs its own height to find its top.
            const double h = m_cross == Align::Stretch ? rect.height() : b->height(ctx, widths[i]);
            double y = rect.top();
            if (m_cross == Align::Center)
                y += (rect.height() - h) / 2;
            else if (m_cross == Align::End)
                y += rect.height() - h;
            b->paint(ctx, p, QRectF(x, y, widths[i], h));
            x += widths[i];
        }
    }

private:
    // Cells without flex are served first, from left to right; what remains is shared out by flex.
    // In a width of 500 with a fixed cell of 100 and flexes of 1 and 3, the flexible cells get 100
    // and 300. height and paint both use this.
    std::vector<double> widthsFor(const Context& ctx, double width) const {
        std::vector<double> widths(m_cells.size(), 0);
        double used = 0, flex = 0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const Cell& c = m_cells[i];
            if (c.flex > 0) {
                flex += c.flex;
                continue;
            }
            // A fixed width is given as it stands even if the row is already full, while a natural
            // one is limited to what the cells before it left over.
            widths[i] =
                c.fixed > 0 ? c.fixed : c.block->naturalWidth(ctx, std::max(0.0, width - used));
            used += widths[i];
        }
        // Not below zero, so in an overfull row the flexible cells get no width rather than a
        // negative one.
        const double rest = std::max(0.0, width - used);
        for (size_t i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].flex > 0)
                widths[i] = rest * m_cells[i].flex / flex;
        }
        return widths;
    }

    std::vector<Cell> m_cells;
    Align m_cross;
};

// Moves one child sideways within the width it is given. It reports the child's own natural width,
// so in a cell of natural width there is no spare room and the alignment shows no effect.
class AlignedBlock final : public Block {
public:
    AlignedBlock(BlockPtr child, Align align) : m_child(std::move(child)), m_align(align) {}
    double naturalWidth(const Context& ctx, double maxWidth) const override {
        return m_child->naturalWidth(ctx, maxWidth);
    }
    double height(const Context& ctx, double width) const override {
        return m_child->height(ctx, placedWidth(ctx, m_child, m_align, width));
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        const double w = placedWidth(ctx, m_child, m_align, rect.width());
        double x = rect.left();
        if (m_align == Align::Center)
            x += (rect.width() - w) / 2;
        else if (m_align == Align::End)
            x += rect.width() - w;
        m_child->paint(ctx, p, QRectF(x, rect.top(), w, m_child->height(ctx, w)));
    }

private:
    BlockPtr m_child;
    Align m_align;
};

// A coloured bar to the left of a child. The bar takes the height of the rectangle and so follows
// the child, whose text wraps in the width left after bar and space.
class LeftBarBlock final : public Block {
public:
    LeftBarBlock(BlockPtr child, double bar, QColor color, double space)
        : m_child(std::move(child)), m_bar(bar), m_color(color), m_space(space) {}
    double naturalWidth(const Context&, double maxWidth) const override { return maxWidth; }
    double height(const Context& ctx, double width) const override {
        return m_child->height(ctx, std::max(0.0, width - m_bar - m_space));
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        p.fillRect(QRectF(rect.left(), rect.top(), m_bar, rect.height()), m_color);
        m_child->paint(ctx, p, rect.adjusted(m_bar + m_space, 0, 0, 0));
    }

private:
    BlockPtr m_child;
    double m_bar;
    QColor m_color;
    double m_space;
};

// ---- Tables ---------------------------------------------------------------

struct TableData {
    // The content and measurements of one table, shared by all blocks split from it, so a long
    // table is measured once per width and not again for each page. rows and header hold one block
    // per column, and a null block is an empty cell.
    std::vector<Column> columns;
    std::vector<BlockPtr> header;
    std::vector<std::vector<BlockPtr>> rows;
    TableStyle style;

    // The width the measurements below belong to; -1 means not measured yet.
    mutable double cachedWidth = -1;
    mutable std::vector<double> widths;
    mutable double headerHeight = 0;
    mutable std::vector<double> rowHeights;

    // Works out column widths, then row heights, in that order because rowHeight reads `widths`.
    // Flexible columns share what the fixed ones leave: at 500 with 200 fixed, flexes 2 and 1 get
    // 200 and 100. Must run before the heights are read, which is why each TableBlock method that
    // uses them calls it first.
    void measure(const Context& ctx, double width) const {
        if (cachedWidth == width)
            return;
        cachedWidth = width;
        widths.assign(columns.size(), 0);
        double fixed = 0, flex = 0;
        for (const Column& c : columns) {
            fixed += c.flex > 0 ? 0 : c.width;
            flex += c.flex;
        }
        const double rest = std::max(0.0, width - fixed);
        for (size_t i = 0; i < columns.size(); ++i)
            widths[i] = columns[i].flex > 0 ? rest * columns[i].flex / flex : columns[i].width;
        headerHeight = header.empty() ? 0 : rowHeight(ctx, header);
        rowHeights.resize(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) rowHeights[r] = rowHeight(ctx, rows[r]);
    }

    // The tallest cell at its column's inner width, plus the vertical padding. Null cells and
    // cells beyond the last column do not count, so a row of empty cells is just the padding high.
    double rowHeight(const Context& ctx, const std::vector<BlockPtr>& cells) const {
        const QMarginsF& pad = style.cellPadding;
        double h = 0;
        for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            if (cells[i]) {
                h = std::max(
                    h, cells[i]->height(ctx, std::max(0.0, widths[i] - pad.left() - pad.right())));
            }
        }
        return h + pad.top() + pad.bottom();
    }

    // The fill is painted first and spans all columns, including those for which the row has no
    // cell.
    void paintRow(const Context& ctx, QPainter& p, const std::vector<BlockPtr>& cells, double x,
                  double y, double h, const QColor& fill) const {
        double total = 0;
        for (double w : widths) total += w;
        if (fill.isValid())
            p.fillRect(QRectF(x, y, total, h), fill);
        double cx = x;
        for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            if (cells[i]) {
                cells[i]->paint(ctx, p,
                                QRectF(cx, y, widths[i], h).marginsRemoved(style.cellPadding));
            }
            // Advances for a null cell too, so the cells after it stay in their own columns.
            cx += widths[i];
        }
    }
};

// A view of the rows from m_from up to but not including m_to. Splitting makes new views of the
// same TableData and copies no rows.
class TableBlock final : public Block {
public:
    TableBlock(std::shared_ptr<const TableData> data, size_t from, size_t to, bool withHeader)
        : m_data(std::move(data)), m_from(from), m_to(to), m_withHeader(withHeader) {}

    double naturalWidth(const Context&, double maxWidth) const override { return maxWidth; }
    double height(const Context& ctx, double width) const override {
        m_data->measure(ctx, width);
        double h = m_withHeader ? m_data->headerHeight : 0;
        for (size_t r = m_from; r < m_to; ++r) h += m_data->rowHeights[r];
        return h;
    }
    bool splittable() const override { return true; }
    // Takes whole rows as long as they fit. With a header of 20, rows of 15 and 52 available, two
    // rows fit (50) and the third (65) starts the rest.
    Split split(const Context& ctx, double width, double available) const override {
        m_data->measure(ctx, width);
        double h = m_withHeader ? m_data->headerHeight : 0;
        size_t end = m_from;
        while (end < m_to && h + m_data->rowHeights[end] <= available + kEps)
            h += m_data->rowHeights[end++];
        // Not even one row fits, so there is no first part and a header is not left alone at the
        // foot of a page. The caller has to try again on a fresh page.
        if (end == m_from)
            return {nullptr, std::make_shared<TableBlock>(*this)};
        // The rest shows the header again only if the style asks for it; the first part keeps
        // whatever this block had.
        const bool restHeader = !m_data->header.empty() && m_data->style.repeatHeader;
        return {std::make_shared<TableBlock>(m_data, m_from, end, m_withHeader),
                end < m_to ? std::make_shared<TableBlock>(m_data, end, m_to, restHeader) : nullptr};
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        const TableData& d = *m_data;
        d.measure(ctx, rect.width());
        std::vector<double> lines;  // top edges of the rows, then the bottom
        double y = rect.top();
        if (m_withHeader) {
            d.paintRow(ctx, p, d.header, rect.left(), y, d.headerHeight, d.style.headerFill);
            lines.push_back(y);
            y += d.headerHeight;
        }
        for (size_t r = m_from; r < m_to; ++r) {
            // Chosen by the row's index in the whole table, so alternating fills carry on across a
            // page break instead of starting over.
            const QColor fill =
                d.style.rowFills.empty() ? QColor() : d.style.rowFills[r % d.style.rowFills.size()];
            d.paintRow(ctx, p, d.rows[r], rect.left(), y, d.rowHeights[r], fill);
            lines.push_back(y);
            y += d.rowHeights[r];
        }
        lines.push_back(y);
        if (!d.style.grid.isValid() || d.style.gridWidth <= 0)
            return;
        // The grid comes last so that row fills do not cover it. It draws a line at each recorded
        // edge, then the left side and the right side of each column down to `y`, the bottom of
        // the last row.
        p.save();
        p.setPen(QPen(d.style.grid, d.style.gridWidth));
        double right = rect.left();
        for (double w : d.widths) right += w;
        for (double ly : lines) p.drawLine(QPointF(rect.left(), ly), QPointF(right, ly));
        double x = rect.left();
        p.drawLine(QPointF(x, rect.top()), QPointF(x, y));
        for (double w : d.widths) {
            x += w;
            p.drawLine(QPointF(x, rect.top()), QPointF(x, y));
        }
        p.restore();
    }

private:
    std::shared_ptr<const TableData> m_data;
    size_t m_from, m_to;
    bool m_withHeader;
};

// Rendering and measuring share this set-up, so both see the same text metrics. `out` must be open
// and outlive the writer.
std::unique_ptr<QPdfWriter> writerFor(QIODevice* out, const PageSetup& page, const QString& title) {
    auto writer = std::make_unique<QPdfWriter>(out);
    // PDF points are 1/72 inch, so at this resolution one painter unit is one point and no size
    // needs converting.
    writer->setResolution(72);
    writer->setPageSize(
        QPageSize(page.size, QPageSize::Point, QString(), QPageSize::FuzzyOrientationMatch));
    // paginate and render apply the page margins themselves; margins here would shift everything a
    // second time.
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setCreator(QStringLiteral("Veltrona ERP"));
    writer->setTitle(title);
    return writer;
}

}  // namespace

// The block classes are private to this unit, so callers build their trees through these functions
// and see only BlockPtr.
BlockPtr text(std::vector<Span> spans, Qt::Alignment align) {
    return std::make_shared<TextBlock>(std::move(spans), align);
}
BlockPtr text(const QString& t, TextStyle style, Qt::Alignment align) {
    return std::make_shared<TextBlock>(std::vector<Span>{{t, style}}, align);
}
BlockPtr gap(double width, double height) {
    return std::make_shared<GapBlock>(width, height);
}
BlockPtr rule(double thickness, QColor color, double strip, bool dashed, double width) {
    return std::make_shared<RuleBlock>(thickness, color, strip, dashed, width);
}
BlockPtr image(QImage img, double maxHeight) {
    return std::make_shared<ImageBlock>(std::move(img), maxHeight);
}
BlockPtr modules(std::vector<bool> dark, int size, double side) {
    return std::make_shared<ModulesBlock>(std::move(dark), size, side);
}
BlockPtr box(BlockPtr child, BoxStyle style) {
    return std::make_shared<BoxBlock>(std::move(child), style);
}
BlockPtr column(std::vector<BlockPtr> children, Align cross) {
    return std::make_shared<ColumnBlock>(std::move(children), cross);
}
BlockPtr row(std::vector<Cell> cells, Align cross) {
    return std::make_shared<RowBlock>(std::move(cells), cross);
}
BlockPtr aligned(BlockPtr child, Align align) {
    return std::make_shared<AlignedBlock>(std::move(child), align);
}
BlockPtr leftBar(BlockPtr child, double barWidth, QColor color, double space) {
    return std::make_shared<LeftBarBlock>(std::move(child), barWidth, color, space);
}
BlockPtr table(std::vector<Column> columns, std::vector<BlockPtr> header,
               std::vector<std::vector<BlockPtr>> rows, TableStyle style) {
    auto data = std::make_shared<TableData>();
    data->columns = std::move(columns);
    data->header = std::move(header);
    data->rows = std::move(rows);
    data->style = std::move(style);
    // Read before the return statement, where `data` is moved into the block and could already be
    // empty when the other arguments are evaluated.
    const size_t count = data->rows.size();
    const bool withHeader = !data->header.empty();
    return std::make_shared<TableBlock>(std::move(data), 0, count, withHeader);
}

// Places the body blocks from top to bottom and starts a page whenever one does not fit. On a page
// 842 high with margins of 28 and a footer of 20, the body runs from 28 to 794. The result holds
// at least one page, even for an empty body.
std::vector<std::vector<Document::Placed>> Document::paginate(const Context& ctx) const {
    const double width = page.size.width() - page.margins.left() - page.margins.right();
    // Measured as page 1 of 1, because the page count is not known yet; a header or footer must
    // therefore have the same height on each page.
    const double headerH = header ? header(1, 1)->height(ctx, width) : 0;
    const double footerH = footer ? footer(1, 1)->height(ctx, width) : 0;
    const double top = page.margins.top() + headerH;
    const double bottom = page.size.height() - page.margins.bottom() - footerH;

    std::vector<std::vector<Placed>> pages(1);
    double y = top;
    // Being a stack, it lets the rest of a split table, or a block that did not fit, go back on
    // top and come next.
    std::vector<BlockPtr> queue(body.rbegin(), body.rend());  // a stack: next at the back
    while (!queue.empty()) {
        BlockPtr b = queue.back();
        queue.pop_back();
        const double h = b->height(ctx, width);
        const bool atTop = y <= top + kEps;
        if (y + h <= bottom + kEps) {
            pages.back().push_back({b, QRectF(page.margins.left(), y, width, h)});
            y += h;
            continue;
        }
        // Only a gap that does not fit gets here. No page is started for it, so the next block may
        // still use the space left; a gap that fits at the top of a page stays.
        if (dynamic_cast<const GapBlock*>(b.get()))
            continue;  // a gap at a page break is dropped
        if (b->splittable()) {
            // On success the page is closed even if space is left, and the rest is tried on the
            // next one. It may be split again there, so a table can run over many pages.
            auto [first, rest] = b->split(ctx, width, bottom - y);
            if (first) {
                const double fh = first->height(ctx, width);
                pages.back().push_back({first, QRectF(page.margins.left(), y, width, fh)});
                if (rest)
                    queue.push_back(rest);
                pages.emplace_back();
                y = top;
                continue;
            }
        }
        if (atTop) {
            // Taller than a page and not breakable here: printed cut at the
            // page's foot rather than lost or looping.
            pages.back().push_back({b, QRectF(page.margins.left(), y, width, bottom - y)});
            pages.emplace_back();
            y = top;
            continue;
        }
        // Tried again at the top of a new page, where it fits, splits or is printed cut by the
        // branch above, so the loop ends.
        queue.push_back(b);
        pages.emplace_back();
        y = top;
    }
    // A page is opened as soon as the one before is closed, so the last may have stayed empty. The
    // size check keeps the single page of an empty document.
    if (pages.size() > 1 && pages.back().empty())
        pages.pop_back();
    return pages;
}

QByteArray Document::render(const QStringList& families) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The painter is declared after the writer in this block, so it is destroyed first, also
        // when an error is thrown. Both are gone before the bytes are returned.
        auto writer = writerFor(&buffer, page, title);
        const Context ctx{writer.get(), families};
        // All pages are laid out before the first is painted, because headers and footers are told
        // the total count.
        const auto pages = paginate(ctx);
        const double width = page.size.width() - page.margins.left() - page.margins.right();
        const int count = int(pages.size());
        QPainter p;
        if (!p.begin(writer.get()))
            throw AppError(QStringLiteral("The PDF document could not be started."));
        for (int i = 0; i < count; ++i) {
            // The writer already stands on its first page, so calling newPage for that one too
            // would leave a blank sheet in front.
            if (i > 0)
                writer->newPage();
            if (header) {
                const BlockPtr h = header(i + 1, count);
                h->paint(
                    ctx, p,
                    QRectF(page.margins.left(), page.margins.top(), width, h->height(ctx, width)));
            }
            for (const Placed& placed : pages[size_t(i)]) {
                p.save();
                // Cuts off a block that is too tall for its page. The 2 points of slack keep
                // strokes centred on the edge, such as the outer grid lines of a table, at full
                // width.
                p.setClipRect(placed.rect.adjusted(-2, -2, 2, 2));
                placed.block->paint(ctx, p, placed.rect);
                p.restore();
            }
            if (footer) {
                const BlockPtr f = footer(i + 1, count);
                const double fh = f->height(ctx, width);
                // Placed upwards from the bottom margin by its own height, into the strip paginate
                // kept free.
                f->paint(ctx, p,
                         QRectF(page.margins.left(),
                                page.size.height() - page.margins.bottom() - fh, width, fh));
            }
        }
        // Ending the painter writes the closing parts of the PDF into the buffer, so `bytes` is
        // complete only after this.
        if (!p.end())
            throw AppError(QStringLiteral("The PDF document could not be written."));
    }
    return bytes;
}

// The height the document would need on one endless page: margins, header, footer and each body
// block, gaps included, with no page breaks. The page's width counts, its height does not.
double Document::measuredHeight(const QStringList& families) const {
    // Nothing is kept from this buffer; the writer is needed only as the device the fonts are
    // measured for.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    auto writer = writerFor(&sink, page, title);
    const Context ctx{writer.get(), families};
    const double width = page.size.width() - page.margins.left() - page.margins.right();
    double h = page.margins.top() + page.margins.bottom();
    if (header)
        h += header(1, 1)->height(ctx, width);
    if (footer)
        h += footer(1, 1)->height(ctx, width);
    for (const BlockPtr& b : body) h += b->height(ctx, width);
    return h;
}

}  // namespace pdf
