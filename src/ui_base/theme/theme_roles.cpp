// The parts of the theme's style sheet that give widgets a look by what they
// are (a tone of text, a tinted frame, a button in a tone, a surface), and the
// calls that say so. app_theme.cpp holds the base rules.

#include "ui_base/theme/app_theme.h"

#include <QAbstractButton>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <array>

namespace {

// These four names are spelled out again in the selectors of roleRules(), such as [ink="soft"].
// Change one here without the other and the property is still set but no rule matches it.
constexpr const char* kInkProperty = "ink";
constexpr const char* kTintProperty = "tint";
constexpr const char* kToneProperty = "tone";
constexpr const char* kTintShapeProperty = "tintShape";

// How strong a tint's fill and outline are and how round its corners, by shape.
struct ShapeDef {
    // Empty for the shape whose selector names the tint alone.
    QLatin1StringView key;
    // Shares of full opacity, which withAlpha() multiplies into the tint's colour.
    double fill, edge;  // 0 edge: no outline
    int radius;
};
// Indexed by the value of AppTheme::TintShape, so the order must follow that enum. Selectors with
// tintShape carry one attribute more than the first entry's bare [tint="..."], so they win on a
// widget that has both properties.
constexpr std::array<ShapeDef, 5> kShapes = {{
    {QLatin1StringView(), 0.10, 0.30, 12},
    {QLatin1StringView("plain"), 0.10, 0.0, 10},
    {QLatin1StringView("notice"), 0.11, 0.43, 8},
    {QLatin1StringView("chip"), 0.08, 0.25, 8},
    {QLatin1StringView("banner"), 0.11, 0.27, 14},
}};

// No range check: a new TintShape value needs its row in kShapes first.
QLatin1StringView shapeKey(AppTheme::TintShape shape) {
    return kShapes[static_cast<int>(shape)].key;
}

// hues() goes through this list, so a tone left out gets no rules in the sheet and no answer from
// inkColour().
constexpr std::array<AppTheme::Tone, 5> kTones = {AppTheme::Tone::Brand, AppTheme::Tone::Success,
                                                  AppTheme::Tone::Warning, AppTheme::Tone::Danger,
                                                  AppTheme::Tone::Muted};

// The same strings serve as property value and as selector text, so setters and rules agree as
// long as both come through here.
QLatin1StringView toneKey(AppTheme::Tone tone) {
    switch (tone) {
        case AppTheme::Tone::Brand:
            return QLatin1StringView("brand");
        case AppTheme::Tone::Success:
            return QLatin1StringView("success");
        case AppTheme::Tone::Warning:
            return QLatin1StringView("warning");
        case AppTheme::Tone::Danger:
            return QLatin1StringView("danger");
        case AppTheme::Tone::Muted:
            return QLatin1StringView("muted");
    }
    return QLatin1StringView("muted");
}

// Indexed by the value of AppTheme::Named, so strings and enum must keep the same order. Too many
// strings do not compile, but too few do, and leave null entries at the end.
constexpr const char* kNamedKeys[AppTheme::kNamedCount] = {
    "deepBrand", "sky",     "gainOnBrand", "lossOnBrand",  "purple",        "teal",
    "brown",     "cyan",    "violet",      "forest",       "umber",         "rose",
    "slate",     "onBrand", "onBrandSoft", "onBrandFaint", "dangerOnBrand",
};

QLatin1StringView namedKey(AppTheme::Named name) {
    return QLatin1StringView(kNamedKeys[static_cast<int>(name)]);
}

// Plain has no key of its own: setProperty() takes the empty one as a request to remove the
// property, which leaves the widget to the other rules of the sheet.
QLatin1StringView roleKey(AppTheme::TextRole role) {
    switch (role) {
        case AppTheme::TextRole::Plain:
            return QLatin1StringView();
        case AppTheme::TextRole::Soft:
            return QLatin1StringView("soft");
        case AppTheme::TextRole::BannerCaption:
            return QLatin1StringView("bannerCaption");
    }
    return QLatin1StringView();
}

// Opaque colours become #rrggbb, others rgba() with the opacity rounded to a whole percent: black
// at 0.38 gives "rgba(0, 0, 0, 38%)".
QString css(const QColor& c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4%)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(qRound(c.alphaF() * 100));
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// Qt does not match attribute selectors again when a dynamic property changes, so the style has to
// let go of the widget and take it up anew. A widget not yet polished is skipped, as its first
// polish will read the property anyway.
void repolish(QWidget* w) {
    if (!w->testAttribute(Qt::WA_WState_Polished))
        return;
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

// An unset property reads as an empty string, so clearing what was never set also returns early,
// without a repolish.
void setProperty(QWidget* w, const char* name, QLatin1StringView value) {
    // Screens set a tone on every refresh: the same one again costs nothing.
    if (w->property(name).toString() == value)
        return;
    // An invalid QVariant removes a dynamic property altogether, so no selector that asks for it
    // can match.
    if (value.isEmpty())
        w->setProperty(name, QVariant());
    else
        w->setProperty(name, QString(value));
    repolish(w);
}

// Every hue a rule can name: the tones, then the named colours.
// The colours made for text on a brand-coloured fill take no fill rules.
struct Hue {
    QLatin1StringView key;
    QColor colour;
    // False limits the hue to its text rule in roleRules(): no tints and no toned buttons.
    bool fills = true;
};

bool textOnly(AppTheme::Named name) {
    using N = AppTheme::Named;
    return name == N::GainOnBrand || name == N::LossOnBrand || name == N::OnBrand ||
           name == N::OnBrandSoft || name == N::OnBrandFaint || name == N::DangerOnBrand;
}

// Built afresh on each call, with keys from the same functions the setters use. The order is also
// the order of the rules in the sheet.
QList<Hue> hues() {
    QList<Hue> all;
    for (AppTheme::Tone tone : kTones) all.append({toneKey(tone), AppTheme::tone(tone)});
    for (int i = 0; i < AppTheme::kNamedCount; ++i) {
        const auto name = static_cast<AppTheme::Named>(i);
        all.append({namedKey(name), AppTheme::named(name), !textOnly(name)});
    }
    return all;
}

// The colour of an ink key in `theme`; invalid for an unknown key.
QColor inkColour(const AppTheme& theme, const QString& key) {
    // The two roles come first because their colours belong to the theme and are not in hues().
    if (key == roleKey(AppTheme::TextRole::Soft))
        return withAlpha(theme.onSurface, 0.6);
    if (key == roleKey(AppTheme::TextRole::BannerCaption))
        return theme.banner.caption;
    // The same adjustment as the text rules in roleRules(), so code that paints by itself gets the
    // colour a label shows.
    for (const Hue& hue : hues())
        if (key == hue.key)
            return theme.readableOnPage(hue.colour);
    return {};
}

}  // namespace

QColor AppTheme::readableOnPage(const QColor& colour) const {
    // Only dark hues in the dark theme change. lighter(190) multiplies the HSV value by 1.9:
    // rgb(0, 0, 100) has lightness 50 and becomes rgb(0, 0, 190), while a hue of lightness 110 or
    // more stays as it is.
    return dark && colour.lightness() < 110 ? colour.lighter(190) : colour;
}

// The rules below come after the base rules and the text styles: a rule of
// the same weight that comes later wins, so a tone of text wins over a text
// style's colour and a tinted or toned button over the plain button's states.
QString AppTheme::roleRules(bool fills) const {
    // With `fills` false each hue gets only its text rule. That is why setTint() and
    // setButtonTone() call completeSheet() before they set a property, and the text setters do
    // not.
    QString out;
    out.reserve(24000);
    const QString hover = css(withAlpha(onSurface, 0.06));
    const QString onTone = css(onPrimary);
    for (const Hue& hue : hues()) {
        const QString key = hue.key;
        // Text, tint fills and outlines lie on the page and use this adjusted colour; the toned
        // buttons further down use the hue itself.
        const QColor readable = readableOnPage(hue.colour);
        out += QStringLiteral("QLabel[ink=\"%1\"], QAbstractButton[ink=\"%1\"] { color: %2; }\n")
                   .arg(key, css(readable));
        if (!hue.fills || !fills)
            continue;
        for (const ShapeDef& shape : kShapes) {
            // For "brand" this gives [tint="brand"] for the first shape and
            // [tint="brand"][tintShape="chip"] for the chip.
            const QString selector =
                shape.key.isEmpty()
                    ? QStringLiteral("[tint=\"%1\"]").arg(key)
                    : QStringLiteral("[tint=\"%1\"][tintShape=\"%2\"]").arg(key, shape.key);
            // "none" is written out because the bare [tint] rule also matches a shaped widget, and
            // its outline would show through if this rule named no border.
            const QString edge =
                shape.edge > 0
                    ? QStringLiteral("1px solid %1").arg(css(withAlpha(readable, shape.edge)))
                    : QStringLiteral("none");
            // A QFrame selector covers subclasses too, QLabel among them. Hover adds 0.08 to the
            // fill: a chip goes from 8% to 16%. The percent signs that css() puts in are followed
            // by a bracket, so the later arg() calls do not take them for places to fill.
            out += QStringLiteral(
                       "QFrame%1, QPushButton%1 { background-color: %2; border: %3;"
                       " border-radius: %4px; padding: 0px; }\n"
                       "QPushButton%1:hover { background-color: %5; }\n")
                       .arg(selector, css(withAlpha(readable, shape.fill)), edge)
                       .arg(shape.radius)
                       .arg(css(withAlpha(readable, shape.fill + 0.08)));
        }
        // Here the fill carries a label in onPrimary, so the hue is not lightened for the page.
        const QColor c = hue.colour;
        // The outlined rules must stay after the plain ones. [variant][tone] weighs the same as
        // [tone]:disabled, and only its later place keeps a disabled outlined button transparent.
        out +=
            QStringLiteral(
                "QPushButton[tone=\"%1\"] { background-color: %2; color: %3; }\n"
                "QPushButton[tone=\"%1\"]:hover { background-color: %4; }\n"
                "QPushButton[tone=\"%1\"]:pressed { background-color: %5; }\n"
                "QPushButton[tone=\"%1\"]:disabled { background-color: %6; color: %10; }\n"
                "QPushButton[variant=\"outlined\"][tone=\"%1\"] { background-color: transparent;"
                " color: %2; border: 1px solid %2; }\n"
                "QPushButton[variant=\"outlined\"][tone=\"%1\"]:hover { background-color: %7; }\n"
                "QPushButton[variant=\"outlined\"][tone=\"%1\"]:disabled { color: %8;"
                " border-color: %9; }\n")
                .arg(key, css(c), onTone, css(c.lighter(112)), css(c.darker(115)),
                     css(withAlpha(c, 0.38)), css(withAlpha(c, 0.08)), css(inputLabel),
                     css(outline), css(withAlpha(onPrimary, 0.7)));
    }
    // "soft" has to equal roleKey(TextRole::Soft), or inkColour() returns an invalid colour. Both
    // rules reach labels only, whereas the hues' ink rules reach buttons as well.
    out += QStringLiteral(
               "QLabel[ink=\"soft\"] { color: %1; }\n"
               "QLabel[ink=\"bannerCaption\"] { color: %2; }\n")
               .arg(css(inkColour(*this, QStringLiteral("soft"))), css(banner.caption));

    // The dark sheet takes its surface and text from the dark theme even while the light one is
    // current.
    const AppTheme& always = darkTheme();
    const QString brand = css(tone(Tone::Brand));
    out += QStringLiteral(
               "QFrame[role=\"softCard\"] { background-color: %1; border: 1px solid %2;"
               " border-radius: 16px; }\n"
               "QWidget[role=\"brand\"] { background-color: %3; }\n"
               "QWidget[role=\"banner\"] { background-color: %4; border-radius: 16px; }\n"
               "QWidget[role=\"bannerPanel\"] { background-color: %5; border-radius: 10px; }\n"
               "QWidget[role=\"darkSheet\"] { background-color: %6; border-top-left-radius: 16px;"
               " border-top-right-radius: 16px; }\n"
               "QWidget[role=\"darkSheet\"] QLabel { color: %7; }\n"
               "QWidget[role=\"darkSheet\"] QPlainTextEdit { background-color: transparent;"
               " color: %7; border: none; }\n")
               .arg(css(card), css(withAlpha(outline, 0.2)), brand, css(banner.background),
                    css(banner.panel), css(always.surface), css(always.onSurface));
    // The side menu: its own surface and a slim scroll bar, so the list keeps
    // nearly all of its width.
    out +=
        QStringLiteral(
            "QWidget[role=\"sideMenu\"], QWidget[role=\"sideBar\"] { background-color: %1; }\n"
            "QWidget[role=\"sideBar\"] { border-right: 1px solid %2; }\n"
            "QWidget[role=\"sideMenu\"] QScrollArea, QWidget[role=\"sideBar\"] QScrollArea {"
            " background-color: %1; border: none; }\n"
            "QWidget[role=\"sideMenu\"] QScrollBar:vertical,"
            " QWidget[role=\"sideBar\"] QScrollBar:vertical {"
            " background: transparent; width: 6px; margin: 0px; }\n"
            "QWidget[role=\"sideMenu\"] QScrollBar::handle:vertical,"
            " QWidget[role=\"sideBar\"] QScrollBar::handle:vertical {"
            " background: %3; border-radius: 3px; min-height: 24px; }\n"
            "QWidget[role=\"sideMenu\"] QScrollBar::add-line:vertical,"
            " QWidget[role=\"sideMenu\"] QScrollBar::sub-line:vertical,"
            " QWidget[role=\"sideBar\"] QScrollBar::add-line:vertical,"
            " QWidget[role=\"sideBar\"] QScrollBar::sub-line:vertical { height: 0px; }\n"
            "QWidget[role=\"sideMenu\"] QScrollBar::add-page:vertical,"
            " QWidget[role=\"sideMenu\"] QScrollBar::sub-page:vertical,"
            " QWidget[role=\"sideBar\"] QScrollBar::add-page:vertical,"
            " QWidget[role=\"sideBar\"] QScrollBar::sub-page:vertical {"
            " background: transparent; }\n"
            "QWidget[role=\"menuItem\"], QWidget[role=\"menuItemSelected\"],"
            " QWidget[role=\"menuItemDanger\"] { border-radius: 8px; }\n"
            "QWidget[role=\"menuItem\"]:hover { background-color: %4; }\n"
            "QWidget[role=\"menuItemSelected\"] { background-color: %5; }\n"
            "QWidget[role=\"menuItemDanger\"]:hover { background-color: %6; }\n")
            .arg(css(surface), css(divider), css(withAlpha(onSurface, 0.25)), hover,
                 css(withAlpha(tone(Tone::Brand), 0.10)), css(withAlpha(tone(Tone::Danger), 0.08)));
    out += QStringLiteral(
               "QLabel[role=\"keyCap\"] { background-color: %1; color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 2px 6px; }\n")
               .arg(css(keyCapFill), css(onSurface), css(divider));
    return out;
}

// Colours nothing itself: the ink rules do, and they match only labels and buttons. Tones, named
// colours and text roles share this one property, so the last call replaces the earlier ones.
void AppTheme::setTextTone(QWidget* widget, Tone tone) {
    setProperty(widget, kInkProperty, toneKey(tone));
}

void AppTheme::setTextTone(QWidget* widget, Named name) {
    setProperty(widget, kInkProperty, namedKey(name));
}

// No tone removes the ink, and with it a role set through setTextRole().
void AppTheme::setTextTone(QWidget* widget, std::optional<Tone> tone) {
    setProperty(widget, kInkProperty, tone ? toneKey(*tone) : QLatin1StringView());
}

void AppTheme::setTextRole(QWidget* widget, TextRole role) {
    setProperty(widget, kInkProperty, roleKey(role));
}

// Answers for the theme current at the time of the call, so a caller that keeps the colour must
// ask again after a theme change. Without an ink the result is an invalid QColor.
QColor AppTheme::textColour(const QWidget* widget) {
    return inkColour(current(), widget->property(kInkProperty).toString());
}

// The sheet is completed first, so that the [tone] rules are asked for before the repolish looks
// for them.
void AppTheme::setButtonTone(QAbstractButton* button, Tone tone) {
    completeSheet();
    setProperty(button, kToneProperty, toneKey(tone));
}

void AppTheme::setButtonTone(QAbstractButton* button, Named name) {
    completeSheet();
    setProperty(button, kToneProperty, namedKey(name));
}

// Taking a tone away needs no tone rules, so a cleared button does not ask for the full sheet.
void AppTheme::setButtonTone(QAbstractButton* button, std::optional<Tone> tone) {
    if (tone)
        completeSheet();
    setProperty(button, kToneProperty, tone ? toneKey(*tone) : QLatin1StringView());
}

// The shape goes first: on a widget without a tint it matches no rule yet, and setting the tint
// then brings the finished look in one step.
void AppTheme::setTint(QWidget* widget, Tone tone, TintShape shape) {
    completeSheet();
    setProperty(widget, kTintShapeProperty, shapeKey(shape));
    setProperty(widget, kTintProperty, toneKey(tone));
}

// Both properties go, so the widget falls back to the rules that do not ask for a tint. No fill
// rule is needed for that, hence no completeSheet().
void AppTheme::clearTint(QWidget* widget) {
    setProperty(widget, kTintShapeProperty, QLatin1StringView());
    setProperty(widget, kTintProperty, QLatin1StringView());
}

void AppTheme::setTint(QWidget* widget, Named name, TintShape shape) {
    completeSheet();
    setProperty(widget, kTintShapeProperty, shapeKey(shape));
    setProperty(widget, kTintProperty, namedKey(name));
}
