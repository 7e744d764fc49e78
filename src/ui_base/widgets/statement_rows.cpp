/*
 * Builds the rows of a statement's cards. Each row builder makes labels owned by `parent`, places
 * them in a horizontal line and appends that line to `into`, so the order of calls is the order on
 * screen. The two main labels come back in a Row for later changes of text or tone. clear()
 * empties a layout so that its rows can be built anew.
 */
#include "ui_base/widgets/statement_rows.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/report_screen.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace statement_rows {

Row summaryRow(QBoxLayout* into, QWidget* parent, const QString& label, const QString& value) {
    auto* line = new QHBoxLayout;
    Row r{ui::plainLabel(label, parent), ui::plainLabel(value, parent)};
    AppTheme::setFontSize(r.label, 14, QFont::DemiBold);
    AppTheme::setFontSize(r.value, 15, QFont::Bold);
    r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label takes the spare width, which pushes the amount to the right edge.
    line->addWidget(r.label, 1);
    line->addWidget(r.value);
    into->addLayout(line);
    return r;
}

Row row(QBoxLayout* into, QWidget* parent, const QString& label, const QString& value, bool bold) {
    auto* line = new QHBoxLayout;
    Row r{ui::plainLabel(label, parent), ui::plainLabel(value, parent)};
    AppTheme::setFontSize(r.label, 14, bold ? QFont::Bold : QFont::Normal);
    // A plain row still has its amount in semi-bold at 14; a bold one raises it to 16 beside a
    // label of 14.
    AppTheme::setFontSize(r.value, bold ? 16 : 14, bold ? QFont::Bold : QFont::DemiBold);
    r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(r.label, 1);
    line->addWidget(r.value);
    into->addLayout(line);
    return r;
}

Row accountRow(QBoxLayout* into, QWidget* parent, const QString& title, const QString& subtitle,
               const QString& value) {
    auto* line = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    Row r{ui::plainLabel(title, parent), ui::plainLabel(value, parent)};
    // The Row returned does not carry the subtitle.
    QLabel* second = ui::plainLabel(subtitle, parent);
    second->setObjectName(QStringLiteral("rowSubtitle"));
    ReportScreen::muteText(second);
    AppTheme::setFontSize(second, 12);
    texts->addWidget(r.label);
    texts->addWidget(second);
    AppTheme::setFontSize(r.value, 14, QFont::DemiBold);
    r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addLayout(texts, 1);
    line->addWidget(r.value);
    into->addLayout(line);
    return r;
}

QFrame* divider(QBoxLayout* into, QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setObjectName(QStringLiteral("statementDivider"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    into->addWidget(rule);
    return rule;
}

void clear(QLayout* layout) {
    ui::clearLayout(layout);
}

QVBoxLayout* cardColumn(QWidget* body) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The cards get a layout of their own, so clear() on it leaves the stretch below them in
    // place.
    auto* cards = new QVBoxLayout;
    cards->setSpacing(12);
    column->addLayout(cards);
    column->addStretch(1);
    return cards;
}

}  // namespace statement_rows
