#include "app/placeholder_screen.h"

#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "l10n/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(QString screenName, QString title, QString detail,
                                     QVariantMap reading, QWidget* parent)
    : QWidget(parent),
      m_screenName(std::move(screenName)),
      m_title(std::move(title)),
      m_detail(std::move(detail)),
      m_reading(std::move(reading)) {
    // The parameters were moved from in the initialiser list, so the body must read the members
    // instead.
    setObjectName(m_screenName);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    AppTheme::setButtonVariant(back, AppTheme::ButtonVariant::Text);
    bar->addWidget(back);
    bar->addStretch();
    column->addLayout(bar);
    column->addStretch();

    auto* titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    AppTheme::setTextStyle(titleLabel, AppTheme::TextStyle::HeadlineSmall);
    column->addWidget(titleLabel);

    auto* detailLabel = new QLabel(this);
    detailLabel->setObjectName(QStringLiteral("detailLabel"));
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setAlignment(Qt::AlignCenter);
    detailLabel->setWordWrap(true);
    // Visibility is decided once, from the untranslated detail; an empty one leaves no blank line.
    detailLabel->setVisible(!m_detail.isEmpty());
    AppTheme::setTextStyle(detailLabel, AppTheme::TextStyle::BodyMedium);
    column->addWidget(detailLabel);
    column->addStretch();

    connect(back, &QPushButton::clicked, this, [this] {
        // Looked up at click time, because the page may be built before it has a parent; without a
        // navigator the click does nothing.
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
    });
    // Copies the local widget pointers, since the callback may outlive this constructor.
    bindUiTexts(this, [=, this] {
        back->setText(QStringLiteral("← ") + translateUiText(QStringLiteral("Back")));
        titleLabel->setText(translateUiText(m_title));
        detailLabel->setText(translateUiText(m_detail));
    });
}
