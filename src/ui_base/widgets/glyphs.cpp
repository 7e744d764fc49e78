/*
 * Draws the application's icons and its badge with QPainter instead of loading image files.
 * pixmap() prepares a transparent canvas and a scaled painter, and draw() puts the strokes of one
 * glyph on it. icon() goes through pixmap() twice, once for the normal look and once for the faded
 * disabled one. tinted() takes another path: it starts from a ready QIcon and recolours its shape.
 * appBadge() stores no picture; it hands out an engine that paints when asked. The functions here
 * cache nothing, so each call to pixmap(), icon() or tinted() paints again.
 */
#include "ui_base/widgets/glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Every glyph is drawn on a 24 × 24 grid, scaled to the asked size.
void draw(QPainter& p, Glyph glyph, const QColor& c) {
    // The width is in grid units and scales with the painter: 2 units come out 2 px wide at size
    // 24 and 4 px at size 48. Each case relies on this pen and the empty brush, so one that
    // changes them does so between save() and restore().
    QPen pen(c, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto line = [&p](qreal x1, qreal y1, qreal x2, qreal y2) {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    };
    const auto rect = [&p](qreal x, qreal y, qreal w, qreal h, qreal r = 2) {
        p.drawRoundedRect(QRectF(x, y, w, h), r, r);
    };
    // A filled circle without an outline, so its width is exactly twice the radius, 2.6 units by
    // default. The restore() brings back the stroke pen for the lines that may follow a dot in the
    // same glyph.
    const auto dot = [&p, &c](qreal x, qreal y, qreal r = 1.3) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    // One path through the tip, not two lines, so the pen's round join shapes the point. The path
    // stays open and the brush is empty, so only the two wings are drawn. Grid y grows downwards,
    // so an upward arrow has the tip with the smaller y.
    const auto arrowHead = [&p](QPointF tip, QPointF a, QPointF b) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(tip);
        path.lineTo(b);
        p.drawPath(path);
    };

    // There is no default case: a value without a case of its own draws nothing and leaves the
    // pixmap transparent.
    switch (glyph) {
        case Glyph::Plus:
            line(12, 5, 12, 19);
            line(5, 12, 19, 12);
            break;
        case Glyph::AddCircleOutline:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            line(12, 8, 12, 16);
            line(8, 12, 16, 12);
            break;
        case Glyph::PlaylistAdd:
            line(3, 6, 15, 6);
            line(3, 11, 15, 11);
            line(3, 16, 10, 16);
            line(17, 12, 17, 20);
            line(13, 16, 21, 16);
            break;
        case Glyph::Refresh: {
            // drawArc() counts in sixteenths of a degree, counter-clockwise from three o'clock,
            // hence the * 16 throughout. This arc starts at 60 degrees and runs 290 to end at 350,
            // which leaves a 70 degree gap at the upper right with the arrow head at its upper
            // end.
            p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
            QPainterPath head;
            head.moveTo(15.5, 2.8);
            head.lineTo(16.4, 6.6);
            head.lineTo(12.6, 7.6);
            p.drawPath(head);
            break;
        }
        case Glyph::ErrorOutline:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            line(12, 7.5, 12, 13);
            dot(12, 16.3);
            break;
        case Glyph::ErrorFilled: {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            QPainterPath circle;
            circle.addEllipse(QPointF(12, 12), 10, 10);
            QPainterPath mark;
            mark.addRoundedRect(QRectF(10.8, 6.5, 2.4, 7.5), 1.2, 1.2);
            mark.addEllipse(QPointF(12, 16.8), 1.4, 1.4);
            // The mark is cut out of the disc, not painted over it, so whatever lies behind the
            // icon shows through and no second colour is needed. The bar ends at y 14 and the dot
            // starts at 15.4, which keeps the two holes apart.
            p.drawPath(circle.subtracted(mark));
            p.restore();
            break;
        }
        case Glyph::Sparkle: {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // Each side is a curve whose control point is the star's centre, which pulls it
            // inwards and leaves four sharp tips at distance r. star(10, 13, 8) has its tips at
            // (10, 5), (18, 13), (10, 21) and (2, 13).
            const auto star = [&p](qreal cx, qreal cy, qreal r) {
                QPainterPath s;
                s.moveTo(cx, cy - r);
                s.quadTo(cx, cy, cx + r, cy);
                s.quadTo(cx, cy, cx, cy + r);
                s.quadTo(cx, cy, cx - r, cy);
                s.quadTo(cx, cy, cx, cy - r);
                p.drawPath(s);
            };
            star(10, 13, 8);
            star(18.5, 5.5, 3.5);
            star(19, 18.5, 2.5);
            p.restore();
            break;
        }
        case Glyph::Swap:
            line(4, 8, 19, 8);
            line(15, 4, 19, 8);
            line(15, 12, 19, 8);
            line(20, 16, 5, 16);
            line(9, 12, 5, 16);
            line(9, 20, 5, 16);
            break;
        case Glyph::WifiOff:
            // Both boxes have their centre at (12, 15), so the waves are concentric with radii 10
            // and 6. Each arc covers 45 to 135 degrees, the quarter around the top; change one box
            // and the other must keep the same centre.
            p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
            p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
            dot(12, 18.5, 1.6);
            line(4, 3, 20, 21);
            break;
        case Glyph::Sync: {
            // Two arcs of 140 degrees, from 30 to 170 and from 210 to 350, leave a 40 degree gap
            // on either side. The arrow heads sit where the arcs start: at 30 degrees on radius 8
            // that is 12 + 6.9 = 18.9 across and 12 - 4 = 8 down.
            p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 140 * 16);
            p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 140 * 16);
            line(18.9, 8, 19.5, 3.8);
            line(18.9, 8, 14.8, 7.4);
            line(5.1, 16, 4.5, 20.2);
            line(5.1, 16, 9.2, 16.6);
            break;
        }
        case Glyph::Menu:
            line(4, 7, 20, 7);
            line(4, 12, 20, 12);
            line(4, 17, 20, 17);
            break;
        case Glyph::Logout:
            line(10, 4, 5, 4);
            line(5, 4, 5, 20);
            line(5, 20, 10, 20);
            line(10, 12, 20, 12);
            line(16, 8, 20, 12);
            line(16, 16, 20, 12);
            break;
        case Glyph::Keyboard:
            rect(2.5, 6, 19, 12);
            for (int i = 0; i < 5; ++i) dot(6 + 3 * i, 10, 0.9);
            // The second row starts half a step further right than the first, 7.5 against 6 with a
            // step of 3, so its four keys fall between the five above.
            for (int i = 0; i < 4; ++i) dot(7.5 + 3 * i, 12.8, 0.9);
            line(8, 15.5, 16, 15.5);
            break;
        case Glyph::ChevronRight:
            line(9, 6, 15, 12);
            line(15, 12, 9, 18);
            break;
        case Glyph::ChevronDown:
            line(6, 9, 12, 15);
            line(12, 15, 18, 9);
            break;
        case Glyph::Close:
            line(6, 6, 18, 18);
            line(18, 6, 6, 18);
            break;
        case Glyph::Dashboard:
            rect(3.5, 3.5, 7, 9, 1.5);
            rect(13.5, 3.5, 7, 5, 1.5);
            rect(3.5, 15.5, 7, 5, 1.5);
            rect(13.5, 11.5, 7, 9, 1.5);
            break;
        case Glyph::Receipt: {
            QPainterPath r;
            r.moveTo(5, 3);
            r.lineTo(19, 3);
            r.lineTo(19, 21);
            // From here the lower edge goes back leftwards, stepping between y 21 and 19.5 to give
            // the torn paper edge.
            r.lineTo(16.7, 19.5);
            r.lineTo(14.3, 21);
            r.lineTo(12, 19.5);
            r.lineTo(9.7, 21);
            r.lineTo(7.3, 19.5);
            r.lineTo(5, 21);
            r.closeSubpath();
            p.drawPath(r);
            line(8.5, 8, 15.5, 8);
            line(8.5, 12, 15.5, 12);
            break;
        }
        case Glyph::Document: {
            QPainterPath d;
            d.moveTo(14, 3);
            d.lineTo(6, 3);
            d.lineTo(6, 21);
            d.lineTo(18, 21);
            d.lineTo(18, 7);
            // Closing the path draws the slanted edge from (18, 7) back to (14, 3); the two short
            // lines further down add the folded corner to it.
            d.closeSubpath();
            p.drawPath(d);
            line(14, 3, 14, 7);
            line(14, 7, 18, 7);
            line(9, 12, 15, 12);
            line(9, 16, 15, 16);
            break;
        }
        case Glyph::Cart:
            line(2.5, 4, 5.5, 4);
            line(5.5, 4, 8, 15);
            line(8, 15, 18, 15);
            line(18, 15, 20.5, 7);
            line(20.5, 7, 6.3, 7);
            dot(9, 19.2, 1.6);
            dot(17, 19.2, 1.6);
            break;
        case Glyph::Box: {
            QPainterPath b;
            b.moveTo(12, 2.8);
            b.lineTo(20.5, 7.2);
            b.lineTo(20.5, 16.8);
            b.lineTo(12, 21.2);
            b.lineTo(3.5, 16.8);
            b.lineTo(3.5, 7.2);
            b.closeSubpath();
            p.drawPath(b);
            line(3.5, 7.2, 12, 11.6);
            line(20.5, 7.2, 12, 11.6);
            line(12, 11.6, 12, 21.2);
            break;
        }
        case Glyph::People:
            p.drawEllipse(QPointF(9, 8), 3.3, 3.3);
            // The box reaches below the grid, but only its upper half is drawn: the centre is at y
            // 14 + 6 = 20, where the shoulders end.
            p.drawArc(QRectF(2.5, 14, 13, 12), 0, 180 * 16);
            p.drawEllipse(QPointF(16.5, 8.5), 2.7, 2.7);
            // The figure behind stops at 110 degrees, just past the top of its shoulder, instead
            // of running the full 180 into the figure in front.
            p.drawArc(QRectF(13, 14.5, 9, 10), 0, 110 * 16);
            break;
        case Glyph::Person:
            p.drawEllipse(QPointF(12, 8), 4, 4);
            p.drawArc(QRectF(4.5, 14, 15, 13), 0, 180 * 16);
            break;
        case Glyph::Wallet:
            rect(3, 6, 18, 14);
            line(5, 6, 16, 3);
            rect(14, 10.5, 7, 5, 1.5);
            dot(16.8, 13, 1);
            break;
        case Glyph::Bank:
            line(3, 9, 12, 3.5);
            line(12, 3.5, 21, 9);
            line(3, 9, 21, 9);
            line(6, 11.5, 6, 17);
            line(10, 11.5, 10, 17);
            line(14, 11.5, 14, 17);
            line(18, 11.5, 18, 17);
            line(3, 20, 21, 20);
            break;
        case Glyph::Chart:
            line(4, 20, 20, 20);
            line(7, 16, 7, 12);
            line(12, 16, 12, 6);
            line(17, 16, 17, 9);
            break;
        case Glyph::Settings: {
            p.drawEllipse(QPointF(12, 12), 3, 3);
            for (int i = 0; i < 8; ++i) {
                // Eight teeth, 45 degrees apart, each running from the rim at radius 6.2 out to
                // 8.6. For i = 1 both cosine and sine are about 0.707, so the tooth goes from
                // (16.4, 16.4) to (18.1, 18.1).
                const double a = i * M_PI / 4;
                line(12 + 6.2 * std::cos(a), 12 + 6.2 * std::sin(a), 12 + 8.6 * std::cos(a),
                     12 + 8.6 * std::sin(a));
            }
            p.drawEllipse(QPointF(12, 12), 6.2, 6.2);
            break;
        }
        case Glyph::Truck:
            rect(2.5, 6, 11.5, 10, 1);
            line(14, 9, 18, 9);
            line(18, 9, 21.5, 13);
            line(21.5, 13, 21.5, 16);
            line(21.5, 16, 14, 16);
            p.drawEllipse(QPointF(7, 18), 2, 2);
            p.drawEllipse(QPointF(17.5, 18), 2, 2);
            break;
        case Glyph::Repeat:
            line(5, 11, 5, 8);
            line(5, 8, 19, 8);
            line(16, 5, 19, 8);
            line(16, 11, 19, 8);
            line(19, 13, 19, 16);
            line(19, 16, 5, 16);
            line(8, 13, 5, 16);
            line(8, 19, 5, 16);
            break;
        case Glyph::Barcode:
            // The gaps are uneven on purpose of looking like bars: 3, 2, 3.5, 2.5, 2 and 3 units.
            for (const qreal x : {4.0, 7.0, 9.0, 12.5, 15.0, 17.0, 20.0}) line(x, 5, x, 19);
            break;
        case Glyph::Tag: {
            QPainterPath t;
            t.moveTo(3, 3);
            t.lineTo(12, 3);
            t.lineTo(21, 12);
            t.lineTo(12, 21);
            t.lineTo(3, 12);
            t.closeSubpath();
            p.drawPath(t);
            dot(7.5, 7.5, 1.5);
            break;
        }
        case Glyph::Layers: {
            QPainterPath top;
            top.moveTo(12, 3);
            top.lineTo(21, 8);
            top.lineTo(12, 13);
            top.lineTo(3, 8);
            top.closeSubpath();
            p.drawPath(top);
            line(3, 12.5, 12, 17.5);
            line(12, 17.5, 21, 12.5);
            line(3, 16.5, 12, 21.5);
            line(12, 21.5, 21, 16.5);
            break;
        }
        case Glyph::Warehouse:
            line(3, 20, 3, 8);
            line(3, 8, 12, 3.5);
            line(12, 3.5, 21, 8);
            line(21, 8, 21, 20);
            rect(7, 12, 10, 8, 0.5);
            line(7, 16, 17, 16);
            break;
        case Glyph::Clock:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            line(12, 7, 12, 12);
            line(12, 12, 15.5, 14);
            break;
        case Glyph::History:
            // The rim runs from nine o'clock round to just below it, and
            // its arrow at nine points back, counter-clockwise.
            p.drawArc(QRectF(5, 4, 16, 16), 180 * 16, -330 * 16);
            line(2.6, 9.6, 5, 12.4);
            line(7.4, 9.6, 5, 12.4);
            line(13, 8, 13, 12.5);
            line(13, 12.5, 16, 14.5);
            break;
        case Glyph::Hash:
            line(9.5, 4, 8, 20);
            line(16, 4, 14.5, 20);
            line(4.5, 9, 20, 9);
            line(4, 15, 19.5, 15);
            break;
        case Glyph::ListBullets:
            dot(5, 7);
            dot(5, 12);
            dot(5, 17);
            line(9, 7, 20, 7);
            line(9, 12, 20, 12);
            line(9, 17, 20, 17);
            break;
        case Glyph::Upload:
            line(12, 16, 12, 4);
            line(7.5, 8.5, 12, 4);
            line(16.5, 8.5, 12, 4);
            line(4, 15, 4, 20);
            line(4, 20, 20, 20);
            line(20, 20, 20, 15);
            break;
        case Glyph::Merge:
            line(6, 4, 6, 9);
            line(18, 4, 18, 9);
            line(6, 9, 12, 14);
            line(18, 9, 12, 14);
            line(12, 14, 12, 20);
            line(9, 17, 12, 20);
            line(15, 17, 12, 20);
            break;
        case Glyph::Money:
            rect(2.5, 6, 19, 12, 1.5);
            p.drawEllipse(QPointF(12, 12), 3, 3);
            dot(6, 12, 1);
            dot(18, 12, 1);
            break;
        case Glyph::Book:
            line(12, 6, 12, 20);
            rect(3, 4, 9, 16, 1);
            rect(12, 4, 9, 16, 1);
            break;
        case Glyph::Inbox:
            rect(3, 4, 18, 16, 2);
            line(3, 13, 8, 13);
            line(8, 13, 9.5, 16);
            line(9.5, 16, 14.5, 16);
            line(14.5, 16, 16, 13);
            line(16, 13, 21, 13);
            break;
        case Glyph::TrendUp: {
            QPainterPath path;
            path.moveTo(3, 17);
            path.lineTo(9, 11);
            path.lineTo(13, 15);
            path.lineTo(21, 7);
            p.drawPath(path);
            // The last stretch climbs at 45 degrees, so one wing lies level and the other upright,
            // each 6 units long, and the head is symmetric about the line. TrendDown mirrors this
            // top to bottom.
            arrowHead(QPointF(21, 7), QPointF(15, 7), QPointF(21, 13));
            break;
        }
        case Glyph::TrendDown: {
            QPainterPath path;
            path.moveTo(3, 7);
            path.lineTo(9, 13);
            path.lineTo(13, 9);
            path.lineTo(21, 17);
            p.drawPath(path);
            arrowHead(QPointF(21, 17), QPointF(15, 17), QPointF(21, 11));
            break;
        }
        case Glyph::MoneyOff: {
            p.save();
            QFont f = p.font();
            // The font size is in grid units as well and scales with the painter, so the sign
            // keeps its proportion to the stroke at every icon size. The sign's shape comes from
            // the painter's font, unlike the drawn one of Glyph::Rupee.
            f.setPixelSize(17);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(2, 1, 20, 22), Qt::AlignCenter, QStringLiteral("₹"));
            p.restore();
            line(4, 4, 20, 20);
            break;
        }
        case Glyph::LineChart: {
            line(4, 4, 4, 20);
            line(4, 20, 20, 20);
            QPainterPath path;
            path.moveTo(7, 15);
            path.lineTo(11, 10);
            path.lineTo(14, 13);
            path.lineTo(19, 6);
            p.drawPath(path);
            break;
        }
        case Glyph::ArrowDown:
            line(12, 4, 12, 20);
            arrowHead(QPointF(12, 20), QPointF(6, 14), QPointF(18, 14));
            break;
        case Glyph::ArrowUp:
            line(12, 4, 12, 20);
            arrowHead(QPointF(12, 4), QPointF(6, 10), QPointF(18, 10));
            break;
        case Glyph::Pending:
            p.drawEllipse(QRectF(3, 3, 18, 18));
            for (const qreal x : {8.0, 12.0, 16.0}) dot(x, 12, 1.4);
            break;
        case Glyph::ShoppingBag:
            rect(4, 8, 16, 13);
            p.drawArc(QRectF(8, 3, 8, 10), 0, 180 * 16);
            break;
        case Glyph::CircleArrowDown:
            p.drawEllipse(QRectF(3, 3, 18, 18));
            line(12, 7, 12, 16);
            arrowHead(QPointF(12, 16), QPointF(8.5, 12.5), QPointF(15.5, 12.5));
            break;
        case Glyph::CircleArrowUp:
            p.drawEllipse(QRectF(3, 3, 18, 18));
            line(12, 8, 12, 17);
            arrowHead(QPointF(12, 8), QPointF(8.5, 11.5), QPointF(15.5, 11.5));
            break;
        case Glyph::AddPerson:
            p.drawEllipse(QRectF(6, 4, 7, 7));
            p.drawArc(QRectF(2.5, 13, 14, 12), 0, 180 * 16);
            line(19, 7, 19, 13);
            line(16, 10, 22, 10);
            break;
        case Glyph::Storefront:
            line(3, 9, 5, 4);
            line(5, 4, 19, 4);
            line(19, 4, 21, 9);
            line(3, 9, 21, 9);
            p.drawRect(QRectF(5, 9, 14, 11));
            p.drawRect(QRectF(10, 14, 4, 6));
            break;
        case Glyph::Warning: {
            QPainterPath path;
            path.moveTo(12, 3);
            path.lineTo(22, 20);
            path.lineTo(2, 20);
            path.closeSubpath();
            p.drawPath(path);
            line(12, 9, 12, 14);
            // A point takes the pen's round cap, so it shows as a dot 2 units wide without needing
            // dot().
            p.drawPoint(QPointF(12, 17));
            break;
        }
        case Glyph::Eye: {
            QPainterPath eye;
            eye.moveTo(2, 12);
            // A quadratic curve gets only halfway to its control point: with ends at y 12 and the
            // control at y 2 the lid peaks at 7, and the lower one reaches 17. The iris, from 9 to
            // 15, fits between them.
            eye.quadTo(12, 2, 22, 12);
            eye.quadTo(12, 22, 2, 12);
            p.drawPath(eye);
            p.drawEllipse(QPointF(12, 12), 3, 3);
            break;
        }
        case Glyph::Chat: {
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
            p.drawPath(bubble);
            line(7, 17, 6, 21);
            line(6, 21, 11, 17);
            break;
        }
        case Glyph::Share:
            p.drawEllipse(QPointF(18, 5.5), 2.5, 2.5);
            p.drawEllipse(QPointF(6, 12), 2.5, 2.5);
            p.drawEllipse(QPointF(18, 18.5), 2.5, 2.5);
            // The links start and end on the rims of the circles, about 2.5 units from their
            // centres. The circles are not filled, so lines drawn from centre to centre would show
            // inside them.
            line(8.2, 10.8, 15.8, 6.7);
            line(8.2, 13.2, 15.8, 17.3);
            break;
        case Glyph::Printer:
            rect(7, 3.5, 10, 5);
            rect(3, 8.5, 18, 8, 1.5);
            rect(7, 13.5, 10, 7);
            break;
        case Glyph::Pencil:
            line(4, 20, 5, 15.5);
            line(4, 20, 8.5, 19);
            line(5, 15.5, 16, 4.5);
            line(8.5, 19, 19.5, 8);
            line(16, 4.5, 19.5, 8);
            break;
        case Glyph::Trash:
            line(4, 6.5, 20, 6.5);
            line(9.5, 6.5, 10, 3.5);
            line(10, 3.5, 14, 3.5);
            line(14, 3.5, 14.5, 6.5);
            line(6, 6.5, 7, 20.5);
            line(7, 20.5, 17, 20.5);
            line(17, 20.5, 18, 6.5);
            line(10, 10, 10, 17);
            line(14, 10, 14, 17);
            break;
        case Glyph::ArrowBack:
            line(20, 12, 4, 12);
            line(10, 6, 4, 12);
            line(10, 18, 4, 12);
            break;
        case Glyph::Verified:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            line(8, 12, 11, 15);
            line(11, 15, 16.5, 9);
            break;
        case Glyph::ArrowSouthWest:
            line(18, 6, 6.5, 17.5);
            arrowHead(QPointF(6, 18), QPointF(6, 10.5), QPointF(13.5, 18));
            break;
        case Glyph::ArrowNorthEast:
            line(6, 18, 17.5, 6.5);
            arrowHead(QPointF(18, 6), QPointF(10.5, 6), QPointF(18, 13.5));
            break;
        case Glyph::Check:
            line(5, 12.5, 10, 17.5);
            line(10, 17.5, 19, 7);
            break;
        case Glyph::CancelCircle:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            line(8.8, 8.8, 15.2, 15.2);
            line(15.2, 8.8, 8.8, 15.2);
            break;
        case Glyph::Block:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            // The ends lie 6.2 units off the centre both ways, about 8.8 along the diagonal, so
            // the bar meets the rim of radius 9. The cross of CancelCircle stops at about 4.5 and
            // stays clear of it.
            line(5.8, 18.2, 18.2, 5.8);
            break;
        case Glyph::Calendar:
            rect(3.5, 5, 17, 15.5);
            line(3.5, 10, 20.5, 10);
            line(8, 3, 8, 7);
            line(16, 3, 16, 7);
            break;
        case Glyph::DoubleCheck:
            line(2.5, 12.5, 7, 17);
            line(7, 17, 15, 7.5);
            // The second tick's short stroke starts just right of the first tick's long one, which
            // passes x 8.7 at this height, so the two ticks stay apart.
            line(9.5, 15, 11.5, 17);
            line(11.5, 17, 21, 7.5);
            break;
        case Glyph::Search:
            p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
            line(15, 15, 20, 20);
            break;
        case Glyph::ReturnArrow: {
            rect(4, 4, 16, 17, 2);
            line(9, 2.5, 15, 2.5);
            // An arrow that goes right, turns down and comes back left.
            QPainterPath back;
            back.moveTo(8, 9);
            back.lineTo(14, 9);
            // Unlike drawArc(), arcTo() takes whole degrees. It starts at the top of the box, (14,
            // 9), where the line before it ended, and the -180 sweeps clockwise to (14, 14), where
            // the line back begins.
            back.arcTo(QRectF(12, 9, 4, 5), 90, -180);
            back.lineTo(8, 14);
            p.drawPath(back);
            line(8, 14, 10.5, 11.8);
            line(8, 14, 10.5, 16.2);
            break;
        }
        case Glyph::Rupee:
            line(7, 5, 17, 5);
            line(7, 9, 17, 9);
            // Runs from the bottom of the box, (8.5, 13), round the right side to its top at (8.5,
            // 5), on the upper bar. The short line and the leg that follow both start from that
            // bottom point.
            p.drawArc(QRectF(3, 5, 11, 8), -90 * 16, 180 * 16);
            line(8.5, 13, 7, 13);
            line(8.5, 13, 15, 20);
            break;
        case Glyph::Notes:
            rect(4, 3, 16, 18, 2);
            line(8, 8, 16, 8);
            line(8, 12, 16, 12);
            line(8, 16, 13, 16);
            break;
    }
}

}  // namespace

