#pragma once

#include <QColor>
#include <QWidget>

// A thin bar across the top of a page: the share of a sequence of steps
// reached, filled in the brand tone over the progress track.
class ProgressStrip : public QWidget {
public:
    explicit ProgressStrip(QWidget* parent, int height = 4);
    // 0 to 1.
    void setValue(double value);
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_value = 0;
};
