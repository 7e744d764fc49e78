#pragma once

#include "ui_base/theme/app_theme.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

// A single-series line chart painted with QPainter: one smooth line over the
// points in order (x = position), the area under it tinted, horizontal grid
// lines, a label under each point, and a tooltip with the value of the point
// nearest the pointer.
//
// The y axis runs from 0 to 1.2 × the peak, the peak being the largest value
// but at least 1, so an empty or all-zero series still has an axis.
class LineChart : public QWidget {
    Q_OBJECT
public:
    struct Point {
        double value = 0;
        QString label;  // shown under the point
    };

    explicit LineChart(QWidget* parent = nullptr);

    void setPoints(QList<Point> points);
    const QList<Point>& points() const { return m_points; }
    void setLineColor(const QColor& colour);
    void setGridColor(const QColor& colour);
    // The text of a point's value in its tooltip (default: the number).
    void setValueText(std::function<QString(double)> format);

    // The top of the y axis: 1.2 × max(largest value, 1).
    double yMax() const;
    static double yMaxFor(const QList<Point>& points);
    // The index of the point nearest to x (in widget pixels); -1 without points.
    int pointAt(double x) const;
    // The tooltip text of point i.
    QString tooltipText(int i) const;

    QSize sizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF plotRect() const;
    QPointF pointPos(int i, const QRectF& plot) const;
    void showTipAt(const QPoint& pos);

    QList<Point> m_points;
    QColor m_line = AppTheme::tone(AppTheme::Tone::Brand);
    QColor m_grid = QColor::fromRgba(0xFF1C2E42);
    std::function<QString(double)> m_format;
    int m_hover = -1;
};
