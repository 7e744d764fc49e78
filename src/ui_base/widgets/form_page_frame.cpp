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

CentredColumn buildCentredColumn(QWidget* parent, int maxWidth, const QMargins& margins,
                                 int spacing) {
    CentredColumn body;
    body.scroll = new QScrollArea(parent);
    body.scroll->setWidgetResizable(true);
    body.scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(body.scroll);
    body.scroll->setWidget(content);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(margins);
    body.host = new QWidget(content);
    body.host->setMaximumWidth(maxWidth);
    centre->addStretch(1);
    centre->addWidget(body.host, 100);
    centre->addStretch(1);
    body.column = new QVBoxLayout(body.host);
    body.column->setContentsMargins(0, 0, 0, 0);
    body.column->setSpacing(spacing);
    return body;
}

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

    const CentredColumn body = buildCentredColumn(page, 560, QMargins(20, 16, 20, 24), spacing);
    frame.scroll = body.scroll;
    frame.host = body.host;
    frame.column = body.column;
    return frame;
}