namespace glyphs {

QPixmap pixmap(Glyph glyph, const QColor& colour, int size) {
    // The pixmap holds two real pixels for each logical one, whatever the screen, so it stays
    // sharp on high-density displays: size 20 gives 40 × 40 pixels that still lay out as 20 × 20.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, so it has to be cleared before the strokes go on.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter already works in logical pixels because the ratio was set before it was opened,
    // so only the grid is left to scale: at size 20 one unit is 20 / 24, about 0.83 px.
    p.scale(size / 24.0, size / 24.0);
    draw(p, glyph, colour);
    return pm;
}

QIcon icon(Glyph glyph, const QColor& colour, int size) {
    QIcon icon;
    icon.addPixmap(pixmap(glyph, colour, size), QIcon::Normal);
    QColor disabled = colour;
    // Fades the colour in proportion to its own opacity: an opaque one drops to 0.38, one at 0.5
    // to 0.19. Without a disabled pixmap of its own, QIcon would have the style make one from the
    // normal pixmap.
    disabled.setAlphaF(colour.alphaF() * 0.38);
    icon.addPixmap(pixmap(glyph, disabled, size), QIcon::Disabled);
    return icon;
}

QPixmap tinted(const QIcon& icon, const QColor& colour, int size) {
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Drawn into the whole square, so an icon that comes back smaller than asked is scaled up to
    // fill it.
    p.drawPixmap(QRect(0, 0, size, size), icon.pixmap(QSize(size, size), dpr));
    // From here on the fill replaces the colours but is weighted by the opacity already there. The
    // icon's shape and soft edges remain, while empty pixels stay empty; an icon of several
    // colours becomes one flat silhouette. The mode must be set after the icon is drawn, as on an
    // empty canvas it would let nothing through.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, size, size), colour);
    return pm;
}

namespace {

// Draws the badge at whatever size is asked, when it is asked: the window
// system takes the sizes it shows (none at all without one), so building
// the window costs no text drawing.
class AppBadgeEngine : public QIconEngine {
public:
    void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The badge is a square on the shorter side: a 64 × 32 area gives one of 32. The mode and
        // state are ignored, so it looks the same when disabled or selected.
        const int size = qMin(rect.width(), rect.height());
        // The painter belongs to the caller, so its origin, hints, pen, brush and font are put
        // back at the end.
        p->save();
        p->translate(rect.center() - QPoint(size / 2, size / 2));
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::TextAntialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(0xFF1A6EFF));
        p->drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        QFont font = p->font();
        font.setBold(true);
        // The letters take 42 percent of the side, rounded down: 26 px at 64 and 6 px at 16. The
        // floor of 6 matters for sides of 14 and less, and also keeps the size above zero, which
        // setPixelSize() requires.
        font.setPixelSize(qMax(6, int(size * 0.42)));
        p->setFont(font);
        p->setPen(Qt::white);
        p->drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("VT"));
        p->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // Cleared first so that the area outside the rounded corners stays see-through.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // The engine can paint other sizes too; this list is what it reports to code that asks which
    // sizes to fetch.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int side : {16, 24, 32, 48, 64, 128, 256}) sizes << QSize(side, side);
        return sizes;
    }

    // QIcon clones its engine when a shared icon has to be detached. This one has no fields, so a
    // fresh object is a full copy; a field added later must be copied here.
    QIconEngine* clone() const override { return new AppBadgeEngine; }
};

}  // namespace

QIcon appBadge() {
    // QIcon takes ownership of the engine and deletes it with the last icon sharing it, so it must
    // be allocated with new for each call.
    return QIcon(new AppBadgeEngine);
}

}  // namespace glyphs
