#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <functional>

class QLabel;

// A dashboard tile: a tinted square with the icon and a chevron, the value in
// large bold type, the title and an optional subtitle under it. The whole
// card reacts to a click when it has an action. Title and subtitle are
// English texts shown through translateUiText; the value is shown as given.
class InfoCard : public QFrame {
    Q_OBJECT
public:
    InfoCard(const QString& title, const QString& value, const QIcon& icon, const QColor& color,
             const QString& subtitle = {}, std::function<void()> onTap = {},
             QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString valueText() const;
    QColor color() const { return m_color; }
    QLabel* valueLabel() const { return m_value; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subtitleLabel() const { return m_subtitleLabel; }
    // Runs the action, as a click does.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_title;
    QString m_subtitle;
    QColor m_color;
    std::function<void()> m_onTap;
    QLabel* m_value = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
};
