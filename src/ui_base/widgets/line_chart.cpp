/*
 * Paints a series of values as a smooth filled curve and follows the point nearest the pointer.
 * plotRect() and yMax() set the frame, and pointPos() turns an index into pixels for painting and
 * for the pointer search alike, so the tooltip belongs to the point it is drawn at. The mouse
 * handlers change nothing but m_hover and ask for a repaint, while paintEvent() reads the state
 * without altering it. Positions are worked out afresh from the current size and points, so a
 * resize needs no extra handling.
 */
#include "ui_base/widgets/line_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kBottomAxis = 24;  // room for the labels under the points
constexpr double kSidePad = 16;     // so the first and last labels fit
constexpr double kTopPad = 6;
constexpr int kGridLines = 4;  // between 0 and the top, both included: 5 lines

}  // namespace

LineChart::LineChart(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a button is held, and hovering would show no
    // tooltip.
    setMouseTracking(true);
    setMinimumHeight(120);
}

void LineChart::setPoints(QList<Point> points) {
    m_points = std::move(points);
    // The old index may lie outside the new list or name another point, so the tooltip goes away
    // until the pointer moves again.
    m_hover = -1;
    update();
}

void LineChart::setLineColor(const QColor& colour) {
    m_line = colour;
    update();
}

void LineChart::setGridColor(const QColor& colour) {
    m_grid = colour;
    update();
}

void LineChart::setValueText(std::function<QString(double)> format) {
    m_format = std::move(format);
}

double LineChart::yMaxFor(const QList<Point>& points) {
    // Starting at 1 keeps the result above zero, which pointPos() relies on when it divides by it.
    // An empty list or one of negative values gives 1.2; a peak of 50 gives 60.
    double peak = 1;
    for (const Point& p : points) peak = std::max(peak, p.value);
    return peak * 1.2;
}

double LineChart::yMax() const {
    return yMaxFor(m_points);
}

QRectF LineChart::plotRect() const {
    // The lower limit of 1 avoids a negative size when the widget is smaller than its margins. At
    // 320 × 160 the plot is 288 × 130.
    return QRectF(kSidePad, kTopPad, std::max(1.0, width() - 2 * kSidePad),
                  std::max(1.0, height() - kTopPad - kBottomAxis));
}

QPointF LineChart::pointPos(int i, const QRectF& plot) const {
    const qsizetype n = m_points.size();
    // A single point goes to the middle, which also avoids dividing by n - 1 = 0. Five points on a
    // plot from 16 to 304 land at 16, 88, 160, 232 and 304.
    const double x = n <= 1 ? plot.center().x() : plot.left() + plot.width() * i / double(n - 1);
    // Values below 0 stay on the axis: the axis starts at 0.
    const double v = std::clamp(m_points[i].value, 0.0, yMax());
    // Pixels count downwards, so the height is taken off the bottom edge. With a peak of 100 the
    // axis ends at 120, and a value of 60 lies half way up.
    return {x, plot.bottom() - plot.height() * v / yMax()};
}

