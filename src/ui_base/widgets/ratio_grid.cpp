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

void RatioGrid::relayout() {
    if (m_tiles.isEmpty() || width() <= 0)
        return;
    const int cols = columns();
    const double ratio = isWide() ? m_layout.wideRatio : m_layout.narrowRatio;
    const double tileWidth = (width() - m_layout.gap * (cols - 1)) / double(cols);
    int tileHeight = int(std::lround(tileWidth / ratio));
    for (QWidget* tile : m_tiles)
        tileHeight = std::max(tileHeight, tile->minimumSizeHint().height());
    const int rows = int((m_tiles.size() + cols - 1) / cols);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / cols;
        const int col = i % cols;
        const int x = int(std::lround(col * (tileWidth + m_layout.gap)));
        const int right = int(std::lround(col * (tileWidth + m_layout.gap) + tileWidth));
        m_tiles[i]->setGeometry(x, row * (tileHeight + m_layout.gap), right - x, tileHeight);
    }
    const int height = rows * tileHeight + (rows - 1) * m_layout.gap;
    if (this->height() != height || minimumHeight() != height)
        setFixedHeight(height);
}
