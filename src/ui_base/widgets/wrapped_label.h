#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <array>
#include <utility>

// A word-wrapped label that lays its text out once for each width it is
// asked about. While a page is laid out, its layouts ask each wrapped label's
// height for the same few widths dozens of times (size hints, minimum sizes,
// then every pass after a change), and a QLabel shapes its whole text anew for
// each question: with a handful of wrapped texts on a page that is a good part
// of the time to its first paint.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(QWidget* parent = nullptr);
    explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

private:
    // What the height depends on besides the width; a change of any of it
    // forgets the heights measured so far.
    struct Basis {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        Qt::TextFormat format = Qt::AutoText;
        bool wrap = true;
        bool operator==(const Basis&) const = default;
    };
    Basis basis() const;

    static constexpr int kRemembered = 8;
    mutable Basis m_basis;
    mutable std::array<std::pair<int, int>, kRemembered> m_heights{};  // width, height
    mutable int m_count = 0;
    mutable int m_next = 0;  // the slot the next new width takes
};