int LineChart::pointAt(double x) const {
    if (m_points.isEmpty())
        return -1;
    const QRectF plot = plotRect();
    int best = 0;
    double bestDistance = std::abs(pointPos(0, plot).x() - x);
    for (int i = 1; i < m_points.size(); ++i) {
        const double d = std::abs(pointPos(i, plot).x() - x);
        // The strict comparison gives a tie to the earlier point: x = 124 between points at 88 and
        // 160 selects the one at 88.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QString LineChart::tooltipText(int i) const {
    if (i < 0 || i >= m_points.size())
        return {};
    // The true value is shown, not the clamped one, so a point of -5 is drawn on the axis but
    // still reads -5.
    const double v = m_points[i].value;
    return m_format ? m_format(v) : QString::number(v);
}

void LineChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();

    // Horizontal grid lines only; no border, no side or top labels.
    QPen grid(m_grid, 0.5);
    p.setPen(grid);
    for (int i = 0; i <= kGridLines; ++i) {
        // With an axis up to 120 the lines stand at 0, 30, 60, 90 and 120.
        const double y = plot.bottom() - plot.height() * i / kGridLines;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    // Labels under the points.
    QFont small = font();
    // pixelSize() is -1 for a font set in points, and then 11 is used. Otherwise a 16 pixel font
    // gives 13, and 9 is the smallest.
    small.setPixelSize(std::max(9, font().pixelSize() > 0 ? font().pixelSize() - 3 : 11));
    p.setFont(small);
    p.setPen(palette().color(QPalette::PlaceholderText));
    for (int i = 0; i < m_points.size(); ++i) {
        const QPointF at = pointPos(i, plot);
        const QRectF box(at.x() - 30, plot.bottom() + 4, 60, kBottomAxis - 4);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, m_points[i].label);
    }

    if (m_points.size() >= 2) {
        // Each segment a cubic whose handles lie level with its ends: smooth,
        // and never swinging above or below the values it joins.
        QPainterPath line;
        line.moveTo(pointPos(0, plot));
        for (int i = 1; i < m_points.size(); ++i) {
            const QPointF a = pointPos(i - 1, plot);
            const QPointF b = pointPos(i, plot);
            const double dx = (b.x() - a.x()) / 2;
            line.cubicTo(QPointF(a.x() + dx, a.y()), QPointF(b.x() - dx, b.y()), b);
        }
        // The area is a copy, closed along the axis. The line itself stays open, so its stroke has
        // no sides or base.
        QPainterPath area = line;
        area.lineTo(pointPos(int(m_points.size()) - 1, plot).x(), plot.bottom());
        area.lineTo(pointPos(0, plot).x(), plot.bottom());
        area.closeSubpath();
        QColor fill = m_line;
        fill.setAlphaF(0.12);
        p.fillPath(area, fill);
        QPen pen(m_line, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(line, pen);
    }

    // The tooltip of the point under the pointer.
    if (m_hover >= 0 && m_hover < m_points.size()) {
        const QPointF at = pointPos(m_hover, plot);
        p.setPen(QPen(m_line, 1, Qt::DashLine));
        p.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
        p.setPen(Qt::NoPen);
        p.setBrush(m_line);
        p.drawEllipse(at, 4, 4);

        const QString text = tooltipText(m_hover);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const QFontMetricsF fm(bold);
        const QSizeF size(fm.horizontalAdvance(text) + 16, fm.height() + 8);
        // The box is centred 8 pixels above the point and moves to 8 pixels below it if it would
        // pass the top edge.
        QRectF tip(QPointF(at.x() - size.width() / 2, at.y() - size.height() - 8), size);
        if (tip.top() < 0)
            tip.moveTop(at.y() + 8);
        // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
        // allow. In a widget 320 wide, a 60 wide box at x = 304 moves from 274 to 260.
        tip.moveLeft(std::clamp(tip.left(), 0.0, std::max(0.0, width() - tip.width())));
        p.setBrush(QColor::fromRgba(0xE6263545));
        p.drawRoundedRect(tip, 6, 6);
        p.setPen(Qt::white);
        p.drawText(tip, Qt::AlignCenter, text);
    }
}

void LineChart::showTipAt(const QPoint& pos) {
    const int i = pointAt(pos.x());
    // Moves arrive far more often than the nearest point changes, so a repaint is requested only
    // for a new index.
    if (i != m_hover) {
        m_hover = i;
        update();
    }
}

void LineChart::mouseMoveEvent(QMouseEvent* event) {
    showTipAt(event->position().toPoint());
}

void LineChart::mousePressEvent(QMouseEvent* event) {
    showTipAt(event->position().toPoint());
}

void LineChart::leaveEvent(QEvent*) {
    m_hover = -1;
    update();
}
