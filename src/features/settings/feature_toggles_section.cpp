/*
 * Builds one row with a switch for each key of the flag store. A click on the row or on the switch
 * only writes to the store; the store's changed signal then runs refresh(), which sets the
 * switches from the stored flags. Without a store, clicks do nothing and every switch shows on.
 */
#include "features/settings/feature_toggles_section.h"

#include "core/providers/feature_flags_provider.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Matched to FeatureFlagsProvider::keys() by position alone: the title at index i names the key at
// index i. A key added, removed or moved there needs the same change here.
const char* const kTitles[] = {
    "Quotations",         "Sales Orders",
    "Delivery Challans",  "Credit Notes",
    "Recurring Invoices", "Purchase Orders",
    "Debit Notes",        "Accounting (Chart of Accounts, Journal Entries)",
    "Proforma Invoices",
};

}  // namespace

FeatureTogglesSection::FeatureTogglesSection(FeatureFlagsProvider* flags, QWidget* parent)
    : QWidget(parent), m_flags(flags) {
    setObjectName(QStringLiteral("featureToggles"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const QList<QLatin1String>& keys = FeatureFlagsProvider::keys();
    for (int i = 0; i < keys.size(); ++i) {
        const QLatin1String key = keys.at(i);
        auto* toggle = new ToggleSwitch(nullptr, 22);
        // The row takes the keyboard focus instead, so each module is one tab stop.
        toggle->setFocusPolicy(Qt::NoFocus);
        auto* row = new ClickableCard([this, key] {
            // Inverts the stored flag, not what the switch happens to show.
            if (m_flags)
                m_flags->setFlag(key, !m_flags->flag(key));
        });
        row->setObjectName(QStringLiteral("feature:") + QString(key));
        row->setFocusPolicy(Qt::StrongFocus);
        row->setCursor(Qt::PointingHandCursor);
        const QString title = translateUiText(QString::fromUtf8(kTitles[i]));
        row->setAccessibleName(title);
        AppTheme::setSurfaceRole(row, AppTheme::SurfaceRole::Card);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 4, 12, 4);
        auto* label = new QLabel(title, row);
        label->setTextFormat(Qt::PlainText);
        AppTheme::setFontSize(label, 14);
        line->addWidget(label, 1);
        toggle->setParent(row);
        line->addWidget(toggle);
        // The switch itself turns the flag too; it shows the stored value
        // again once the store has told.
        connect(toggle, &ToggleSwitch::clicked, row, [this, key, toggle] {
            if (m_flags)
                m_flags->setFlag(key, toggle->isChecked());
        });
        column->addWidget(row);
        m_rows << row;
        m_switches << toggle;
    }
    if (m_flags)
        connect(m_flags, &FeatureFlagsProvider::changed, this, &FeatureTogglesSection::refresh);
    refresh();
}

// Relies on m_switches having been filled in the order of the keys.
void FeatureTogglesSection::refresh() {
    const QList<QLatin1String>& keys = FeatureFlagsProvider::keys();
    for (int i = 0; i < keys.size(); ++i) {
        // Keeps the switch from announcing a change that came from the store.
        const QSignalBlocker block(m_switches.at(i));
        m_switches.at(i)->setChecked(!m_flags || m_flags->flag(keys.at(i)));
    }
}
