#pragma once

#include "ui_base/theme/app_theme.h"

#include <QFrame>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

// The small display parts of the Tally page, shared by its tabs.

// A tinted box: the icon, the title in bold and the body below it in a
// smaller, softer font.
class TallyInfoCard : public QFrame {
    Q_OBJECT
public:
    TallyInfoCard(const QPixmap& icon, const QString& title, const QString& body,
                  QWidget* parent = nullptr);
    QString title() const;
    QString body() const;

private:
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
};

// A count in large bold figures in its colour, above its label in small
// soft text.
class TallyCountChip : public QFrame {
    Q_OBJECT
public:
    TallyCountChip(const QString& label, AppTheme::Tone tone, QWidget* parent = nullptr);
    TallyCountChip(const QString& label, AppTheme::Named colour, QWidget* parent = nullptr);
    void setCount(int count);
    QString label() const;
    QString countText() const;

private:
    TallyCountChip(const QString& label, QWidget* parent);
    QLabel* m_count = nullptr;
    QLabel* m_label = nullptr;
};

// A dark box listing log lines in a monospace font, one row per line; the
// newest line stays in view.
class TallyLogBox : public QFrame {
    Q_OBJECT
public:
    explicit TallyLogBox(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    void appendLine(const QString& line);
    QStringList lines() const { return m_lines; }

private:
    QPlainTextEdit* m_text = nullptr;
    QStringList m_lines;
};
