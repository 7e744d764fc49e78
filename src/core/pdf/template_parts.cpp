/*
 * Holds what the templates share: tolerant readers for values in a QVariantMap, three drawable
 * blocks and the step that renders a document in the background. The blocks follow one contract:
 * they report a natural width and a height, then paint into the rectangle they are given. They
 * stay private here and are made through pictureIcon, fittedImage and edged. renderOffThread
 * checks the fonts first, then builds and lays out the document on a worker.
 */
#include "core/pdf/template_parts.h"

#include "core/pdf/document_text.h"
#include "core/utils/app_error.h"
#include "core/utils/app_fonts.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace pdf;

namespace TemplateParts {
namespace {

// A placeholder picture of fixed size. Its height stays m_size even where the width offered is
// smaller.
class PictureIcon final : public Block {
public:
    PictureIcon(double size, QColor color) : m_size(size), m_color(color) {}
    double naturalWidth(const Context&, double maxWidth) const override {
        return std::min(m_size, maxWidth);
    }
    double height(const Context&, double) const override { return m_size; }
    void paint(const Context&, QPainter& p, const QRectF& rect) const override {
        // Drawn on a 24-unit grid, as icon glyphs are.
        const double u = m_size / 24;
        // Centred across but set at the top: a 24 pt icon in an 80 pt wide rectangle starts 28 pt
        // from the left.
        const QPointF o(rect.left() + (rect.width() - m_size) / 2, rect.top());
        const auto at = [&](double x, double y) {
            return QPointF(o.x() + x * u, o.y() + y * u);
        };
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // Taking a 14-unit square out of an 18-unit rounded one leaves a border 2 units thick.
        QPainterPath frame;
        frame.addRoundedRect(QRectF(at(3, 3), at(21, 21)), 2 * u, 2 * u);
        QPainterPath inner;
        inner.addRect(QRectF(at(5, 5), at(19, 19)));
        p.fillPath(frame.subtracted(inner), m_color);
        QPainterPath hills;
        hills.moveTo(at(5.5, 17));
        hills.lineTo(at(9, 12.5));
        hills.lineTo(at(11.5, 15.5));
        hills.lineTo(at(14.5, 11.5));
        hills.lineTo(at(18.5, 17));
        hills.closeSubpath();
        p.fillPath(hills, m_color);
        QPainterPath sun;
        sun.addEllipse(at(8.5, 8.5), 1.5 * u, 1.5 * u);
        p.fillPath(sun, m_color);
        p.restore();
    }

private:
    double m_size;
    QColor m_color;
};

// Reserves the full m_w by m_h area whatever the picture's proportions, so the layout around it
// does not depend on the image.
class FittedImage final : public Block {
public:
    FittedImage(QImage img, double w, double h) : m_img(std::move(img)), m_w(w), m_h(h) {}
    double naturalWidth(const Context&, double maxWidth) const override {
        return std::min(m_w, maxWidth);
    }
    double height(const Context&, double) const override { return m_h; }
    void paint(const Context&, QPainter& p, const QRectF& rect) const override {
        // Prevents a division by zero below; the reserved space is kept and left empty.
        if (m_img.isNull() || m_img.width() <= 0 || m_img.height() <= 0)
            return;
        const double w = std::min(m_w, rect.width());
        // The smaller ratio fits both sides without distortion. A 200 by 100 image in a 68 by 68
        // area scales by 0.34 to 68 by 34, leaving 17 pt above and below. Small images are
        // enlarged in the same way.
        const double scale = std::min(w / m_img.width(), m_h / m_img.height());
        const QSizeF s(m_img.width() * scale, m_img.height() * scale);
        const QRectF target(rect.left() + (rect.width() - s.width()) / 2,
                            rect.top() + (rect.height() - s.height()) / 2, s.width(), s.height());
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_img);
        p.restore();
    }

private:
    QImage m_img;
    double m_w, m_h;
};

// Wraps a block with padding, an optional fill and lines on chosen sides. It paints fill, lines,
// then child, so the child is never covered.
class EdgedBox final : public Block {
public:
    EdgedBox(BlockPtr child, EdgeStyle style) : m_child(std::move(child)), m_style(style) {}
    double naturalWidth(const Context& ctx, double maxWidth) const override {
        // A set width replaces the child's own, though never beyond the width offered.
        if (m_style.width > 0)
            return std::min(m_style.width, maxWidth);
        const double padH = m_style.padding.left() + m_style.padding.right();
        return std::min(maxWidth,
                        m_child->naturalWidth(ctx, std::max(0.0, maxWidth - padH)) + padH);
    }
    double height(const Context& ctx, double width) const override {
        // The child must be measured at the width left inside the padding, as it will be painted,
        // or wrapped text would get the wrong height.
        const double padH = m_style.padding.left() + m_style.padding.right();
        const double h = m_child->height(ctx, std::max(0.0, width - padH)) + m_style.padding.top() +
                         m_style.padding.bottom();
        return std::max(h, m_style.minHeight);
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (m_style.fill.isValid())
            p.fillPath(outline(rect), m_style.fill);
        if (m_style.edges && m_style.line.isValid() && m_style.lineWidth > 0) {
            QPen pen(m_style.line, m_style.lineWidth);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            // Moves each line inward by half its thickness, so that the whole stroke stays inside
            // the rectangle: a 0.5 pt line is inset by 0.25.
            const double i = m_style.lineWidth / 2;
            const QRectF r = rect.adjusted(i, i, -i, -i);
            if (m_style.edges & Left)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (m_style.edges & Right)
                p.drawLine(r.topRight(), r.bottomRight());
            if (m_style.edges & Top)
                p.drawLine(r.topLeft(), r.topRight());
            if (m_style.edges & Bottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        p.restore();
        m_child->paint(ctx, p, rect.marginsRemoved(m_style.padding));
    }

private:
    // Traces the fill clockwise from the top left; radii run top left, top right, bottom right,
    // bottom left. Qt measures arcs counter-clockwise, hence the sweeps of -90. A zero radius
    // skips its arc and leaves a square corner. The edge lines are drawn straight and do not
    // follow this path.
    QPainterPath outline(const QRectF& r) const {
        const double* rad = m_style.radii;
        QPainterPath path;
        path.moveTo(r.left() + rad[0], r.top());
        path.lineTo(r.right() - rad[1], r.top());
        if (rad[1] > 0)
            path.arcTo(QRectF(r.right() - 2 * rad[1], r.top(), 2 * rad[1], 2 * rad[1]), 90, -90);
        path.lineTo(r.right(), r.bottom() - rad[2]);
        if (rad[2] > 0)
            path.arcTo(
                QRectF(r.right() - 2 * rad[2], r.bottom() - 2 * rad[2], 2 * rad[2], 2 * rad[2]), 0,
                -90);
        path.lineTo(r.left() + rad[3], r.bottom());
        if (rad[3] > 0)
            path.arcTo(QRectF(r.left(), r.bottom() - 2 * rad[3], 2 * rad[3], 2 * rad[3]), 270, -90);
        path.lineTo(r.left(), r.top() + rad[0]);
        if (rad[0] > 0)
            path.arcTo(QRectF(r.left(), r.top(), 2 * rad[0], 2 * rad[0]), 180, -90);
        path.closeSubpath();
        return path;
    }

    BlockPtr m_child;
    EdgeStyle m_style;
};

}  // namespace

QString str(const QVariantMap& m, const char* key) {
    return DocumentText::textOf(m.value(QLatin1String(key)));
}

double num(const QVariantMap& m, const char* key) {
    return DocumentText::toD(m.value(QLatin1String(key)));
}

// Decided by the key's presence, not its value, so a stored zero or null does not lead to the
// fallback.
double numEither(const QVariantMap& m, const char* key, const char* fallback) {
    return m.contains(QLatin1String(key)) ? num(m, key) : num(m, fallback);
}

// The default covers a missing key only; an empty name stays empty.
QString businessName(const QVariantMap& b) {
    return b.contains(QStringLiteral("name")) ? str(b, "name") : QStringLiteral("Your Business");
}

// Skipping empty parts avoids stray commas: city "Pune" with no state and pincode "411001" gives
// "Pune, 411001".
QString placeLine(const QVariantMap& b, bool withPincode) {
    QStringList parts;
    for (const char* key : {"city", "state", "pincode"}) {
        // The keys are C strings, so they are compared by content and not by pointer.
        if (!withPincode && qstrcmp(key, "pincode") == 0)
            continue;
        if (const QString v = str(b, key); !v.isEmpty())
            parts << v;
    }
    return parts.join(QStringLiteral(", "));
}

// Another type, empty bytes or data Qt cannot decode all give a null image, so callers need only
// test isNull.
QImage imageOf(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray bytes = value.toByteArray();
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

BlockPtr txt(const QString& s, double size, bool bold, QColor color, Qt::Alignment align) {
    return text(s, TextStyle{size, bold, color}, align);
}

BlockPtr pictureIcon(double size, QColor color) {
    return std::make_shared<PictureIcon>(size, color);
}

BlockPtr fittedImage(QImage img, double width, double height) {
    return std::make_shared<FittedImage>(std::move(img), width, height);
}

BlockPtr edged(BlockPtr child, EdgeStyle style) {
    return std::make_shared<EdgedBox>(std::move(child), style);
}

// The build function also runs on the worker, so it must own what it uses. Anything tied to the UI
// thread has to be read beforehand, as ReportPdf does with its model.
QCoro::Task<QByteArray> renderOffThread(std::function<Document()> build) {
    // Checked before any work is queued; as this is a coroutine, the error reaches the caller when
    // the task is awaited.
    if (!AppFonts::load())
        throw AppError(
            QStringLiteral("The document fonts could not be loaded. Reinstall "
                           "Veltrona ERP."));
    const QStringList families = AppFonts::families();
    // Copies of the function and the family names travel with the job.
    const auto job = [build, families] {
        return build().render(families);
    };
    co_return co_await inBackground(job);
}

}  // namespace TemplateParts
