#pragma once

#include <QColor>
#include <QLabel>

// A short word on a faint rounded box of the word's own colour: a status
// ("Paid", "Overdue"), a level ("Low") or a kind ("Monthly"). The colour is a
// tone of the theme or one that a display rule in core decided, the same in
// both themes, so the pill draws itself and needs no style of its own.
class Pill : public QLabel {
public:
    Pill(const QString& text, const QColor& colour, QWidget* parent = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};
