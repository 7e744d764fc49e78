/*
 * Turns a theme's colours and text sizes into the application's palette, font and style sheet.
 * apply() records the theme and scale in one shared place, sets the palette and font, then the
 * sheet, which styleSheet() makes by filling in a template, adding the tone, text style and role
 * rules and squeezing out white space. The widget setters write dynamic properties that the
 * sheet's selectors match, then polish the widget again. The notifier fires last, so callbacks
 * given to bindColors() read the new theme. A sheet started on another thread by
 * prepareFirstSheet() is collected by sheetFor() inside apply().
 */
#include "ui_base/theme/app_theme.h"
#include "ui_base/theme/first_sheet.h"
#include "ui_base/theme/theme_colours.h"

#include "core/providers/theme_provider.h"
#include "core/utils/app_fonts.h"
#include "l10n/app_localizations.h"
#include "ui_base/theme/app_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <future>
#include <optional>

namespace {

// The application font's size before the display scale: at a scale of 1.5, apply() sets 21 px.
constexpr int kBaseFontPx = 14;
// Dynamic properties in which setFontSize() keeps the unscaled size and the weight. apply() finds
// such widgets by the first one and works out their font again, so repeated scale changes don't
// add up rounding errors.
constexpr const char* kFontPxProperty = "veltronaFontPx";
constexpr const char* kFontWeightProperty = "veltronaFontWeight";

// Indexed by the value of TextStyle and, in styleSheet(), by the position in a theme's textStyles.
// The enum, this table and the rows in makeLight() and makeDark() must keep one order, or a name
// gets another style's size and colour.
constexpr const char* kTextStyleNames[AppTheme::kTextStyleCount] = {
    "displayLarge",  "displayMedium", "displaySmall",  "headlineLarge", "headlineMedium",
    "headlineSmall", "titleLarge",    "titleMedium",   "titleSmall",    "bodyLarge",
    "bodyMedium",    "bodySmall",     "labelLarge",    "labelMedium",   "labelSmall",
    "appBarTitle",   "dialogTitle",   "dialogContent",
};

// The value is read as 0xAARRGGBB with its alpha kept, so the leading FF is needed: without it the
// colour would be fully transparent.
QColor rgb(QRgb v) {
    return QColor::fromRgba(v);
}

// What apply() set last. The theme is null until the first apply(), and it is not owned: a theme
// given to apply() must live as long as it is in use.
struct Applied {
    const AppTheme* theme = nullptr;
    double scale = 1.0;
};
Applied& applied() {
    static Applied a;
    return a;
}

// The style sheet leaves out the rules of tints and toned buttons; see
// AppTheme::startSparingly().
bool& sparing() {
    static bool sparing = false;
    return sparing;
}

// An opaque colour becomes "#rrggbb", a form that has no room for alpha. Any other becomes rgba()
// with the alpha as a whole percentage: black at 0.38 gives "rgba(0, 0, 0, 38%)".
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
    c.setAlphaF(alpha);
    return c;
}

void repolish(QWidget* w) {
    // A widget not polished yet takes the rules for its new property when it
    // first is; polishing it now would only be done again.
    if (!w->testAttribute(Qt::WA_WState_Polished))
        return;
    // A style sheet does not match its selectors again when a dynamic property changes. Dropping
    // the widget's rules and polishing it anew makes it do so; without this the old look would
    // stay.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

// Needs both font properties, which setFontSize() writes first. It starts from the widget's own
// font, so traits such as italic or underline are kept. The size is at least 1 px because a QFont
// takes no pixel size of zero or less.
void applyFontSize(QWidget* w) {
    const double px = w->property(kFontPxProperty).toDouble();
    const int weight = w->property(kFontWeightProperty).toInt();
    QFont font = w->font();
    font.setFamilies(AppFonts::families());
    font.setPixelSize(std::max(1, qRound(px * AppTheme::scale())));
    font.setWeight(static_cast<QFont::Weight>(weight));
    w->setFont(font);
}

// Rules for every control type the application uses. "@name" is a colour of the
// theme, "FS(n)" a text size of n px before the display scale. Only text sizes
// follow the scale: paddings stay, and the controls grow with their text.
const char* const kStyleSheet = R"(
QToolTip { color: @onSurface; background-color: @surface; border: 1px solid @outline; padding: 4px 8px; }

QPushButton { background-color: @primary; color: @onPrimary; border: none; border-radius: 10px;
    padding: 14px 24px; font-size: FS(15); font-weight: 600; }
QPushButton:hover { background-color: @primaryHover; }
QPushButton:pressed { background-color: @primaryPressed; }
QPushButton:disabled { background-color: @primaryDisabled; color: @onPrimaryDisabled; }
QPushButton[variant="outlined"] { background-color: transparent; color: @primary; border: 1px solid @primary; }
QPushButton[variant="outlined"]:hover { background-color: @primaryTint; }
QPushButton[variant="outlined"]:disabled { color: @inputLabel; border-color: @outline; }
QPushButton[variant="text"] { background-color: transparent; color: @primary; border: none;
    padding: 8px 12px; font-size: FS(14); font-weight: 600; }
QPushButton[variant="text"]:hover { background-color: @primaryTint; }
QPushButton[variant="text"]:disabled { color: @inputLabel; }
QPushButton[variant="textRow"] { background-color: transparent; color: @primary; border: none;
    padding: 8px 10px; font-size: FS(14); font-weight: 600; text-align: left; }
QPushButton[variant="textRow"]:hover { background-color: @primaryTint; }
QPushButton[variant="textRow"]:disabled { color: @inputLabel; }
QPushButton[variant="chip"] { background-color: @chipBg; color: @chipLabel; border: 1px solid @outline;
    border-radius: 8px; padding: 6px 12px; font-size: FS(13); font-weight: 400; }
QPushButton[variant="chip"]:checked { background-color: @primarySelected; }
QPushButton[variant="fab"] { border-radius: 16px; padding: 16px 20px; }
QPushButton[variant="compact"] { border-radius: 8px; padding: 6px 14px; }
QPushButton[variant="extendedFab"] { border-radius: 16px; padding: 10px 20px; font-weight: 700; }
QPushButton[variant="field"], QPushButton[variant="field"]:hover, QPushButton[variant="field"]:pressed {
    background-color: transparent; border: 1px solid @outline; border-radius: 8px; text-align: left; }

QToolButton { background-color: transparent; color: @onSurface; border: none; border-radius: 8px; padding: 6px; }
QToolButton:hover { background-color: @hover; }

QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    background-color: @inputFill; color: @onSurface; border: 1px solid @outline; border-radius: 12px;
    padding: 14px 16px; font-size: FS(14);
    selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid @primary; padding: 13px 15px; }
