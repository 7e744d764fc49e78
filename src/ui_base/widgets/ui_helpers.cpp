/*
 * Builds the labels, buttons, rows and pages that screens are assembled from, styled through
 * AppTheme. Builders given a parent make their widgets its children, and their layouts are nested
 * in the caller's or installed on a widget, so Qt's ownership frees them. plainLabel() is the base
 * of the captions, headings and toned labels. Beyond building, clearLayout() takes rows down for a
 * rebuild, showSaving() switches a button and its ring together, and status tones are mapped to
 * the theme's.
 */
#include "ui_base/widgets/ui_helpers.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace ui {

QWidget* addLoadingPage(QStackedWidget* stack, const QColor& colour) {
    auto* page = new QWidget(stack);
    auto* column = new QVBoxLayout(page);
    auto* spinner = new SpinnerRing(36, 3.5, colour, page);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    // The page may not be on screen yet; the ring then remembers the request and starts its timer
    // when it is shown.
    spinner->setSpinning(true);
    column->addStretch(1);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    stack->addWidget(page);
    return page;
}

QLabel* plainLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default, so a text such as "<b>x</b>" would otherwise be drawn
    // as a bold x.
    label->setTextFormat(Qt::PlainText);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QVBoxLayout* dialogColumn(QWidget* dialog, const QString& title, int spacing, bool wrap) {
    dialog->setWindowTitle(title);
    // `dialog` must not have a layout yet, as this column becomes it.
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(spacing);
    QLabel* heading = plainLabel(title, dialog, "dialogTitle");
    heading->setWordWrap(wrap);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);
    return column;
}

QPushButton* cancelAndConfirm(QDialog* dialog, QBoxLayout* column, const QString& confirm,
                              const QString& confirmName, QPushButton** cancelOut) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    auto* ok = new QPushButton(confirm, dialog);
    ok->setObjectName(confirmName);
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    // reject() is virtual, so a dialog that overrides it, such as a busy SendingDialog, can refuse
    // to close on this click.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (cancelOut)
        *cancelOut = cancel;
    return ok;
}

void addMarkedLines(QVBoxLayout* lines, QWidget* parent, const QStringList& texts,
                    const QPixmap& mark, const QString& name) {
    for (const QString& line : texts) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(parent);
        icon->setPixmap(mark);
        // Top alignment keeps the mark beside the first line when the text wraps.
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QLabel(line, parent);
        text->setObjectName(name);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        lines->addLayout(row);
    }
    // Each call ends with a stretch, so the rows of a second call on the same `lines` would land
    // below it.
    lines->addStretch(1);
}

QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* l = plainLabel(text, parent);
    AppTheme::setFontSize(l, 11);
    return l;
}

QLabel* tonedLabel(const QString& text, QWidget* parent, AppTheme::Tone tone, double px) {
    QLabel* l = plainLabel(text, parent);
    AppTheme::setTextTone(l, tone);
    if (px > 0)
        AppTheme::setFontSize(l, px);
    return l;
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    AppTheme::setFontSize(label, 16, QFont::Bold);
    return label;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    AppTheme::setButtonVariant(button, AppTheme::ButtonVariant::Text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // The inner layout must be emptied first: deleting it frees its items but not the
            // widgets they point to.
            clearLayout(inner);
        }
        // For a nested layout `item` is the layout itself; a spacer comes here without entering
        // either branch.
        delete item;
    }
}

IconRow iconRow(QWidget* card, const QIcon& icon, int iconPx, const QString& title,
                const QString& subtitle, const char* titleName, const char* subtitleName,
                const QMargins& margins) {
    IconRow row;
    // `card` must not have a layout yet, as this line becomes it.
    row.line = new QHBoxLayout(card);
    row.line->setContentsMargins(margins);
    auto* mark = new QLabel(card);
    mark->setPixmap(icon.pixmap(iconPx, iconPx));
    row.line->addWidget(mark);
    auto* texts = new QVBoxLayout;
    row.title = plainLabel(title, card, titleName);
    AppTheme::setTextStyle(row.title, AppTheme::TextStyle::TitleSmall);
    row.subtitle = plainLabel(subtitle, card, subtitleName);
    row.subtitle->setWordWrap(true);
    AppTheme::setTextStyle(row.subtitle, AppTheme::TextStyle::BodySmall);
    texts->addWidget(row.title);
    texts->addWidget(row.subtitle);
    row.line->addLayout(texts, 1);
    return row;
}

