#pragma once

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/outline_card.h"

#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;

// A card of figures: a bold title (with an icon when given) over rows of a
// label at the left and its value at the right. A plain row has a muted
// label; a bold row a bold label and value. A tone colours the value. The
// texts are plain text, never rich text.
class FigureCard : public OutlineCard {
    Q_OBJECT
public:
    explicit FigureCard(const QString& title, std::optional<Glyph> glyph = std::nullopt,
                        std::optional<AppTheme::Tone> iconTone = std::nullopt,
                        QWidget* parent = nullptr);

    struct RowLook {
        bool bold;
        std::optional<AppTheme::Tone> tone;
    };
    // Adds a row; answers its value label (named after the label text).
    QLabel* addRow(const QString& label, const QString& value, RowLook look);
    QLabel* addRow(const QString& label, const QString& value, bool bold = false) {
        return addRow(label, value, RowLook{bold, std::nullopt});
    }
    void addDivider();

    // The value shown beside `label`, or the empty text when no row has it.
    QString valueOf(const QString& label) const;
    QStringList labels() const;

private:
    QVBoxLayout* m_rows = nullptr;
};
