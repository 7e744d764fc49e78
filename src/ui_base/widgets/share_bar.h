#pragma once

#include <QColor>
#include <QWidget>

// A rounded bar 10 high filled to a fraction (0 to 1) in a colour, over a
// faint track of the same colour. A fraction above 0 always shows a stub.
class ShareBar : public QWidget {
    Q_OBJECT
public:
    ShareBar(double fraction, QColor colour, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_fraction;
    QColor m_colour;
};