QLineEdit[error="true"], QPlainTextEdit[error="true"], QTextEdit[error="true"],
QAbstractSpinBox[error="true"], QComboBox[error="true"] { border: 1px solid @error; }
QLineEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus, QTextEdit[error="true"]:focus,
QAbstractSpinBox[error="true"]:focus, QComboBox[error="true"]:focus { border: 2px solid @error; padding: 13px 15px; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled { color: @inputLabel; }
QComboBox::drop-down { border: none; width: 32px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox::down-arrow { image: url(:/icons/arrow_drop_down.svg); width: 20px; height: 20px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: padding; width: 28px;
    border: none; background-color: transparent; }
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-arrow { image: url(:/icons/arrow_drop_up.svg); width: 18px; height: 18px; }
QAbstractSpinBox::down-arrow { image: url(:/icons/arrow_drop_down.svg); width: 18px; height: 18px; }
QComboBox QAbstractItemView { background-color: @surface; color: @onSurface; border: 1px solid @outline;
    selection-background-color: @primarySelected; selection-color: @onSurface; }

QFrame[card="true"] { background-color: @card; border: 1px solid @outline; border-radius: 14px; margin: 4px 0px; }
QFrame[role="appBar"] { background-color: @appBarBg; border: none; border-bottom: 1px solid @outline; }
QFrame[role="appBar"] QLabel, QFrame[role="appBar"] QToolButton { color: @appBarFg; }
QFrame[role="divider"] { background-color: @divider; border: none; min-height: 1px; max-height: 1px; }

QDialog, QMessageBox { background-color: @dialogBg; }
QMenu { background-color: @surface; color: @onSurface; border: 1px solid @outline; padding: 4px; }
QMenu::item { padding: 6px 16px; border-radius: 6px; }
QMenu::item:selected { background-color: @primaryTint; }
QMenu::separator { height: 1px; background-color: @divider; margin: 4px 0px; }

QListView, QTreeView, QTableView { background-color: transparent; color: @listText; border: none; }
QListView::item, QTreeView::item { padding: 4px 16px; }
QListView::item:selected, QTreeView::item:selected, QTableView::item:selected {
    background-color: @primarySelected; color: @listText; }
QTableView { gridline-color: @divider; }
QHeaderView::section { background-color: @surface; color: @onSurface; border: none;
    border-bottom: 1px solid @outline; padding: 8px; font-size: FS(12); font-weight: 700; }

QTabWidget::pane { border: none; border-top: 1px solid @divider; }
QTabBar::tab { background-color: transparent; color: @tabUnselected; border: none;
    border-bottom: 2px solid transparent; padding: 10px 16px; font-size: FS(14); font-weight: 600; }
QTabBar::tab:selected { color: @primary; border-bottom: 2px solid @primary; }

QProgressBar { background-color: @outline; border: none; border-radius: 2px; color: @onSurface; text-align: center; }
QProgressBar::chunk { background-color: @primary; border-radius: 2px; }
)";

// The same banner on either page: a deeper blue than the accent, as white
// small text on the accent itself stays just under 4.5:1.
AppTheme::BrandBanner brandBanner() {
    AppTheme::BrandBanner b;
    b.background = rgb(0xFF1557D6);
    // Black at 46 of 255 darkens the blue beneath it by about 18 per cent; the caption is white at
    // 217 of 255, about 85 per cent opaque.
    b.panel = QColor(0, 0, 0, 46);
    b.text = Qt::white;
    b.caption = QColor(255, 255, 255, 217);
    b.gain = AppTheme::named(AppTheme::Named::GainOnBrand);
    b.loss = AppTheme::named(AppTheme::Named::LossOnBrand);
    return b;
}

// The order of assignments matters, as later values copy earlier ones: the focus ring takes the
// primary colour, and the text styles take onSurface, appBarForeground and dialogText. A text
// style row is the size in px before scaling, the weight and the colour, in the order of
// kTextStyleNames.
AppTheme makeLight() {
    AppTheme t;
    t.dark = false;
    t.pageBackground = rgb(0xFFEEF3FA);
    t.primary = rgb(0xFF1A6EFF);
    t.onPrimary = Qt::white;
    t.secondary = rgb(0xFF3B82F6);
    t.onSecondary = Qt::white;
    t.error = rgb(0xFFEF4444);
    t.onError = Qt::white;
    t.surface = Qt::white;
    t.onSurface = rgb(0xFF0D1B2E);
    t.outline = rgb(0xFFD6E2F0);
    t.background = Qt::white;
    t.onBackground = Qt::black;
    t.appBarBackground = Qt::white;
    t.appBarForeground = rgb(0xFF0D1B2E);
    t.card = Qt::white;
    t.inputFill = rgb(0xFFF4F7FC);
    t.inputLabel = rgb(0xFF5A6E82);
    t.divider = rgb(0xFFD6E2F0);
    t.listIcon = rgb(0xFF5A6E82);
    t.listText = rgb(0xFF0D1B2E);
    t.chipBackground = rgb(0xFFF4F7FC);
    t.chipLabel = rgb(0xFF0D1B2E);
    t.dialogBackground = Qt::white;
    t.dialogText = rgb(0xFF0D1B2E);
    t.tabUnselected = rgb(0xFF5A6E82);
    t.keyCapFill = rgb(0xFFEEF2F8);
    t.banner = brandBanner();
    t.focusRing = t.primary;
    t.focusRingInner = Qt::white;
    // The usual Material sizes for a light theme, all in the surface text colour.
    const QColor c = t.onSurface;
    // clang-format off
    t.textStyles = {{
        {57, 400, c}, {45, 400, c}, {36, 400, c},          // display large, medium, small
        {32, 400, c}, {28, 400, c}, {24, 400, c},          // headline
        {22, 400, c}, {16, 500, c}, {14, 500, c},          // title
        {16, 400, c}, {14, 400, c}, {12, 400, c},          // body
        {14, 500, c}, {12, 500, c}, {11, 500, c},          // label
        {18, 600, t.appBarForeground},                     // app bar title
        {18, 600, t.dialogText}, {14, 400, t.dialogText},  // dialog title, content
    }};
    // clang-format on
    return t;
}

// Follows the same order of assignments as makeLight(). Besides the colours, the display and
// headline styles are heavier, the large title is 18 px instead of 22, and bodySmall, labelMedium
// and labelSmall use the muted colour. The focus ring has a lighter blue of its own instead of the
// primary colour.
AppTheme makeDark() {
    AppTheme t;
    t.dark = true;
    t.pageBackground = rgb(0xFF080E17);
    t.primary = rgb(0xFF1A6EFF);
    t.onPrimary = Qt::white;
    t.secondary = rgb(0xFF3B82F6);
    t.onSecondary = Qt::white;
    t.error = rgb(0xFFEF4444);
    t.onError = Qt::black;
    t.surface = rgb(0xFF0F1923);
    t.onSurface = rgb(0xFFF0F4FF);
    t.outline = rgb(0xFF1C2E42);
    t.background = rgb(0xFF121212);
    t.onBackground = Qt::white;
    t.appBarBackground = rgb(0xFF0F1923);
    t.appBarForeground = rgb(0xFFF0F4FF);
    t.card = rgb(0xFF131F2E);
    t.inputFill = rgb(0xFF0F1923);
    t.inputLabel = rgb(0xFF7A8FA6);
    t.divider = rgb(0xFF1C2E42);
    t.listIcon = rgb(0xFF7A8FA6);
    t.listText = rgb(0xFFF0F4FF);
    t.chipBackground = rgb(0xFF0F1923);
    t.chipLabel = rgb(0xFFF0F4FF);
    t.dialogBackground = rgb(0xFF131F2E);
    t.dialogText = rgb(0xFFF0F4FF);
    t.tabUnselected = rgb(0xFF7A8FA6);
    // Needs the card colour set above. lighter(140) multiplies the brightness by 1.4, so the
    // card's strongest channel, blue at 46, rises to about 64.
    t.keyCapFill = t.card.lighter(140);
    t.banner = brandBanner();
    t.focusRing = rgb(0xFF60A5FA);
    t.focusRingInner = t.pageBackground;
    const QColor c = rgb(0xFFF0F4FF);
    const QColor muted = rgb(0xFF7A8FA6);
    // clang-format off
    t.textStyles = {{
        {57, 700, c}, {45, 700, c}, {36, 700, c},          // display large, medium, small
        {32, 700, c}, {28, 600, c}, {24, 600, c},          // headline
        {18, 600, c}, {16, 500, c}, {14, 500, c},          // title
        {16, 400, c}, {14, 400, c}, {12, 400, muted},      // body
        {14, 600, c}, {12, 500, muted}, {11, 500, muted},  // label
        {18, 600, t.appBarForeground},                     // app bar title
        {18, 600, t.dialogText}, {14, 400, t.dialogText},  // dialog title, content
    }};
    // clang-format on
    return t;
}

}  // namespace

