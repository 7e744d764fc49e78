#pragma once

#include <QList>
#include <QWidget>

// Tiles in columns whose number and width-to-height ratio depend on the
// width the grid gets; the grid takes the height its rows need (never less
// than a tile's content needs) and does not scroll.
class RatioGrid : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        int breakpoint;  // wider than this is wide
        int wideColumns, narrowColumns;
        double wideRatio, narrowRatio;  // tile width / height
        int gap;
    };
    explicit RatioGrid(Layout shape, QWidget* parent = nullptr);

    // Takes the tile over; tiles fill rows left to right.
    void add(QWidget* tile);
    bool isWide() const { return width() > m_layout.breakpoint; }
    int columns() const { return isWide() ? m_layout.wideColumns : m_layout.narrowColumns; }
    // The height the grid takes at `width`, known before it is laid out.
    int heightAt(int width) const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void relayout();
    struct Shape {
        int columns;
        double tileWidth;
        int tileHeight;
        int height;
    };
    Shape shapeAt(int width) const;

    Layout m_layout;
    QList<QWidget*> m_tiles;
};
