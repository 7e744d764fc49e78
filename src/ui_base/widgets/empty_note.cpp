/*
 * Lays out an icon, a text, a second line and a button in one column, centred between two equal
 * stretches. The constructor creates the three labels with the icon and second line hidden, and
 * the setters later fill and reveal them in place. The button is created on request and joins the
 * same column.
 */
#include "ui_base/widgets/empty_note.h"

#include "ui_base/widgets/ui_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyNote::EmptyNote(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->hide();
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_text = ui::plainLabel(QString(), this);
    m_text->setObjectName(QStringLiteral("emptyText"));
    AppTheme::setTextTone(m_text, AppTheme::Tone::Muted);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    m_line = ui::plainLabel(QString(), this);
    m_line->setObjectName(QStringLiteral("emptyLine"));
    AppTheme::setTextTone(m_line, AppTheme::Tone::Muted);
    m_line->hide();
    column->addWidget(m_line, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void EmptyNote::setIcon(Glyph glyph, const QColor& colour, int size) {
    m_icon->setPixmap(glyphs::pixmap(glyph, colour, size));
    m_icon->show();
}

void EmptyNote::setHeading() {
    AppTheme::setFontSize(m_text, 16, QFont::Bold);
    // The empty optional replaces the Muted tone that the constructor gave this label.
    AppTheme::setTextTone(m_text, std::optional<AppTheme::Tone>());
}

void EmptyNote::setTexts(const QString& text, const QString& line) {
    m_text->setText(text);
    m_line->setText(line);
    m_line->setVisible(!line.isEmpty());
}

QPushButton* EmptyNote::setButton(const QString& text, Glyph glyph, AppTheme::Tone tone,
                                  std::function<void()> onClick) {
    // The first call builds and wires the button; later calls return that same button and leave
    // its text, icon, tone and handler as they were.
    if (!m_button) {
        m_button = new QPushButton(text, this);
        m_button->setObjectName(QStringLiteral("emptyButton"));
        m_button->setIcon(glyphs::icon(glyph, AppTheme::named(AppTheme::Named::OnBrand), 18));
        AppTheme::setButtonVariant(m_button, AppTheme::ButtonVariant::Filled);
        AppTheme::setButtonTone(m_button, tone);
        connect(m_button, &QPushButton::clicked, this,
                [onClick = std::move(onClick)] { onClick(); });
        auto* column = static_cast<QVBoxLayout*>(layout());
        // The last layout item is the bottom stretch, so count() - 1 keeps the button above it:
        // with stretch, icon, text, line and stretch (5 items) it goes in at index 4.
        column->insertWidget(column->count() - 1, m_button, 0, Qt::AlignHCenter);
    }
    return m_button;
}
