#pragma once

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The quiet empty view of a card list: an optional plain icon over a grey
// line (named "emptyText"), an optional second line ("emptyLine") and an
// optional button ("emptyButton"), centred on the page.
class EmptyNote : public QWidget {
    Q_OBJECT
public:
    explicit EmptyNote(QWidget* parent = nullptr);

    void setIcon(Glyph glyph, const QColor& colour, int size);
    // A bold 16 px heading in the text colour instead of the grey line.
    void setHeading();
    // Shows `line` under the first text (empty: no second line).
    void setTexts(const QString& text, const QString& line = {});
    // The button under the texts, in `tone`.
    QPushButton* setButton(const QString& text, Glyph glyph, AppTheme::Tone tone,
                           std::function<void()> onClick);

    QLabel* text() const { return m_text; }
    QLabel* line() const { return m_line; }
    // Null until set.
    QPushButton* button() const { return m_button; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_line = nullptr;
    QPushButton* m_button = nullptr;
};
