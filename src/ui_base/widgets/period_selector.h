#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

class QPushButton;

// Equal segments, one per choice; the chosen one is filled with the brand
// colour, and the fill slides to a newly chosen segment. Segment labels are
// English and shown in the active language. Picking any segment (the chosen
// one too) calls onPick with its key.
class PeriodSelector : public QFrame {
    Q_OBJECT
public:
    struct Option {
        QString key;    // also names the segment "period_<key>"
        QString label;  // English
    };
    PeriodSelector(QList<Option> options, const QString& current,
                   std::function<void(const QString&)> onPick, QWidget* parent = nullptr);

    const QString& current() const { return m_current; }
    void pick(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect fillRect() const;

    QList<Option> m_options;
    QString m_current;
    std::function<void(const QString&)> m_onPick;
    QFrame* m_fill = nullptr;
    QList<QPushButton*> m_segments;
};
