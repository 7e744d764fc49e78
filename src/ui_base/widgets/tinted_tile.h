#pragma once

#include <QColor>
#include <QLabel>

// A rounded box filled with a colour under a label's icon or short text: the
// tiles beside list rows and step titles, and the logo badges. The fill is
// `colour` at `fillAlpha` (1 for a solid badge); the text takes its colour from
// the theme (AppTheme::setTextTone).
class TintedTile : public QLabel {
public:
    TintedTile(const QColor& colour, double fillAlpha, int radius, QWidget* parent = nullptr);

    QColor fill() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    double m_fillAlpha;
    int m_radius;
};
