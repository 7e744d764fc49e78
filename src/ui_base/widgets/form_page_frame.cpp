#include "ui_base/widgets/form_page_frame.h"

#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

FormPageFrame buildFormPageFrame(QWidget* page, const QString& title, int spacing) {
    FormPageFrame frame;
    frame.outer = new QVBoxLayout(page);
    frame.outer->setContentsMargins(0, 0, 0, 0);
    frame.outer->setSpacing(0);
    auto* bar = new QFrame(page);
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::AppBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 16, 6);
    auto* back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("Back"));
    AppTheme::setButtonVariant(back, AppTheme::ButtonVariant::Text);
    frame.title = new QLabel(title, bar);
    frame.title->setObjectName(QStringLiteral("title"));
    AppTheme::setTextStyle(frame.title, AppTheme::TextStyle::AppBarTitle);
    barRow->addWidget(back);
    barRow->addWidget(frame.title, 1);
    frame.outer->addWidget(bar);
    // A page opened as the first page has nowhere to go back to. Asked once
    // it is placed.
    QTimer::singleShot(0, back, [page, back] {
        if (Navigator* nav = Navigator::of(page))
            back->setVisible(nav->depth() > 1);
    });
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        if (Navigator* nav = Navigator::of(page))
            nav->leave(page);
    });

    frame.scroll = new QScrollArea(page);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(frame.scroll);
    frame.scroll->setWidget(content);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(20, 16, 20, 24);
    frame.host = new QWidget(content);
    frame.host->setMaximumWidth(560);
    centre->addStretch(1);
    centre->addWidget(frame.host, 100);
    centre->addStretch(1);
    frame.column = new QVBoxLayout(frame.host);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(spacing);
    return frame;
}
