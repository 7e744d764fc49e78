/*
 * Stacks three pages, a spinner, an error holder and the content, and switches between them by
 * index. The constructor adds them in the order of the State values, which are cast to and from
 * that index, so the two orders must stay the same.
 */
#include "ui_base/widgets/detail_body.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QScrollArea>
#include <QVBoxLayout>

DetailBody::DetailBody(QWidget* parent) : QStackedWidget(parent) {
    auto* loading = new QWidget(this);
    auto* lv = new QVBoxLayout(loading);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, QColor::fromRgba(AppTheme::kAccent), loading), 0,
                  Qt::AlignCenter);
    lv->addStretch(1);
    addWidget(loading);

    m_errorHolder = new QWidget(this);
    new QVBoxLayout(m_errorHolder);
    addWidget(m_errorHolder);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(m_scroll);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_scroll->setWidget(page);
    addWidget(m_scroll);
}

void DetailBody::showLoading() {
    setCurrentIndex(int(State::Loading));
}

void DetailBody::showError(const QString& text, std::function<void()> retry) {
    // Read before retry is moved from below, when it could no longer be tested.
    const bool withRetry = bool(retry);
    if (!m_error || m_errorText != text || m_errorRetry != withRetry) {
        delete m_error;
        m_error = new ErrorView(text, std::move(retry), m_errorHolder);
        m_errorHolder->layout()->addWidget(m_error);
        m_errorText = text;
        m_errorRetry = withRetry;
    }
    setCurrentIndex(int(State::Failed));
}

void DetailBody::setContent(QWidget* page) {
    // Taking out the current page makes the stack move to another one, so whether content was
    // showing is noted first.
    const bool shown = currentIndex() == int(State::Shown);
    removeWidget(m_scroll);
    // The column is the layout of the page inside the scroll area and is deleted with it, along
    // with the cards put there.
    delete m_scroll;
    m_scroll = nullptr;
    m_column = nullptr;
    insertWidget(int(State::Shown), page);
    if (shown)
        setCurrentIndex(int(State::Shown));
}

void DetailBody::showContent() {
    setCurrentIndex(int(State::Shown));
}
