/*
 * Places tiles in equal columns and fixes its own height to what the rows need. shapeAt() does the
 * sums for a given width; heightAt() and relayout() both use it, so the height told beforehand is
 * the one taken later.
 */
#include "ui_base/widgets/ratio_grid.h"

#include <algorithm>
#include <cmath>

RatioGrid::RatioGrid(Layout shape, QWidget* parent) : QWidget(parent), m_layout(shape) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RatioGrid::add(QWidget* tile) {
    tile->setParent(this);
    m_tiles << tile;
}

void RatioGrid::resizeEvent(QResizeEvent*) {
    relayout();
}

void RatioGrid::showEvent(QShowEvent*) {
    relayout();
}

RatioGrid::Shape RatioGrid::shapeAt(int width) const {
    const bool wide = width > m_layout.breakpoint;
    const int cols = wide ? m_layout.wideColumns : m_layout.narrowColumns;
    const double ratio = wide ? m_layout.wideRatio : m_layout.narrowRatio;
    const double tileWidth = (width - m_layout.gap * (cols - 1)) / double(cols);
    int tileHeight = int(std::lround(tileWidth / ratio));
    for (QWidget* tile : m_tiles)
        tileHeight = std::max(tileHeight, tile->minimumSizeHint().height());
    // Rounds up: 5 tiles in 2 columns give (5 + 1) / 2 = 3 rows.
    const int rows = int((m_tiles.size() + cols - 1) / cols);
    return {cols, tileWidth, tileHeight, rows * tileHeight + (rows - 1) * m_layout.gap};
}

int RatioGrid::heightAt(int width) const {
    return m_tiles.isEmpty() || width <= 0 ? 0 : shapeAt(width).height;
}

void RatioGrid::relayout() {
    if (m_tiles.isEmpty() || width() <= 0)
        return;
    const Shape shape = shapeAt(width());
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / shape.columns;
        const int col = i % shape.columns;
        const double left = col * (shape.tileWidth + m_layout.gap);
        // Both edges are rounded, not the width, so errors do not add up: three columns in 101
        // with a gap of 8 end at 28, 65 and 101.
        const int x = int(std::lround(left));
        const int right = int(std::lround(left + shape.tileWidth));
        m_tiles[i]->setGeometry(x, row * (shape.tileHeight + m_layout.gap), right - x,
                                shape.tileHeight);
    }
    // Fixing the height can bring another resizeEvent(); the shape depends on the width alone, so
    // that pass finds nothing to change.
    if (height() != shape.height || minimumHeight() != shape.height)
        setFixedHeight(shape.height);
}
