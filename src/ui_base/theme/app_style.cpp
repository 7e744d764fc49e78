/*
 * Draws the clear button of line edits as the Close glyph, in the widget's placeholder colour or
 * the default palette's when there is no widget; other icons come from the base style.
 */
#include "ui_base/theme/app_style.h"

#include "ui_base/widgets/glyphs.h"

#include <QWidget>

AppStyle::AppStyle(QStyle* base) : QProxyStyle(base) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                             const QWidget* widget) const {
    if (icon == SP_LineEditClearButton) {
        const QPalette palette = widget ? widget->palette() : QPalette();
        return glyphs::icon(Glyph::Close, palette.color(QPalette::PlaceholderText), 16);
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}