SpinnerRing* ringInButton(QPushButton* button, int px) {
    // The layout only places the ring; the button still draws its own text beneath, which is why
    // showSaving() empties that text while the ring turns.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    auto* ring = new SpinnerRing(px, 2.2, AppTheme::named(AppTheme::Named::OnBrand), button);
    row->addWidget(ring, 0, Qt::AlignCenter);
    return ring;
}

void showSaving(QPushButton* button, SpinnerRing* ring, bool saving, const QString& text) {
    button->setEnabled(!saving);
    button->setText(saving ? QString() : text);
    ring->setVisible(saving);
    ring->setSpinning(saving);
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    AppTheme::setSurfaceRole(frame, AppTheme::SurfaceRole::Card);
    return frame;
}

QString rgbaText(const QColor& c, double alpha) {
    // The alpha is written as a whole number out of 255, rounded to the nearest: 0.12 gives 30.6
    // and so 31.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(int(std::lround(alpha * 255)));
}

AppTheme::Tone toneOf(StatusTone tone) {
    // Without a default case a compiler can warn when StatusTone gains a value; Muted, and any
    // value outside the enum, reaches the return below.
    switch (tone) {
        case StatusTone::Brand:
            return AppTheme::Tone::Brand;
        case StatusTone::Success:
            return AppTheme::Tone::Success;
        case StatusTone::Warning:
            return AppTheme::Tone::Warning;
        case StatusTone::Danger:
            return AppTheme::Tone::Danger;
        case StatusTone::Muted:
            break;
    }
    return AppTheme::Tone::Muted;
}

QColor toneColor(StatusTone tone) {
    // The colour is looked up at the time of the call, so a result the caller keeps does not
    // follow a later change of theme.
    switch (tone) {
        case StatusTone::Brand:
            return AppTheme::tone(AppTheme::Tone::Brand);
        case StatusTone::Success:
            return AppTheme::tone(AppTheme::Tone::Success);
        case StatusTone::Warning:
            return AppTheme::tone(AppTheme::Tone::Warning);
        case StatusTone::Danger:
            return AppTheme::tone(AppTheme::Tone::Danger);
        case StatusTone::Muted:
            return AppTheme::tone(AppTheme::Tone::Muted);
    }
    return AppTheme::tone(AppTheme::Tone::Muted);
}

QWidget* page(QVBoxLayout** column) {
    // The page has no parent, so the caller owns it until it is placed in one. `column` is written
    // without a check and must not be null.
    auto* widget = new QWidget;
    *column = new QVBoxLayout(widget);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(0);
    return widget;
}

QLineEdit* searchRow(QBoxLayout* column, QWidget* parent, int bottom) {
    auto* search = new QLineEdit(parent);
    search->setObjectName(QStringLiteral("searchField"));
    search->setClearButtonEnabled(true);
    // The field gets a layout of its own so that these margins apply to it and not to the rest of
    // `column`.
    auto* row = new QVBoxLayout;
    row->setContentsMargins(16, 12, 16, bottom);
    row->addWidget(search);
    column->addLayout(row);
    return search;
}

QToolButton* refreshButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("refreshButton"));
    button->setToolTip(QStringLiteral("Refresh"));
    button->setAccessibleName(QStringLiteral("Refresh"));
    button->setIconSize(QSize(20, 20));
    // The icon is drawn in a theme colour, so it is built in a callback that reads
    // AppTheme::current() anew each time it runs.
    AppTheme::bindColors(button, [button] {
        button->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    return button;
}

}  // namespace ui