// Each channel is first turned from its sRGB encoding into linear light: 0.5 becomes about 0.214.
// The three weights add up to 1, so black gives 0 and white 1. Alpha plays no part; a translucent
// colour has to be laid on its background with over() before it is measured.
double AppTheme::relativeLuminance(const QColor& colour) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the colours doesn't matter. Equal colours give 1, and white against black gives
// 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor above zero.
double AppTheme::contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mixes each channel by the alpha of `top`: white at 0.25 over black gives 0.25 in each channel.
// The result is opaque, and the alpha of `bottom` is ignored.
QColor AppTheme::over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) {
        return t * a + b * (1.0 - a);
    };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())),
                            float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

// Built at the first call and kept until the program ends, so its address is stable. follow() and
// sheetFor() rely on that: they compare themes by address, not by their colours.
const AppTheme& AppTheme::lightTheme() {
    static const AppTheme theme = makeLight();
    return theme;
}

const AppTheme& AppTheme::darkTheme() {
    static const AppTheme theme = makeDark();
    return theme;
}

// Until the first apply() the dark theme stands in, so colours can be asked for at any time.
const AppTheme& AppTheme::current() {
    const Applied& a = applied();
    return a.theme ? *a.theme : darkTheme();
}

double AppTheme::scale() {
    return applied().scale;
}

