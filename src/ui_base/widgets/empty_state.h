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

// The place of an empty state whose texts and button change with the list
// (a search that found nothing offers no button): set() puts a new one in
// when what it says changes.
class EmptyStateSlot : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateSlot(QWidget* parent = nullptr);

    void set(const QIcon& icon, const QString& title, const QString& subtitle = {},
             const QString& actionLabel = {}, std::function<void()> onAction = {});
    // Null until set.
    EmptyState* state() const { return m_state; }

private:
    EmptyState* m_state = nullptr;
    QString m_said;
};
