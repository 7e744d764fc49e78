#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QWidget;
class ThemeProvider;

// The light and dark themes and how they reach the widgets.
//
// AppTheme::follow(provider) is called once by the root view. From then on the
// provider's choices apply to the whole application at once, without restart:
// - theme: the application palette and one application style sheet built from
//   the theme's colours (Fusion style, which honours both on every platform);
// - display scale: the application font is 14 px × scale, and every text size
//   in the style sheet and every size set with setFontSize is multiplied by it;
// - language: AppLocalizations::setActive, which re-runs the views' bindUiTexts
//   functions (l10n/ui_text.h).
//
// Widgets take their look from the style sheet through a few properties rather
// than from colours of their own, so a theme switch re-colours them:
//   setButtonVariant(button, ButtonVariant::Outlined)   (a plain QPushButton is filled)
//   setSurfaceRole(frame, SurfaceRole::Card)
//   setTextStyle(label, TextStyle::TitleLarge)
//   setInputError(lineEdit, true)
// Text sizes that no style names go through setFontSize(widget, px), which keeps
// them in step with the display scale. A view that paints colours itself reads
// AppTheme::current() and repaints from AppTheme::bindColors.
class AppTheme {
public:
    // The accent of both themes, the error colour (also of failure message bars)
    // and the muted text colour that shared views use in either theme.
    static constexpr QRgb kAccent = 0xFF1A6EFF;
    static constexpr QRgb kError = 0xFFEF4444;
    static constexpr QRgb kMutedText = 0xFF7A8FA6;

    // The meaning a colour carries, the same in both themes. Screens colour
    // figures, states and badges by tone, never by a colour of their own.
    enum class Tone { Brand, Success, Warning, Danger, Muted };
    static constexpr QRgb toneRgb(Tone tone) {
        switch (tone) {
            case Tone::Brand:
                return kAccent;
            case Tone::Success:
                return 0xFF22C55E;
            case Tone::Warning:
                return 0xFFF59E0B;
            case Tone::Danger:
                return kError;
            case Tone::Muted:
                return kMutedText;
        }
        return kMutedText;
    }
    static QColor tone(Tone t) { return QColor::fromRgba(toneRgb(t)); }

    // Colours with a fixed part of their own beside the tones: a second
    // brand blue, the sky blue of bank and stock figures, the gain and loss
    // figures on a brand-coloured banner, and the hues that tell quick
    // actions apart.
    enum class Named { DeepBrand, Sky, GainOnBrand, LossOnBrand, Purple, Teal, Brown };
    static constexpr QRgb namedRgb(Named name) {
        switch (name) {
            case Named::DeepBrand:
                return 0xFF1565C0;
            case Named::Sky:
                return 0xFF3B82F6;
            case Named::GainOnBrand:
                return 0xFFB9F6CA;
            case Named::LossOnBrand:
                return 0xFFFFCDD2;
            case Named::Purple:
                return 0xFF7B1FA2;
            case Named::Teal:
                return 0xFF00695C;
            case Named::Brown:
                return 0xFF4E342E;
        }
        return kAccent;
    }
    static QColor named(Named name) { return QColor::fromRgba(namedRgb(name)); }

    enum class TextStyle {
        DisplayLarge,
        DisplayMedium,
        DisplaySmall,
        HeadlineLarge,
        HeadlineMedium,
        HeadlineSmall,
        TitleLarge,
        TitleMedium,
        TitleSmall,
        BodyLarge,
        BodyMedium,
        BodySmall,
        LabelLarge,
        LabelMedium,
        LabelSmall,
        AppBarTitle,
        DialogTitle,
        DialogContent,
    };
    static constexpr int kTextStyleCount = 18;

    struct TextStyleDef {
        int pixelSize;
        int weight;  // CSS weight: 400 normal, 600 semi-bold, 700 bold
        QColor color;
    };

    enum class ButtonVariant { Filled, Outlined, Text, Chip, Fab };
    enum class SurfaceRole { None, Card, AppBar, Divider };