QPalette AppTheme::palette() const {
    QPalette p;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, inputFill);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, onSurface);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::LinkVisited, primary);
    p.setColor(QPalette::PlaceholderText, inputLabel);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, onSurface);
    p.setColor(QPalette::Light, dark ? card.lighter(130) : Qt::white);
    p.setColor(QPalette::Midlight, dark ? card : inputFill);
    p.setColor(QPalette::Mid, outline);
    p.setColor(QPalette::Dark, dark ? outline.darker(130) : outline.darker(115));
    p.setColor(QPalette::Shadow, Qt::black);
    // The setColor() calls above, given no group, wrote each colour to all groups, the disabled
    // one included. This loop therefore has to come after them, or its greyed text would be
    // overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, inputLabel);
    return p;
}

namespace {

// `source` with each "FS(n)" as n px × `scale` and each "@name" as the
// colour `colours` gives it (the longest name that matches), in one plain
// pass: the sheet is built at every start, and a regular expression would load
// and compile the expression engine for it.
QString filledIn(QLatin1StringView source, double scale,
                 const QList<std::pair<QLatin1StringView, QString>>& colours) {
    const QLatin1StringView marker("FS(");
    QString out;
    out.reserve(source.size() + source.size() / 4);
    const char* const d = source.data();
    const qsizetype n = source.size();
    qsizetype copied = 0;  // source before this is in `out`
    // Text is copied in stretches: what lies between `copied` and i is still pending and goes out
    // just before the next replacement. A place that turns out to be no placeholder needs no work,
    // as it simply remains in the pending stretch.
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == '@') {
            const std::pair<QLatin1StringView, QString>* best = nullptr;
            // Names may begin with one another: at "@primaryHover" both "@primary" and
            // "@primaryHover" match, and taking the shorter would leave "Hover" behind in the
            // sheet. As the longest match wins, the order of `colours` is free.
            for (const auto& colour : colours) {
                if (source.sliced(i).startsWith(colour.first) &&
                    (!best || colour.first.size() > best->first.size()))
                    best = &colour;
            }
            if (!best)
                continue;
            out += source.sliced(copied, i - copied);
            out += best->second;
            copied = i + best->first.size();
            // Lands on the last character of the name, as the loop's own step then moves past it.
            i = copied - 1;
        } else if (d[i] == 'F' && source.sliced(i).startsWith(marker)) {
            // Looks for digits closed by a bracket: "FS(15)" at a scale of 1.2 becomes "18px".
            // "FS()" or "FS(1x)" is left as written.
            qsizetype end = i + marker.size();
            while (end < n && d[end] >= '0' && d[end] <= '9') ++end;
            if (end == i + marker.size() || end >= n || d[end] != ')')
                continue;
            const int size = source.sliced(i + marker.size(), end - i - marker.size()).toInt();
            out += source.sliced(copied, i - copied);
            out += QString::number(std::max(1, qRound(size * scale)));
            out += QLatin1StringView("px");
            copied = end + 1;
            i = end;
        }
    }
    // What follows the last placeholder is still pending here; without this line the end of the
    // sheet would be lost.
    out += source.sliced(copied);
    return out;
}

}  // namespace

