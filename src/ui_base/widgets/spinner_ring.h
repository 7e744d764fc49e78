#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// An indeterminate circular progress indicator: a turning arc.
//
// It turns only while spinning and on screen. An invalid colour paints in the
// palette's button-text colour, for a ring inside a themed button.
class SpinnerRing : public QWidget {
    Q_OBJECT
public:
    SpinnerRing(int size, qreal stroke, QColor colour, QWidget* parent = nullptr);

    // Shows and starts the ring, or hides and stops it.
    void setSpinning(bool on);
    bool isSpinning() const { return m_spinning; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
    bool m_spinning = false;
    qreal m_stroke;
    QColor m_colour;
};
