/*
 * Shows one set of tax values as a row and reports the user's wishes back to the form. Values come
 * in through the constructor or setValues, are stored in m_values, and refresh() turns them into
 * icon, texts, button visibility and switch state with the help of static functions that look at
 * nothing but their argument. Clicks go the other way, through the two callbacks, and leave
 * m_values untouched, so the row changes when the form answers with setValues.
 */
#include "ui_base/widgets/gst_type_tile.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GstTypeTile::GstTypeTile(Values values, std::function<void(bool)> onChanged,
                         std::function<void()> onUseAuto, QWidget* parent)
    : QWidget(parent), m_values(std::move(values)) {
    setObjectName(QStringLiteral("GstTypeTile"));
    // Qt does not paint a style sheet background for a plain QWidget subclass without this
    // attribute, so the card colour and border would be missing.
    setAttribute(Qt::WA_StyledBackground);
    // A card of the theme: light on the light form, dark on the dark one.
    AppTheme::bindColors(this, [this] {
        const AppTheme& theme = AppTheme::current();
        // The object name in the first selector keeps the border off the child widgets. The last
        // rule names a label as well and is therefore more specific than the rule for all labels,
        // which lets the second line stay muted.
        setStyleSheet(QStringLiteral("#GstTypeTile { background: %1; border: 1px solid %2;"
                                     " border-radius: 10px; }"
                                     "#GstTypeTile QLabel { color: %3; background: transparent; }"
                                     "#GstTypeTile QLabel#gstSecondLine { color: %4; }")
                          .arg(theme.card.name(), theme.divider.name(), theme.onSurface.name(),
                               AppTheme::tone(AppTheme::Tone::Muted).name()));
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(22, 22);
    row->addWidget(m_icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("gstTitle"));
    m_title->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(m_title, 14, QFont::DemiBold);
    texts->addWidget(m_title);

    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("gstSecondLine"));
    m_subtitle->setTextFormat(Qt::PlainText);  // the route holds party data
    m_subtitle->setWordWrap(true);
    AppTheme::setFontSize(m_subtitle, 12);
    second->addWidget(m_subtitle, 1);
    m_useAuto = new QPushButton(QStringLiteral("Use auto"), this);
    m_useAuto->setObjectName(QStringLiteral("useAutoButton"));
    AppTheme::setButtonVariant(m_useAuto, AppTheme::ButtonVariant::Text);
    m_useAuto->setStyleSheet(QStringLiteral("padding: 2px 6px;"));
    m_useAuto->setCursor(Qt::PointingHandCursor);
    second->addWidget(m_useAuto);
    texts->addLayout(second);
    row->addLayout(texts, 1);

    m_switch = new ToggleSwitch(this, 28);
    m_switch->setObjectName(QStringLiteral("gstSwitch"));
    row->addWidget(m_switch);

    // Suppose isInterState is false and a click reports on = true: the switch is put back to
    // false, onChanged receives true, and the switch turns on once setValues delivers isInterState
    // = true. If the form refuses, nothing has to be undone.
    connect(m_switch, &ToggleSwitch::clicked, this, [this, onChanged](bool on) {
        // The form decides; until it hands back new values the switch shows the old state.
        m_switch->setChecked(m_values.isInterState);
        if (onChanged)
            onChanged(on);
    });
    connect(m_useAuto, &QPushButton::clicked, this, [onUseAuto] {
        if (onUseAuto)
            onUseAuto();
    });
    // This has to come last, because refresh() uses the icon, both labels, the button and the
    // switch.
    refresh();
}

void GstTypeTile::setValues(const Values& values) {
    m_values = values;
    refresh();
}

QString GstTypeTile::titleText(const Values& v) {
    return v.isInterState ? QStringLiteral("IGST (inter-state)")
                          : QStringLiteral("CGST + SGST (same state)");
}

QString GstTypeTile::secondLineText(const Values& v) {
    // The manual choice is tested before the route, so a known route cannot make a hand-set type
    // look automatic. A route "Maharashtra → Karnataka" gives "Set manually • Maharashtra →
    // Karnataka" when manual is true and "Auto • Maharashtra → Karnataka" otherwise.
    if (v.manual)
        return v.route ? QStringLiteral("Set manually • ") + *v.route
                       : QStringLiteral("Set manually");
    if (v.route)
        return QStringLiteral("Auto • ") + *v.route;
    // At this point the type is not manual and there is no route, so a selected party means that a
    // state is missing.
    if (v.partySelected)
        return QStringLiteral("State unknown — add GSTIN or state to the party, or set it here");
    return QStringLiteral("Picked automatically when you choose the party");
}

bool GstTypeTile::showsAutoIcon(const Values& v) {
    // This is the same condition under which secondLineText starts with "Auto •", so the two must
    // change together.
    return v.route.has_value() && !v.manual;
}

void GstTypeTile::refresh() {
    const QColor accent = QColor::fromRgba(AppTheme::kAccent);
    m_icon->setPixmap(
        glyphs::pixmap(showsAutoIcon(m_values) ? Glyph::Sparkle : Glyph::Swap, accent, 22));
    m_title->setText(titleText(m_values));
    m_subtitle->setText(secondLineText(m_values));
    m_useAuto->setVisible(m_values.manual);
    m_switch->setChecked(m_values.isInterState);
}
