/*
 * Lays out the card for one picture and switches its look in display(). The constructor creates
 * all the children and then calls display() with a null pixmap, so a new card shows the
 * placeholder, "Upload" and no Remove button. display() works from its two arguments and neither
 * reads nor sets the public image member, so the owner passes the picture on each call. The button
 * clicks are not connected here; the public pointers let the owner do that.
 */
#include "ui_base/widgets/image_card.h"

#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

ImageCard::ImageCard(const QString& heading, const QString& line, QSize preview,
                     QPixmap placeholder, const QString& objectPrefix, QWidget* parent)
    : QFrame(parent), m_placeholder(std::move(placeholder)) {
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
    const QColor brand = AppTheme::tone(AppTheme::Tone::Brand);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    m_preview = new QLabel(this);
    m_preview->setObjectName(objectPrefix + QStringLiteral("Preview"));
    m_preview->setFixedSize(preview);
    m_preview->setAlignment(Qt::AlignCenter);
    // The alpha of 18 out of 255 leaves a tint of about 7 % of the brand colour.
    m_preview->setStyleSheet(QStringLiteral("QLabel { border: 1px dashed %1; border-radius: 10px;"
                                            " background: rgba(%2, %3, %4, 18); }")
                                 .arg(AppTheme::tone(AppTheme::Tone::Muted).name())
                                 .arg(brand.red())
                                 .arg(brand.green())
                                 .arg(brand.blue()));
    row->addWidget(m_preview, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = new QLabel(heading, this);
    title->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::TitleSmall);
    auto* text = new QLabel(line, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    AppTheme::setTextStyle(text, AppTheme::TextStyle::BodySmall);
    column->addWidget(title);
    column->addWidget(text);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    upload = new QPushButton(this);
    upload->setObjectName(objectPrefix + QStringLiteral("Upload"));
    AppTheme::setButtonVariant(upload, AppTheme::ButtonVariant::Outlined);
    upload->setStyleSheet(QStringLiteral("padding: 6px 14px;"));
    // The ring sits in a layout inside the button, pushed to the left edge by the stretch, while
    // the button paints its own text.
    auto* ringRow = new QHBoxLayout(upload);
    ringRow->setContentsMargins(8, 0, 8, 0);
    ring = new SpinnerRing(18, 2.2, brand, upload);
    ringRow->addWidget(ring);
    ringRow->addStretch();
    remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(objectPrefix + QStringLiteral("Remove"));
    AppTheme::setButtonVariant(remove, AppTheme::ButtonVariant::Text);
    remove->setStyleSheet(QStringLiteral("color: %1; padding: 6px 10px;")
                              .arg(AppTheme::tone(AppTheme::Tone::Danger).name()));
    buttons->addWidget(upload);
    buttons->addWidget(remove);
    buttons->addStretch();
    column->addLayout(buttons);
    row->addLayout(column, 1);
    // All children must exist by now, since display() touches the preview, both buttons and the
    // ring.
    display(QPixmap(), false);
}

void ImageCard::display(const QPixmap& shown, bool busy) {
    const bool has = !shown.isNull();
    if (has) {
        // The picture gets 8 pixels less than the preview in each direction, which keeps it clear
        // of the dashed border. In a 120 × 60 preview the limit is 112 × 52, so a 300 × 100
        // picture becomes 112 × 37. Smaller pictures are enlarged in the same way.
        m_preview->setPixmap(shown.scaled(m_preview->size() - QSize(8, 8), Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation));
    } else {
        // The placeholder is shown unscaled, so the caller has to supply it at a size that fits
        // the preview.
        m_preview->setPixmap(m_placeholder);
    }
    // Busy takes precedence and empties the text, which leaves the button to the ring.
    upload->setText(busy ? QString() : has ? QStringLiteral("Change") : QStringLiteral("Upload"));
    upload->setEnabled(!busy);
    ring->setSpinning(busy);
    remove->setVisible(has);
}
