#pragma once

// Small pieces the settings dialogs share: a dialog's heading, its row of
// actions, muted and error lines.

#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace settings_ui {

// A dialog's column with the usual margins and its heading on top.
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title, int width = 400);
QLabel* heading(const QString& text, QWidget* parent);
// A plain-text line in the muted tone, wrapping.
QLabel* mutedLine(const QString& text, QWidget* parent, double pixelSize = 13);
// A plain-text line in the danger tone, hidden while empty.
QLabel* errorLine(QWidget* parent);
void setError(QLabel* line, const QString& text);
// A right-aligned row of buttons; the last one added is the default.
QHBoxLayout* actionRow();
QPushButton* button(QHBoxLayout* row, QDialog* dialog, const QString& text, const char* objectName,
                    bool isDefault = false);

}  // namespace settings_ui