    // The design values of one theme. Colours are the theme's; sizes are
    // logical pixels before the display scale.
    bool dark = false;
    QColor pageBackground;
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor outline;
    QColor background, onBackground;
    QColor appBarBackground, appBarForeground;
    QColor card;
    QColor inputFill, inputLabel;  // label, hint and icon colour of inputs
    QColor divider;
    QColor listIcon, listText;
    QColor chipBackground, chipLabel;
    QColor dialogBackground, dialogText;
    QColor tabUnselected;
    std::array<TextStyleDef, kTextStyleCount> textStyles{};

    // A brand-coloured banner that carries texts (the dashboard's greeting):
    // its fill, the fill of the figure boxes drawn over it (with alpha), and
    // its texts (the caption colour with alpha, drawn over a box). Every
    // text on it keeps a contrast of at least 4.5:1, as small text must.
    struct BrandBanner {
        QColor background, panel;
        QColor text, caption, gain, loss;
    };
    BrandBanner banner;
    // The keyboard focus mark: a ring of two lines, so that one of them
    // stands out whatever the control or the page beneath is coloured.
    QColor focusRing, focusRingInner;

    // WCAG 2 relative luminance of an opaque colour (0 black to 1 white).
    static double relativeLuminance(const QColor& colour);
    // WCAG 2 contrast ratio of two opaque colours, 1 to 21, in either order.
    static double contrastRatio(const QColor& a, const QColor& b);
    // `top` (with its alpha) drawn over the opaque `bottom`.
    static QColor over(const QColor& top, const QColor& bottom);

    static const AppTheme& lightTheme();
    static const AppTheme& darkTheme();
    // The theme applied last (dark until anything was applied).
    static const AppTheme& current();
    // The display scale applied last.
    static double scale();

    QPalette palette() const;
    QString styleSheet(double scale) const;
    const TextStyleDef& text(TextStyle style) const { return textStyles[static_cast<int>(style)]; }

    // Applies `theme` and `scale` to the running QApplication (palette, font,
    // style sheet, sizes set through setFontSize) and tells bindColors listeners.
    static void apply(const AppTheme& theme, double scale);
    // Applies the provider's theme, scale and language now and on every change.
    static void follow(ThemeProvider& provider);
    // Runs `fn` now and after every change of theme or scale, while `owner` lives.
    static void bindColors(QObject* owner, std::function<void()> fn);

    static void setButtonVariant(QAbstractButton* button, ButtonVariant variant);
    static void setSurfaceRole(QFrame* frame, SurfaceRole role);
    static void setTextStyle(QWidget* widget, TextStyle style);
    static void setInputError(QWidget* input, bool error);

    // A label's text in the colour of a tone; none: the theme's text colour.
    static void setTextTone(QWidget* label, std::optional<Tone> tone);
    // A status badge: the tone's bold text on a light wash of it, rounded;
    // Outlined adds a border of the tone and a little more room; Line is a
    // small tag drawn in the tone's outline alone.
    enum class BadgeShape { Pill, Outlined, Line };
    static void setBadge(QWidget* label, Tone tone, BadgeShape shape = BadgeShape::Pill);
    // A button in a tone: a filled button takes it as its fill, an outlined
    // one as its text and border; none: the variant's own colours.
    static void setButtonTone(QAbstractButton* button, std::optional<Tone> tone);
    // Buttons shaped beyond their variant:
    //   Tile      text from the left edge (date tiles)
    //   Row       text from the left edge, evenly padded (rows of a chooser)
    //   Selector  a field-like picker: neutral outline and muted text until
    //             setButtonOn(true), then the accent outline and plain text
    //   Stepper   a bold accent sign (quantity steppers)
    //   Unit      a small accent-outlined switch; setButtonOn(true) marks the
    //             switched state, and `inCard` draws it for a line card
    enum class ButtonLook { Tile, Row, Selector, Stepper, Unit };
    static void setButtonLook(QAbstractButton* button, ButtonLook look, bool inCard = false);
    static void setButtonOn(QAbstractButton* button, bool on);
    // Gives `widget` a text size of `pixelSize` × the display scale, now and on
    // every later change of the scale.
    static void setFontSize(QWidget* widget, double pixelSize,
                            QFont::Weight weight = QFont::Normal);
};

// Emits changed() after a theme or scale has been applied.
class AppThemeNotifier : public QObject {
    Q_OBJECT
public:
    static AppThemeNotifier& instance();

signals:
    void changed();

private:
    AppThemeNotifier() = default;
};
