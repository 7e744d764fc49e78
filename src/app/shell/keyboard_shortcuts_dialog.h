#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

// The keyboard shortcut help: every shortcut of KeyboardShortcutService by
// group, keys at the right as small key caps. Opened by F1 and from the
// settings. Its texts are not translated.
class KeyboardShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyboardShortcutsDialog(QWidget* parent = nullptr);

    // Opens the help over `context`'s window unless it is open already;
    // returns at once.
    static KeyboardShortcutsDialog* showFor(QWidget* context);
};

// A keys text ("Ctrl + Shift + S") as one box per key with "+" between.
class KeyBadge : public QWidget {
    Q_OBJECT
public:
    explicit KeyBadge(const QString& keys, QWidget* parent = nullptr);
};
