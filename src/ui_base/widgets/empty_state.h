#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// Fills a list that has no rows: an icon in a tinted circle, a title, an
// explanation and, when the caller gives both a label and an action, a
// button. Title, subtitle and label are English and shown translated.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QIcon& icon, QString title, QString subtitle, QString actionLabel = {},
               std::function<void()> onAction = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // Null when no button is shown.
    QPushButton* actionButton() const { return m_action; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_action = nullptr;
};
