#pragma once

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"

#include <QDateTime>
#include <QFrame>
#include <QPushButton>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class ToggleSwitch;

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

// A tab's log: its heading over a TallyLogBox, hidden while it holds no
// line. Each line added is stamped with the time it was added.
class TallyLogSection : public QWidget {
    Q_OBJECT
public:
    TallyLogSection(const QString& heading, QWidget* parent = nullptr);
    // "[HH:MM:SS] ": the time stamp of a line, on a 24-hour clock.
    static QString timestamp(const QDateTime& time);
    void add(const QString& message);
    void clear();
    QStringList lines() const;

private:
    TallyLogBox* m_box = nullptr;
};

// A card holding a switch row: the icon (accent colour while on, grey while
// off), the title, the subtitle in small soft text, and the switch, which
// reports a flip by the user with toggled().
class TallySyncToggle : public QFrame {
    Q_OBJECT
public:
    TallySyncToggle(Glyph icon, const QString& title, const QString& subtitle, bool on,
                    QWidget* parent = nullptr);
    bool isOn() const;
    void setOn(bool on);  // no toggled()
    QString title() const;
    ToggleSwitch* toggle() const { return m_switch; }

signals:
    void toggled(bool on);

private:
    void paintIcon();

    Glyph m_glyph;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    ToggleSwitch* m_switch = nullptr;
};

// A bordered button: a calendar icon, the label in small soft text and the
// date as dd/MM/yyyy; clicking it (or Space on it) reports clicked().
class TallyDateTile : public QPushButton {
    Q_OBJECT
public:
    TallyDateTile(const QString& label, QWidget* parent = nullptr);
    void setDate(const QDateTime& date);
    QString dateText() const;

private:
    QLabel* m_date = nullptr;
};
