#pragma once

#include <QColor>
#include <QFrame>

// A frame with a thin rounded outline and no fill of its own: the cards of
// lists that sit on the page itself. The outline is the theme's, or an accent
// colour (a tone, or one a display rule decided) at 30 %.
class OutlineCard : public QFrame {
    Q_OBJECT
public:
    explicit OutlineCard(QWidget* parent = nullptr, int radius = 12);

    // An invalid colour goes back to the theme's outline.
    void setAccent(const QColor& accent);
    // The outline as drawn now.
    QColor outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent;
    int m_radius;
};