namespace {

// Indexed by the value of Tone, so the names must follow the enum's order. kTones is the list
// toneRules() walks: a new tone needs an entry in both, or its badge gets no rule.
constexpr const char* kToneNames[] = {"brand", "success", "warning", "danger", "muted"};
constexpr AppTheme::Tone kTones[] = {AppTheme::Tone::Brand, AppTheme::Tone::Success,
                                     AppTheme::Tone::Warning, AppTheme::Tone::Danger,
                                     AppTheme::Tone::Muted};

const char* toneName(AppTheme::Tone tone) {
    return kToneNames[static_cast<int>(tone)];
}

// "rgba(r, g, b, a)" with the alpha as a whole number out of 255.
QString washOf(const QColor& c, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(alpha);
}

// The rules of the badges and button looks; after the variants they refine.
// Text and buttons in a tone take their rules from roleRules().
QString toneRules(const AppTheme& theme, double scale) {
    // Rounds to whole pixels and never goes below 1, so a small scale can't produce a 0 px text:
    // 12 at 1.25 gives 15.
    const auto px = [scale](int size) {
        return std::max(1, qRound(size * scale));
    };
    const QColor accent = AppTheme::tone(AppTheme::Tone::Brand);
    const QColor muted = AppTheme::tone(AppTheme::Tone::Muted);
    QString out;
    for (AppTheme::Tone tone : kTones) {
        const QColor c = AppTheme::tone(tone);
        const QString name = QLatin1String(toneName(tone));
        // The first rule is complete by itself and serves the pill shape, which has no rule of its
        // own here. The two shape rules carry one more attribute selector, so they win where they
        // differ and inherit the rest: an outlined badge keeps the wash, at 38 of 255 about 15 per
        // cent, and the bold text, but gets a border, a wider padding and 14 px.
        out += QStringLiteral(
                   "QLabel[badge=\"%1\"] { color: %2; background-color: %3; border-radius: 6px;"
                   " padding: 3px 8px; font-size: %4px; font-weight: 700; }\n")
                   .arg(name, css(c), washOf(c, 38))
                   .arg(px(12));
        out += QStringLiteral(
                   "QLabel[badge=\"%1\"][badgeShape=\"outlined\"] { border: 1px solid %2;"
                   " border-radius: 8px; padding: 4px 10px; font-size: %3px; }\n")
                   .arg(name, washOf(c, 102))
                   .arg(px(14));
        out += QStringLiteral(
                   "QLabel[badge=\"%1\"][badgeShape=\"line\"] { background-color: transparent;"
                   " border: 1px solid %2; border-radius: 4px; padding: 1px 6px;"
                   " font-size: %3px; }\n")
                   .arg(name, css(c))
                   .arg(px(10));
    }
    // Tiles and selectors are outlined fields: their icons wear the accent,
    // which a filled button would hide.
    out += QStringLiteral(
               "QPushButton[look=\"tile\"] { text-align: left; padding: 6px 12px;"
               " border-radius: 10px; border: 1px solid %1; color: %2;"
               " background-color: transparent; }\n")
               .arg(css(QColor::fromRgba(ThemeColours::kNeutralOutline)), css(theme.onSurface));
    out += QStringLiteral("QPushButton[look=\"row\"] { text-align: left; padding: 8px; }\n");
    // `on` is the property setButtonOn() writes; a bool true compares as "true" in a selector. The
    // rule with `on` is the more specific one, so it replaces the border and text colours and
    // leaves the padding and shape alone.
    out += QStringLiteral(
               "QPushButton[look=\"selector\"] { text-align: left; padding: 8px 12px;"
               " border-radius: 10px; border: 1px solid %1; color: %2;"
               " background-color: transparent; }\n"
               "QPushButton[look=\"selector\"][on=\"true\"] { border-color: %3; color: %4; }\n")
               .arg(css(QColor::fromRgba(ThemeColours::kNeutralOutline)), css(muted), css(accent),
                    css(theme.onSurface));
    out += QStringLiteral("QPushButton[look=\"stepper\"] { color: %1; font-weight: 700; }\n")
               .arg(css(accent));
    // The rules build on one another: a unit button has accent text and border, inside a card its
    // text takes the surface text colour, and when it is also on it goes back to the accent over a
    // wash of 40 of 255, about 16 per cent. Outside a card, `on` changes nothing in these rules.
    out += QStringLiteral(
               "QPushButton[look=\"unit\"] { padding: 4px 8px; border-radius: 6px;"
               " border: 1px solid %1; color: %1; background-color: transparent; }\n"
               "QPushButton[look=\"unit\"][inCard=\"true\"] { color: %2; }\n"
               "QPushButton[look=\"unit\"][inCard=\"true\"][on=\"true\"] { color: %1;"
               " background-color: %3; }\n")
               .arg(css(accent), css(theme.onSurface), washOf(accent, 40));
    // Every other row of the invoice preview's line table.
    out += QStringLiteral("QWidget#previewShaded { background-color: %1; }\n")
               .arg(washOf(theme.divider, 128));
    return out;
}

}  // namespace

