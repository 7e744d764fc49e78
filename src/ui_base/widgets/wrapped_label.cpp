/*
 * Answers heightForWidth() from a small ring of remembered heights, emptied as soon as the text,
 * font or another part of the basis has changed.
 */
#include "ui_base/widgets/wrapped_label.h"

#include <algorithm>

WrappedLabel::WrappedLabel(QWidget* parent) : WrappedLabel(QString(), parent) {}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

WrappedLabel::Basis WrappedLabel::basis() const {
    return Basis{text(), font(), contentsMargins(), margin(), indent(), textFormat(), wordWrap()};
}

int WrappedLabel::heightForWidth(int width) const {
    Basis now = basis();
    if (!(now == m_basis)) {
        m_basis = std::move(now);
        m_count = 0;
        m_next = 0;
    }
    for (int i = 0; i < m_count; ++i) {
        if (m_heights[size_t(i)].first == width)
            return m_heights[size_t(i)].second;
    }
    const int height = QLabel::heightForWidth(width);
    m_heights[size_t(m_next)] = {width, height};
    // The ninth new width returns to slot 0 and replaces the oldest; m_count stops at 8, so the
    // search reads filled slots only.
    m_next = (m_next + 1) % kRemembered;
    m_count = std::min(m_count + 1, kRemembered);
    return height;
}
