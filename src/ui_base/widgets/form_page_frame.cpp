/*
 * Lays out the fixed parts of a page: an app bar on top and a scrolling, centred column below.
 * buildFormPageFrame() puts the two other builders together and hands back the pieces, with only
 * the bar placed in the page's layout so far. Both the back button and its visibility depend on
 * the Navigator found from the page, which is looked up late, not while the page is being built.
 */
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
    // The stretch of 100 against 1 on each side gives the host nearly all the width until it meets
    // its maximum; the side stretches share the rest. With a maximum of 560 and 960 px inside the
    // margins, 400 px remain, 200 on each side.
    centre->addWidget(body.host, 100);
    centre->addStretch(1);
    body.column = new QVBoxLayout(body.host);
    body.column->setContentsMargins(0, 0, 0, 0);
    body.column->setSpacing(spacing);
    return body;
}

AppBar buildAppBar(QWidget* page, QVBoxLayout* outer, const QString& title, BackAction action) {
    AppBar appBar;
    appBar.bar = new QFrame(page);
    AppTheme::setSurfaceRole(appBar.bar, AppTheme::SurfaceRole::AppBar);
    appBar.row = new QHBoxLayout(appBar.bar);
    appBar.row->setContentsMargins(8, 6, 16, 6);
    appBar.back = new QPushButton(QStringLiteral("←"), appBar.bar);
    appBar.back->setObjectName(QStringLiteral("backButton"));
    appBar.back->setToolTip(QStringLiteral("Back"));
    AppTheme::setButtonVariant(appBar.back, AppTheme::ButtonVariant::Text);
    appBar.title = new QLabel(title, appBar.bar);
    appBar.title->setTextFormat(Qt::PlainText);
    appBar.title->setObjectName(QStringLiteral("title"));
    AppTheme::setTextStyle(appBar.title, AppTheme::TextStyle::AppBarTitle);
    appBar.row->addWidget(appBar.back);
    appBar.row->addWidget(appBar.title, 1);
    outer->addWidget(appBar.bar);
    // The page is the connection's context, so the handler goes when the page does. The navigator
    // is looked up at each click because the page may not be in one yet; without one the click
    // does nothing.
    QObject::connect(appBar.back, &QPushButton::clicked, page, [page, action] {
        Navigator* nav = Navigator::of(page);
        if (!nav)
            return;
        if (action == BackAction::Remove)
            nav->remove(page);
        else
            nav->leave(page);
    });
    return appBar;
}

FormPageFrame buildFormPageFrame(QWidget* page, const QString& title, int spacing) {
    FormPageFrame frame;
    frame.outer = new QVBoxLayout(page);
    frame.outer->setContentsMargins(0, 0, 0, 0);
    frame.outer->setSpacing(0);
    const AppBar appBar = buildAppBar(page, frame.outer, title);
    frame.title = appBar.title;
    // A page opened as the first page has nowhere to go back to. Asked once
    // it is placed.
    QTimer::singleShot(0, appBar.back, [page, back = appBar.back] {
        // The button is the timer's context: if the page is deleted first, its button goes too and
        // this never runs with a stale page pointer.
        if (Navigator* nav = Navigator::of(page))
            back->setVisible(nav->depth() > 1);
    });

    const CentredColumn body = buildCentredColumn(page, 560, QMargins(20, 16, 20, 24), spacing);
    frame.scroll = body.scroll;
    frame.host = body.host;
    frame.column = body.column;
    return frame;
}