namespace {
// The sheet without the spaces and line breaks that only make its source
// readable. The toolkit reads the sheet at the first start and at every theme
// change, and each run of white space is a token of its own: a quarter fewer
// tokens to read. Spaces between words (descendant selectors, "1px solid")
// and anything quoted stay as they are.
QString compacted(const QString& sheet) {
    // Over the raw characters: the sheet is read at every start, and
    // appending one QChar at a time to a QString costs more than the rest of
    // building the sheet.
    const QChar* in = sheet.constData();
    const qsizetype n = sheet.size();
    // No input character yields more than one output character, so n is always enough and the
    // writes through `o` need no bounds check. The text is uninitialized beyond `o` until
    // truncate() cuts it to what was written.
    QString out(n, Qt::Uninitialized);
    QChar* const first = out.data();
    QChar* o = first;
    // White space beside these characters has no meaning in a sheet. The colon is left out because
    // before a brace a space next to it can matter: "QFrame :hover" and "QFrame:hover" select
    // different widgets. It is handled separately, by depth.
    const auto tight = [](QChar c) {
        return c == u'{' || c == u'}' || c == u';' || c == u',';
    };
    int depth = 0;
    // Null outside quotes, otherwise the character that opened the quoted text. Only the same
    // character closes it, so an apostrophe within double quotes ends nothing, and white space
    // inside is copied unchanged.
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (!quote.isNull()) {
            *o++ = c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c.isSpace()) {
            // A whole run of white space becomes one space or none. `before` is taken from the
            // output and `after` from the first character behind the run, so "QMenu { padding: 4px
            // 8px; }" becomes "QMenu{padding:4px 8px;}": only the space between the two lengths
            // separates words.
            qsizetype end = i;
            while (end < n && in[end].isSpace()) ++end;
            const bool atEdge = o == first || end == n;
            const QChar before = atEdge ? QChar() : o[-1];
            const QChar after = atEdge ? QChar() : in[end];
            if (!atEdge && !tight(before) && !tight(after) && !(depth > 0 && before == u':'))
                *o++ = u' ';
            // Steps back by one because the loop's increment follows.
            i = end - 1;
            continue;
        }
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'{')
            ++depth;
        else if (c == u'}')
            depth = std::max(0, depth - 1);
        *o++ = c;
    }
    out.truncate(o - first);
    return out;
}
}  // namespace

QString AppTheme::styleSheet(double scale, bool fills) const {
    using L = QLatin1StringView;
    // The hover, pressed, selected, tint and disabled shades are derived here, so a theme only
    // defines its base colours. Both built-in themes have an accent with blue already at 255;
    // there lighter(112) can't raise the brightness and makes the colour paler instead.
    const QList<std::pair<L, QString>> colours{
        {L("@primaryDisabled"), css(withAlpha(primary, 0.38))},
        {L("@onPrimaryDisabled"), css(withAlpha(onPrimary, 0.7))},
        {L("@primarySelected"), css(withAlpha(primary, 0.2))},
        {L("@primaryPressed"), css(primary.darker(115))},
        {L("@primaryHover"), css(primary.lighter(112))},
        {L("@primaryTint"), css(withAlpha(primary, 0.08))},
        {L("@tabUnselected"), css(tabUnselected)},
        {L("@dialogText"), css(dialogText)},
        {L("@onPrimary"), css(onPrimary)},
        {L("@onSurface"), css(onSurface)},
        {L("@inputLabel"), css(inputLabel)},
        {L("@inputFill"), css(inputFill)},
        {L("@chipLabel"), css(chipLabel)},
        {L("@dialogBg"), css(dialogBackground)},
        {L("@listText"), css(listText)},
        {L("@appBarBg"), css(appBarBackground)},
        {L("@appBarFg"), css(appBarForeground)},
        {L("@primary"), css(primary)},
        {L("@surface"), css(surface)},
        {L("@outline"), css(outline)},
        {L("@divider"), css(divider)},
        {L("@chipBg"), css(chipBackground)},
        {L("@error"), css(error)},
        {L("@hover"), css(withAlpha(onSurface, 0.08))},
        {L("@card"), css(card)},
    };
    // In the template a focused input has a 2 px border and 13px 15px of padding, against 1 px and
    // 14px 16px otherwise. Both add up to 15 and 17 px, so the text does not jump when the focus
    // arrives; a change to one pair needs the same in the other.
    QString sheet = filledIn(L(kStyleSheet), scale, colours);

    sheet += toneRules(*this, scale);

    // One rule per text style, for any widget type, matching the names setTextStyle() writes.
    // bodyMedium at a scale of 1.25 gives 17.5, rounded to 18 px.
    for (int i = 0; i < kTextStyleCount; ++i) {
        const TextStyleDef& style = textStyles[i];
        sheet +=
            QStringLiteral("*[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; color: %4; }\n")
                .arg(QLatin1String(kTextStyleNames[i]))
                .arg(std::max(1, qRound(style.pixelSize * scale)))
                .arg(style.weight)
                .arg(css(style.color));
    }
    // The role rules go last, so they win over earlier rules of equal specificity. Compacting
    // waits until the sheet is whole, as it has to follow quotes and braces across all the parts.
    return compacted(sheet + roleRules(fills));
}

