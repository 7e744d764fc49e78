/*
 * Draws a row of equal, transparent, checkable buttons over one coloured frame that marks the
 * choice. The frame is outside the layout: fillRect() computes its place from m_current,
 * resizeEvent() puts it there directly and pick() slides it there. m_segments and m_options run in
 * parallel, so one index serves both.
 */
#include "ui_base/widgets/period_selector.h"

#include "ui_base/widgets/ui_helpers.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <cmath>

PeriodSelector::PeriodSelector(QList<Option> options, const QString& current,
                               std::function<void(const QString&)> onPick, QWidget* parent)
    : QFrame(parent),
      m_options(std::move(options)),
      m_current(current),
      m_onPick(std::move(onPick)) {
    const QColor muted = AppTheme::tone(AppTheme::Tone::Muted);
    setObjectName(QStringLiteral("periodSelector"));
    setFixedHeight(40);
    setStyleSheet(QStringLiteral("QFrame#periodSelector { background: %1; border-radius: 10px; }")
                      .arg(ui::rgbaText(muted, 0.14)));
    m_fill = new QFrame(this);
    m_fill->setObjectName(QStringLiteral("periodFill"));
    m_fill->setStyleSheet(
        QStringLiteral("QFrame#periodFill { background: %1; border-radius: 8px; }")
            .arg(AppTheme::tone(AppTheme::Tone::Brand).name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(0);
    for (const Option& option : m_options) {
        auto* segment = new QPushButton(this);
        segment->setObjectName(QStringLiteral("period_") + option.key);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setCheckable(true);
        segment->setChecked(option.key == m_current);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        segment->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                           " font-weight: 600; padding: 0px 4px; min-height: 0px; }"
                           "QPushButton:checked { color: white; }")
                .arg(muted.name()));
        row->addWidget(segment, 1);
        m_segments << segment;
        const QString key = option.key;
        connect(segment, &QPushButton::clicked, this, [this, key] { pick(key); });
    }
    // The fill must lie under the buttons, whose transparent background lets it show through.
    m_fill->lower();
    bindUiTexts(this, [this] {
        for (int i = 0; i < m_segments.size(); ++i)
            m_segments[i]->setText(translateUiText(m_options[i].label));
    });
}

void PeriodSelector::pick(const QString& key) {
    // A click on the checked segment has already unchecked it, so every segment is set again from
    // the key; the chosen one stays checked.
    for (int i = 0; i < m_segments.size(); ++i) m_segments[i]->setChecked(m_options[i].key == key);
    if (key != m_current) {
        // Must come before fillRect(), which looks up m_current.
        m_current = key;
        // With no start value set, the animation begins at the fill's present geometry.
        auto* slide = new QPropertyAnimation(m_fill, "geometry", m_fill);
        slide->setDuration(200);
        slide->setEndValue(fillRect());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (m_onPick)
        m_onPick(key);
}

void PeriodSelector::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_fill->setGeometry(fillRect());
}

// The 6 is the layout's margin of 3 on both sides. At width 200 with three segments, w is 194 / 3
// = 64.67, so the second segment gives x = 3 + 65 = 68 and a width of 65. A current key that no
// option has gives an empty rectangle, so nothing is marked.
QRect PeriodSelector::fillRect() const {
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_options[i].key == m_current) {
            const double w = (width() - 6) / double(m_segments.size());
            return QRect(3 + int(std::lround(i * w)), 3, int(std::lround(w)), height() - 6);
        }
    }
    return {};
}
