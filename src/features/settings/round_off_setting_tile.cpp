/*
 * Draws the row as a clickable card with a switch at its end and saves each turn through the
 * business settings service. Both the card's handler and the switch lead to set(), which shows the
 * new value first, awaits the save and goes back if it throws. showState() copies the two flags to
 * the switch, so it must follow every change of them.
 */
#include "features/settings/round_off_setting_tile.h"

#include "core/models/books_close.h"
#include "core/services/business_settings_service.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/toggle_switch.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

RoundOffSettingTile::RoundOffSettingTile(QWidget* parent)
    : ClickableCard(
          [this] {
              // The card stays clickable while the switch is disabled, so a turn during a save has
              // to be stopped here.
              if (!m_saving)
                  set(!m_on);
          },
          parent),
      m_on(BusinessSettingsService::instance().roundOffEnabled()) {
    const QString title = translateUiText(QStringLiteral("Round Off Totals"));
    setObjectName(QStringLiteral("row:roundOff"));
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 12, 9);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(glyphs::pixmap(Glyph::Money, AppTheme::tone(AppTheme::Tone::Brand), 22));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* name = ui::plainLabel(title, this);
    name->setObjectName(QStringLiteral("title"));
    AppTheme::setFontSize(name, 14, QFont::DemiBold);
    texts->addWidget(name);
    QLabel* sub = ui::plainLabel(
        translateUiText(QStringLiteral("Round invoice and bill totals to the nearest rupee")),
        this);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setWordWrap(true);
    AppTheme::setFontSize(sub, 12);
    AppTheme::setTextTone(sub, AppTheme::Tone::Muted);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("roundOffSwitch"));
    // The row itself takes the keyboard focus, so the Tab key stops once here and not a second
    // time on the switch.
    m_switch->setFocusPolicy(Qt::NoFocus);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch);
    // The switch reports the state it was turned to, so that value is passed on, where the card's
    // handler has to invert m_on.
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool checked) { set(checked); });
    showState();
}

void RoundOffSettingTile::showState() {
    m_switch->setChecked(m_on);
    m_switch->setEnabled(!m_saving);
}

// Turning an off switch runs set(true): m_on becomes true and the switch is disabled. If the save
// throws, m_on becomes !true, which is false again, and the switch is enabled at its old place.
QCoro::Task<> RoundOffSettingTile::set(bool value) {
    QPointer<RoundOffSettingTile> self(this);
    m_on = value;
    m_saving = true;
    showState();
    try {
        auto saving =
            BusinessSettingsService::instance().saveRemote(books_close::roundOffSetting(value));
        co_await std::move(saving);
    } catch (...) {
        // The row may have been destroyed during the save; then there is neither a state to put
        // back nor a place for the message.
        if (self) {
            m_on = !value;
            showErrorSnackBar(this, std::current_exception());
        }
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the switch cannot stay disabled once a save has
    // ended.
    m_saving = false;
    showState();
    emit saveFinished();
}