namespace {

// The sheet AppThemeStart::prepareFirstSheet() is building, and what for.
struct PreparedSheet {
    const AppTheme* theme = nullptr;
    double scale = 1.0;
    bool fills = true;
    // A future made by std::async waits for its thread when it is destroyed, so dropping this
    // record unread also blocks until the sheet is done.
    std::future<QString> sheet;
};

// Empty when no sheet was started or when sheetFor() has already collected it.
std::optional<PreparedSheet>& prepared() {
    static std::optional<PreparedSheet> p;
    return p;
}

// The sheet of `theme` at `scale`: the prepared one when it is that sheet.
QString sheetFor(const AppTheme& theme, double scale, bool fills) {
    // A prepared sheet is good for one call. The theme is compared by address and the scale
    // exactly, which works because both were copied from the shared record; if either or `fills`
    // differs, the prepared text is thrown away and the sheet is built here.
    std::optional<PreparedSheet>& p = prepared();
    if (p) {
        const bool same = p->theme == &theme && p->scale == scale && p->fills == fills;
        // Waited for either way, so that its thread has ended.
        QString sheet = p->sheet.get();
        // A future can be read only once, so the record has to go before the next call, which
        // would otherwise call get() on a spent one.
        p.reset();
        if (same)
            return sheet;
    }
    return theme.styleSheet(scale, fills);
}

}  // namespace

void AppThemeStart::prepareFirstSheet() {
    // The inputs are fixed at this moment. Before any apply() that means the dark theme at a scale
    // of 1.0, and the work pays off only if the next apply() asks for the same. startSparingly()
    // has to come before this call, otherwise `fills` differs and the sheet is built twice.
    const AppTheme& theme = AppTheme::current();
    const double scale = AppTheme::scale();
    const bool fills = !sparing();
    // Only reads the theme's values and builds texts: nothing it touches is
    // shared with the thread that goes on meanwhile.
    prepared().emplace(
        PreparedSheet{&theme, scale, fills, std::async(std::launch::async, [&theme, scale, fills] {
                          return theme.styleSheet(scale, fills);
                      })});
}

// Sets nothing on the application; the next sheet that is prepared or applied reads the flag.
void AppTheme::startSparingly() {
    sparing() = true;
}

void AppTheme::completeSheet() {
    if (!sparing())
        return;
    // Cleared before anything else, so later theme changes build the full sheet too. If no theme
    // has been applied yet, this is all that happens, and the first apply() sets the full sheet. A
    // second call returns at once.
    sparing() = false;
    const Applied& a = applied();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && a.theme)
        app->setStyleSheet(a.theme->styleSheet(a.scale));
}

void AppTheme::apply(const AppTheme& theme, double scale) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a QApplication nothing is recorded, so current() and scale() keep their former
    // values.
    if (!app)
        return;
    static bool styled = false;
    if (!styled) {
        // Fusion draws with the palette on every platform; the native Windows and
        // macOS styles ignore parts of it, which breaks the dark theme.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(new AppStyle(fusion));
        // Set even when Fusion could not be created, so the attempt is made once. Later calls
        // change only the palette, font and sheet and leave the style object in place.
        styled = true;
    }
    // Has to precede the rest: applyFontSize() reads the scale from here, and the listeners of
    // changed() read the theme. Only the address is stored.
    applied() = {&theme, scale};
    QApplication::setPalette(theme.palette());
    // None of this lays out text, so at the first start the sheet is read and
    // set, with the application's font, while the bundled fonts finish
    // registering: only the window exists then, and it holds no text yet. What
    // follows a theme change may measure text, so it waits for them.
    QApplication::setFont(AppFonts::uiFont(std::max(1, qRound(kBaseFontPx * scale))));
    app->setStyleSheet(sheetFor(theme, scale, !sparing()));
    AppFonts::load();
    // Fonts set on single widgets by setFontSize() don't follow the application font, so they are
    // computed again from their unscaled size. Widgets without the property are left alone.
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->property(kFontPxProperty).isValid())
            applyFontSize(w);
    }
    // Comes last, so that a listener finds the palette, sheet and fonts already in place.
    emit AppThemeNotifier::instance().changed();
}

