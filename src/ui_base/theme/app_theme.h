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
//   setTextTone(label, Tone::Muted), setButtonTone(button, Tone::Success),
//   setTint(frame, Tone::Brand)
// so a screen says what a widget is and never writes a colour or a style of
// its own. Shapes in a colour decided at run time (a status pill, a tinted
// tile, an outlined card) are the UI kit's Pill, TintedTile and OutlineCard.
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
    // figures on a brand-coloured banner, the hues that tell quick actions
    // apart and the texts on a brand-coloured page.
    enum class Named {
        DeepBrand,
        Sky,
        GainOnBrand,
        LossOnBrand,
        Purple,
        Teal,
        Brown,
        Cyan,
        Violet,
        Forest,
        Umber,
        Rose,
        Slate,
        OnBrand,
        OnBrandSoft,
        OnBrandFaint,
        DangerOnBrand,
    };
    static constexpr int kNamedCount = static_cast<int>(Named::DangerOnBrand) + 1;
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
            case Named::Cyan:
                return 0xFF00838F;
            case Named::Violet:
                return 0xFF5E35B1;
            case Named::Forest:
                return 0xFF2E7D32;
            case Named::Umber:
                return 0xFF6D4C41;
            case Named::Rose:
                return 0xFFAD1457;
            case Named::Slate:
                return 0xFF455A64;
            case Named::OnBrand:
                return 0xFFFFFFFF;
            case Named::OnBrandSoft:
                return 0xCCFFFFFF;
            case Named::OnBrandFaint:
                return 0xB3FFFFFF;
            // A light red that stays readable on the brand blue.
            case Named::DangerOnBrand:
                return 0xFFFFB4B4;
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

    // Compact: the small filled buttons of an app bar. ExtendedFab: a wide
    // floating button with a word. Field: a bordered box that lays out its own
    // contents (a date shown like an input). TextRow: a text button that fills
    // a row of a list, its text at the left.
    enum class ButtonVariant {
        Filled,
        Outlined,
        Text,
        Chip,
        Fab,
        Compact,
        ExtendedFab,
        Field,
        TextRow
    };
    // What a frame or page is, for the style sheet to give it its look:
    // SoftCard, a card with a faint edge (the sign-in forms); Brand, a
    // brand-coloured page or header; Banner and BannerPanel, the greeting
    // banner and the figure boxes over it; DarkSheet, a sheet that stays dark
    // in both themes; SideMenu and SideBar, the slide-in and the permanent
    // menu; MenuItem (Selected, Danger), a row of it; KeyCap, a key's label.
    enum class SurfaceRole {
        None,
        Card,
        AppBar,
        Divider,
        SoftCard,
        Brand,
        Banner,
        BannerPanel,
        DarkSheet,
        SideMenu,
        SideBar,
        MenuItem,
        MenuItemSelected,
        MenuItemDanger,
        KeyCap,
    };
    // Text colours a theme decides rather than a meaning: Plain, the usual
    // text colour; Soft, the usual text faded (secondary lines of a form);
    // BannerCaption, the captions on the greeting banner.
    enum class TextRole { Plain, Soft, BannerCaption };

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
    QColor keyCapFill;  // the face of a key in the shortcuts list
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
    // With `fills` false, without the rules of tints and toned buttons.
    QString styleSheet(double scale, bool fills = true) const;
    // `colour` as text or a tint on this theme's page: the darkest hues are
    // lightened on the dark page, where they would not read.
    QColor readableOnPage(const QColor& colour) const;
    const TextStyleDef& text(TextStyle style) const { return textStyles[static_cast<int>(style)]; }

    // Applies `theme` and `scale` to the running QApplication (palette, font,
    // style sheet, sizes set through setFontSize) and tells bindColors listeners.
    static void apply(const AppTheme& theme, double scale);

    // The start of the application: reading the style sheet is the costliest
    // step before the first page, and the rules of tints and toned buttons
    // (setTint, setButtonTone) are over half of it. From startSparingly() on,
    // the sheet leaves them out until a widget asks for one or completeSheet()
    // is called (once the first page is on screen), which sets the whole
    // sheet.
    static void startSparingly();
    static void completeSheet();
    // Applies the provider's theme, scale and language now and on every change.
    static void follow(ThemeProvider& provider);
    // Runs `fn` now and after every change of theme or scale, while `owner` lives.
    static void bindColors(QObject* owner, std::function<void()> fn);

    static void setButtonVariant(QAbstractButton* button, ButtonVariant variant);
    static void setSurfaceRole(QWidget* widget, SurfaceRole role);
    static void setTextStyle(QWidget* widget, TextStyle style);
    static void setInputError(QWidget* input, bool error);
    // The colour of a label's or a button's text: a tone, a named colour
    // (readableOnPage) or a role of the theme. It wins over a text style's.
    // With an optional tone, none clears it: the text style's colour again.
    static void setTextTone(QWidget* widget, Tone tone);
    static void setTextTone(QWidget* widget, Named name);
    static void setTextTone(QWidget* widget, std::optional<Tone> tone);
    static void setTextRole(QWidget* widget, TextRole role);
    // The text colour the widget takes from the calls above in the current
    // theme; invalid when it has none.
    static QColor textColour(const QWidget* widget);
    // A filled button in a tone or named colour instead of the primary one;
    // with ButtonVariant::Outlined, its outline and text in that colour.
    // With an optional tone, none clears it: the variant's own colours.
    static void setButtonTone(QAbstractButton* button, Tone tone);
    static void setButtonTone(QAbstractButton* button, Named name);
    static void setButtonTone(QAbstractButton* button, std::optional<Tone> tone);
    // A frame or button tinted with a tone or named colour: a faint fill and
    // an outline of it, rounded; a tinted button deepens under the pointer.
    // The shape says how strong and how round: Tile, a tile or card; Plain,
    // a tile with no outline; Notice, a message box (a firmer outline, small
    // corners); Chip, a small strip; Banner, a wide box at the top of a form.
    enum class TintShape { Tile, Plain, Notice, Chip, Banner };
    static void setTint(QWidget* widget, Tone tone, TintShape shape = TintShape::Tile);
    static void setTint(QWidget* widget, Named name, TintShape shape = TintShape::Tile);
    // Takes a tint off again: the widget shows its own background.
    static void clearTint(QWidget* widget);

    // A status badge: the tone's bold text on a light wash of it, rounded;
    // Outlined adds a border of the tone and a little more room; Line is a
    // small tag drawn in the tone's outline alone.
    enum class BadgeShape { Pill, Outlined, Line };
    static void setBadge(QWidget* label, Tone tone, BadgeShape shape = BadgeShape::Pill);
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

private:
    // The rules for the roles above, appended to the base rules; with
    // `fills` false, none of tints and toned buttons.
    QString roleRules(bool fills) const;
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
