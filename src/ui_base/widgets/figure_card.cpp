/*
 * Builds a card as a column: a heading line on top, then a nested layout to which rows and
 * dividers are appended in call order. The card keeps no list of its figures; the labels
 * themselves carry the row's key, and the lookups search the child widgets for it.
 */
#include "ui_base/widgets/figure_card.h"

#include "l10n/ui_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FigureCard::FigureCard(const QString& title, std::optional<Glyph> glyph,
                       std::optional<AppTheme::Tone> iconTone, QWidget* parent)
    : OutlineCard(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    if (glyph) {
        auto* icon = new QLabel(this);
        const QColor colour =
            iconTone ? AppTheme::tone(*iconTone) : AppTheme::tone(AppTheme::Tone::Brand);
        icon->setPixmap(glyphs::icon(*glyph, colour, 22).pixmap(22, 22));
        head->addWidget(icon);
    }
    auto* heading = new QLabel(translateUiText(title), this);
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(heading, 14, QFont::Bold);
    head->addWidget(heading, 1);
    column->addLayout(head);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
}

// The row's key is `label` as passed in, before translation: it goes into the name label's
// property and the value label's object name. A row "Total" is thus found as "figure:Total"
// whatever the screen shows. `value` is shown as given, without translation.
QLabel* FigureCard::addRow(const QString& label, const QString& value, RowLook look) {
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(translateUiText(label), this);
    name->setTextFormat(Qt::PlainText);
    name->setProperty("figureLabel", label);
    auto* figure = new QLabel(value, this);
    figure->setTextFormat(Qt::PlainText);
    figure->setObjectName(QStringLiteral("figure:") + label);
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::setFontSize(name, 13, look.bold ? QFont::Bold : QFont::Normal);
    AppTheme::setFontSize(figure, 13, look.bold ? QFont::Bold : QFont::Medium);
    if (!look.bold)
        AppTheme::setTextTone(name, AppTheme::Tone::Muted);
    if (look.tone)
        AppTheme::setTextTone(figure, *look.tone);
    row->addWidget(name, 1);
    row->addWidget(figure);
    m_rows->addLayout(row);
    return figure;
}

void FigureCard::addDivider() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("figureDivider"));
    m_rows->addWidget(line);
}

QString FigureCard::valueOf(const QString& label) const {
    // With two rows of the same label, the one added first answers.
    if (auto* figure = findChild<QLabel*>(QStringLiteral("figure:") + label))
        return figure->text();
    return {};
}

QStringList FigureCard::labels() const {
    QStringList out;
    // The heading, the icon and the values lack the property and are passed over, so what remains
    // is the untranslated keys, one for each row, that valueOf() takes.
    for (QLabel* l : findChildren<QLabel*>())
        if (const QVariant v = l->property("figureLabel"); v.isValid())
            out << v.toString();
    return out;
}