void AppTheme::follow(ThemeProvider& provider) {
    // Captures the provider's address, not the reference parameter. The provider is also the
    // context object of the connection below, so the connection ends with it and the pointer is
    // not used afterwards.
    auto sync = [p = &provider] {
        const AppTheme& theme = p->isDark() ? darkTheme() : lightTheme();
        // Before the first apply() the recorded theme is null, which differs from either theme, so
        // the first sync normally applies one.
        const Applied& a = applied();
        // A language change alone leaves the style sheet alone: re-polishing every
        // widget is the costly part of a switch.
        if (a.theme != &theme || a.scale != p->scale())
            apply(theme, p->scale());
        AppLocalizations::setActive(p->locale());
    };
    sync();
    QObject::connect(&provider, &ThemeProvider::changed, &provider, sync);
}

void AppTheme::bindColors(QObject* owner, std::function<void()> fn) {
    // Called before the function is moved into the connection, since a moved-from std::function
    // can't be relied on. `owner` is the connection's context: when it is destroyed the callback
    // is no longer run, so `fn` may capture it. `fn` must not be empty, as calling an empty
    // std::function throws.
    fn();
    QObject::connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, owner,
                     std::move(fn));
}

void AppTheme::setButtonVariant(QAbstractButton* button, ButtonVariant variant) {
    // Indexed by the value of ButtonVariant, so the order must match the enum. The empty first
    // name matches no variant rule, which leaves the filled look of the plain QPushButton rule.
    static constexpr const char* names[] = {"",        "outlined",    "text",  "chip",   "fab",
                                            "compact", "extendedFab", "field", "textRow"};
    button->setProperty("variant", QString::fromLatin1(names[static_cast<int>(variant)]));
    repolish(button);
}

void AppTheme::setSurfaceRole(QWidget* widget, SurfaceRole role) {
    static constexpr const char* names[] = {
        "",        "",         "appBar",           "divider",        "softCard",
        "brand",   "banner",   "bannerPanel",      "darkSheet",      "sideMenu",
        "sideBar", "menuItem", "menuItemSelected", "menuItemDanger", "keyCap"};
    // A card is marked by a property of its own, the other surfaces by `role`. Both are written on
    // each call, so switching from a card to an app bar leaves no trace of the card rule.
    widget->setProperty("card", role == SurfaceRole::Card);
    widget->setProperty("role", QString::fromLatin1(names[static_cast<int>(role)]));
    // A plain widget paints a style sheet's background only when asked to.
    if (role != SurfaceRole::None)
        widget->setAttribute(Qt::WA_StyledBackground);
    repolish(widget);
}

void AppTheme::setTextStyle(QWidget* widget, TextStyle style) {
    // Uses the same table as the sheet, so the property and the selector can't drift apart.
    widget->setProperty("textStyle", QString::fromLatin1(kTextStyleNames[static_cast<int>(style)]));
    repolish(widget);
}

void AppTheme::setInputError(QWidget* input, bool error) {
    // False is stored as a value as well; it doesn't match [error="true"], so the normal border
    // returns.
    input->setProperty("error", error);
    repolish(input);
}

void AppTheme::setFontSize(QWidget* widget, double pixelSize, QFont::Weight weight) {
    // The size is stored unscaled, and both properties have to be set before applyFontSize() reads
    // them. A size of 20 shows as 22 px at a scale of 1.1, and each later apply() starts again
    // from 20.
    widget->setProperty(kFontPxProperty, pixelSize);
    widget->setProperty(kFontWeightProperty, static_cast<int>(weight));
    applyFontSize(widget);
}

void AppTheme::setBadge(QWidget* label, Tone tone, BadgeShape shape) {
    // Indexed by the value of BadgeShape. The badge rules in toneRules() select QLabel, so another
    // widget type takes none of them.
    static constexpr const char* shapes[] = {"pill", "outlined", "line"};
    label->setProperty("badge", QString::fromLatin1(toneName(tone)));
    label->setProperty("badgeShape", QString::fromLatin1(shapes[static_cast<int>(shape)]));
    repolish(label);
}

void AppTheme::setButtonLook(QAbstractButton* button, ButtonLook look, bool inCard) {
    static constexpr const char* names[] = {"tile", "row", "selector", "stepper", "unit"};
    button->setProperty("look", QString::fromLatin1(names[static_cast<int>(look)]));
    // Among the look rules in toneRules(), only those of the unit button ask for this property.
    button->setProperty("inCard", inCard);
    repolish(button);
}

void AppTheme::setButtonOn(QAbstractButton* button, bool on) {
    // Skips the costly polishing when nothing changes. A property never set also reads as false,
    // so the validity check lets a first call with false through and stores the value.
    if (button->property("on").toBool() == on && button->property("on").isValid())
        return;
    button->setProperty("on", on);
    repolish(button);
}

AppThemeNotifier& AppThemeNotifier::instance() {
    // One notifier for the whole program, made at first use; apply() emits on it and bindColors()
    // connects to it.
    static AppThemeNotifier notifier;
    return notifier;
}
