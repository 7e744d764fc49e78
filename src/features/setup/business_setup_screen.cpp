#include "features/setup/business_setup_screen.h"

#include "core/widgets/spinner_ring.h"

#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "core/platform/preferences.h"
#include "core/services/api_service.h"
#include "core/services/auth_service.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "core/widgets/message_bar.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

const QString kSetupPath = QStringLiteral("/settings.php?action=setup_business");
const QColor kGreen = QColor::fromRgba(0xFF22C55E);
const QColor kAccent = QColor::fromRgba(AppTheme::kAccent);

BusinessSetupScreen::ImagePicker& imagePicker() {
    static BusinessSetupScreen::ImagePicker picker;
    return picker;
}

// Runs fn on the thread pool; its result or exception reaches whoever awaits
// the future.
template <typename Fn>
auto inBackground(Fn fn) -> QFuture<std::invoke_result_t<Fn&>> {
    using R = std::invoke_result_t<Fn&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, fn]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
            } else {
                promise->addResult(fn());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Reads the chosen image, shrinks it to fit `bounds` (never enlarges) and
// writes it as PNG to `dest`, replacing an earlier copy.
void copyScaled(const QString& source, const QString& dest, QSize bounds) {
    QImage image(source);
    if (image.isNull())
        throw AppError(QStringLiteral("The file is not an image that can be read."));
    if (image.width() > bounds.width() || image.height() > bounds.height())
        image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QDir().mkpath(QFileInfo(dest).absolutePath());
    const QString partial = dest + QStringLiteral(".part");
    if (!image.save(partial, "PNG", 90))
        throw AppError(QStringLiteral("The image could not be saved."));
    QFile::remove(dest);
    if (!QFile::rename(partial, dest)) {
        QFile::remove(partial);
        throw AppError(QStringLiteral("The image could not be saved."));
    }
}

QCoro::Task<std::optional<QString>> askForImage(QWidget* parent, QString title) {
    if (imagePicker())
        co_return co_await imagePicker()(parent, title);
    QPointer<QFileDialog> dialog = new QFileDialog(
        parent, title, QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> chosen;
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
        dialog->deleteLater();
    }
    co_return chosen;
}

enum class Glyph { Business, Image, Pen };

QPixmap glyph(Glyph kind, QColor colour, int size) {
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(colour, s / 12.0);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    switch (kind) {
        case Glyph::Business:
            p.drawRect(QRectF(s * 0.15, s * 0.25, s * 0.45, s * 0.6));
            p.drawRect(QRectF(s * 0.6, s * 0.45, s * 0.25, s * 0.4));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 2; ++c)
                    p.drawPoint(QPointF(s * (0.28 + c * 0.18), s * (0.38 + r * 0.15)));
            break;
        case Glyph::Image: {
            p.drawRoundedRect(QRectF(s * 0.15, s * 0.2, s * 0.7, s * 0.6), s * 0.06, s * 0.06);
            QPainterPath hills;
            hills.moveTo(s * 0.2, s * 0.72);
            hills.lineTo(s * 0.42, s * 0.48);
            hills.lineTo(s * 0.58, s * 0.62);
            hills.lineTo(s * 0.66, s * 0.54);
            hills.lineTo(s * 0.8, s * 0.72);
            p.drawPath(hills);
            p.drawEllipse(QPointF(s * 0.66, s * 0.36), s * 0.05, s * 0.05);
            break;
        }
        case Glyph::Pen:
            p.drawLine(QPointF(s * 0.25, s * 0.75), QPointF(s * 0.72, s * 0.28));
            p.drawLine(QPointF(s * 0.64, s * 0.2), QPointF(s * 0.8, s * 0.36));
            p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.25, s * 0.75));
            p.drawLine(QPointF(s * 0.15, s * 0.88), QPointF(s * 0.85, s * 0.88));
            break;
    }
    return pm;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(label, AppTheme::TextStyle::LabelLarge);
    return label;
}

QLabel* helpLabel(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setFontSize(label, 12);
    label->hide();
    return label;
}

QLineEdit* lineField(QWidget* parent, const QString& objectName, int maxLength = 0) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// A label and its control in one column.
QVBoxLayout* labelled(const QString& label, QWidget* control, QWidget* parent,
                      QLabel* help = nullptr) {
    auto* box = new QVBoxLayout;
    box->setSpacing(6);
    box->addWidget(fieldLabel(label, parent));
    box->addWidget(control);
    if (help)
        box->addWidget(help);
    return box;
}

QString textOf(const QJsonObject& map, const char* key) {
    const QJsonValue v = map.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isUndefined() || v.isNull())
        return {};
    return v.toVariant().toString();
}

}  // namespace

// The searchable category choice: a drop-down field whose menu holds a
// search box over the list.
class CategoryField : public QComboBox {
public:
    explicit CategoryField(QWidget* parent) : QComboBox(parent) {
        addItems(BusinessSetupScreen::categories());
        setCurrentIndex(-1);
        setMaxVisibleItems(12);
    }
    std::function<void(const QString&)> onPicked;

    void showPopup() override {
        auto* popup = new QFrame(this, Qt::Popup);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->setObjectName(QStringLiteral("categoryMenu"));
        popup->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(popup);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(6);
        auto* search = new QLineEdit(popup);
        search->setObjectName(QStringLiteral("categorySearch"));
        search->setPlaceholderText(QStringLiteral("Search category..."));
        auto* list = new QListWidget(popup);
        list->setObjectName(QStringLiteral("categoryList"));
        list->addItems(BusinessSetupScreen::categories());
        column->addWidget(search);
        column->addWidget(list, 1);
        const auto pick = [this, popup](QListWidgetItem* item) {
            if (!item)
                return;
            const QString chosen = item->text();
            popup->close();
            if (onPicked)
                onPicked(chosen);
        };
        QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString& text) {
            const QString needle = text.trimmed();
            QListWidgetItem* first = nullptr;
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                const bool shown = item->text().contains(needle, Qt::CaseInsensitive);
                item->setHidden(!shown);
                if (shown && !first)
                    first = item;
            }
            list->setCurrentItem(first);
        });
        QObject::connect(search, &QLineEdit::returnPressed, list,
                         [list, pick] { pick(list->currentItem()); });
        QObject::connect(list, &QListWidget::itemClicked, list, pick);
        QObject::connect(list, &QListWidget::itemActivated, list, pick);
        popup->resize(std::max(width(), 260), 350);
        popup->move(mapToGlobal(QPoint(0, height() + 2)));
        popup->show();
        search->setFocus();
    }
};

// The logo or signature card: preview, heading, line and its buttons.
class ImageCard : public QFrame {
public:
    ImageCard(const QString& heading, const QString& line, QSize preview, Glyph placeholder,
              const QString& objectPrefix, QWidget* parent)
        : QFrame(parent), m_placeholder(placeholder) {
        AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        m_preview = new QLabel(this);
        m_preview->setObjectName(objectPrefix + QStringLiteral("Preview"));
        m_preview->setFixedSize(preview);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setStyleSheet(
            QStringLiteral("QLabel { border: 1px dashed %1; border-radius: 10px;"
                           " background: rgba(26, 110, 255, 18); }")
                .arg(QColor::fromRgba(AppTheme::kMutedText).name()));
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
        auto* ringRow = new QHBoxLayout(upload);
        ringRow->setContentsMargins(8, 0, 8, 0);
        ring = new SpinnerRing(18, 2.2, kAccent, upload);
        ringRow->addWidget(ring);
        ringRow->addStretch();
        remove = new QPushButton(QStringLiteral("Remove"), this);
        remove->setObjectName(objectPrefix + QStringLiteral("Remove"));
        AppTheme::setButtonVariant(remove, AppTheme::ButtonVariant::Text);
        remove->setStyleSheet(QStringLiteral("color: %1; padding: 6px 10px;")
                                  .arg(QColor::fromRgba(AppTheme::kError).name()));
        buttons->addWidget(upload);
        buttons->addWidget(remove);
        buttons->addStretch();
        column->addLayout(buttons);
        row->addLayout(column, 1);
        display(QPixmap(), false);
    }

    void display(const QPixmap& image, bool busy) {
        const bool has = !image.isNull();
        if (has) {
            m_preview->setPixmap(image.scaled(m_preview->size() - QSize(8, 8), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation));
        } else {
            m_preview->setPixmap(glyph(m_placeholder, QColor::fromRgba(AppTheme::kMutedText), 30));
        }
        upload->setText(busy  ? QString()
                        : has ? QStringLiteral("Change")
                              : QStringLiteral("Upload"));
        upload->setEnabled(!busy);
        ring->setSpinning(busy);
        remove->setVisible(has);
    }

    QPushButton* upload = nullptr;
    QPushButton* remove = nullptr;
    SpinnerRing* ring = nullptr;
    QPixmap image;

private:
    Glyph m_placeholder;
    QLabel* m_preview = nullptr;
};

const QStringList& BusinessSetupScreen::businessTypes() {
    static const QStringList types = {QStringLiteral("Retail"),        QStringLiteral("Wholesale"),
                                      QStringLiteral("Manufacturing"), QStringLiteral("Service"),
                                      QStringLiteral("Restaurant"),    QStringLiteral("Other")};
    return types;
}

const QStringList& BusinessSetupScreen::categories() {
    static const QStringList list = [] {
        const char* const names[] = {"Agriculture & Farming",
                                     "Automobile & Vehicles",
                                     "Baby & Kids Products",
                                     "Bakery & Confectionery",
                                     "Books & Stationery",
                                     "Building Materials & Hardware",
                                     "Catering & Food Services",
                                     "Chemicals & Fertilizers",
                                     "Clothing & Apparel",
                                     "Computer & IT Services",
                                     "Consulting & Advisory",
                                     "Construction & Real Estate",
                                     "Courier & Logistics",
                                     "Dairy Products",
                                     "Defence & Security",
                                     "Education & Training",
                                     "Electrical & Electronics",
                                     "Entertainment & Events",
                                     "Export & Import",
                                     "Financial Services",
                                     "Fitness & Wellness",
                                     "Food & Beverages",
                                     "Footwear & Accessories",
                                     "Furniture & Home Decor",
                                     "General Trading",
                                     "Gems & Jewellery",
                                     "Gift & Novelty",
                                     "Government & Public Sector",
                                     "Grocery & FMCG",
                                     "Healthcare & Pharma",
                                     "Home Appliances",
                                     "Hotel & Hospitality",
                                     "Industrial Equipment & Machinery",
                                     "Insurance",
                                     "Interior Designing",
                                     "IT Products & Software",
                                     "Legal Services",
                                     "Media & Advertising",
                                     "Medical Equipment",
                                     "Mobile & Telecom",
                                     "NGO & Non-Profit",
                                     "Optical & Eyewear",
                                     "Paint & Coatings",
                                     "Packaging & Printing",
                                     "Pesticides & Agro Chemicals",
                                     "Petroleum & Fuel",
                                     "Photography & Videography",
                                     "Plastics & Rubber",
                                     "Real Estate Agency",
                                     "Repair & Maintenance",
                                     "Restaurant & Café",
                                     "Retail Store",
                                     "Salon & Beauty",
                                     "Seafood & Meat",
                                     "Security Services",
                                     "Solar & Renewable Energy",
                                     "Sports & Fitness",
                                     "Supermarket & Hypermarket",
                                     "Textile & Fabrics",
                                     "Tour & Travel",
                                     "Transport & Fleet",
                                     "Toys & Games",
                                     "Veterinary & Pet Care",
                                     "Wholesale Distribution",
                                     "Wood & Timber",
                                     "Other"};
        QStringList out;
        for (const char* n : names) out << QString::fromUtf8(n);
        return out;
    }();
    return list;
}

void BusinessSetupScreen::setImagePickerForTesting(ImagePicker picker) {
    imagePicker() = std::move(picker);
}

BusinessSetupScreen::BusinessSetupScreen(bool isNewBusiness, QWidget* parent)
    : QWidget(parent), m_isNewBusiness(isNewBusiness) {
    setObjectName(QStringLiteral("BusinessSetupScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QFrame(this);
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::AppBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 16, 6);
    auto* back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("Back"));
    AppTheme::setButtonVariant(back, AppTheme::ButtonVariant::Text);
    back->hide();
    auto* title = new QLabel(
        m_isNewBusiness ? QStringLiteral("Add New Business") : QStringLiteral("Business Profile"),
        bar);
    title->setObjectName(QStringLiteral("title"));
    AppTheme::setTextStyle(title, AppTheme::TextStyle::AppBarTitle);
    barRow->addWidget(back);
    barRow->addWidget(title, 1);
    outer->addWidget(bar);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->remove(this);
    });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(20, 20, 20, 28);
    auto* host = new QWidget(content);
    host->setMaximumWidth(600);
    centre->addStretch(1);
    centre->addWidget(host, 100);
    centre->addStretch(1);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Banner.
    auto* banner = new QFrame(host);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setStyleSheet(
        QStringLiteral("QFrame#banner { background: rgba(26, 110, 255, 28);"
                       " border: 1px solid rgba(26, 110, 255, 70);"
                       " border-radius: 14px; }"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 14, 16, 14);
    bannerRow->setSpacing(14);
    auto* badge = new QLabel(banner);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(glyph(Glyph::Business, Qt::white, 26));
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px; border: none;").arg(kAccent.name()));
    auto* bannerText = new QVBoxLayout;
    bannerText->setSpacing(2);
    auto* bannerTitle = new QLabel(QStringLiteral("Set Up Your Business"), banner);
    AppTheme::setTextStyle(bannerTitle, AppTheme::TextStyle::TitleMedium);
    bannerTitle->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    auto* bannerLine =
        new QLabel(QStringLiteral("This information will appear on your invoices"), banner);
    AppTheme::setTextStyle(bannerLine, AppTheme::TextStyle::BodySmall);
    bannerLine->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    bannerLine->setWordWrap(true);
    bannerText->addWidget(bannerTitle);
    bannerText->addWidget(bannerLine);
    bannerRow->addWidget(badge);
    bannerRow->addLayout(bannerText, 1);
    column->addWidget(banner);

    m_logoCard = new ImageCard(
        QStringLiteral("Business Logo"),
        QStringLiteral("This logo is used for your business profile and invoice branding."),
        QSize(80, 80), Glyph::Image, QStringLiteral("logo"), host);
    column->addWidget(m_logoCard);

    m_name = lineField(host, QStringLiteral("nameField"));
    m_nameErrorLabel = helpLabel(host, QStringLiteral("nameError"));
    column->addLayout(labelled(QStringLiteral("Business Name *"), m_name, host, m_nameErrorLabel));

    m_typeBox = new QComboBox(host);
    m_typeBox->setObjectName(QStringLiteral("typeField"));
    m_typeBox->addItems(businessTypes());
    column->addLayout(labelled(QStringLiteral("Business Type"), m_typeBox, host));

    m_signatureCard = new ImageCard(QStringLiteral("Signature"),
                                    QStringLiteral("Appears at the bottom of your invoices."),
                                    QSize(180, 72), Glyph::Pen, QStringLiteral("signature"), host);
    column->addWidget(m_signatureCard);

    m_categoryField = new CategoryField(host);
    m_categoryField->setObjectName(QStringLiteral("categoryField"));
    m_categoryField->setPlaceholderText(QStringLiteral("Select category"));
    m_categoryField->onPicked = [this](const QString& c) {
        setCategory(c);
    };
    column->addLayout(
        labelled(QStringLiteral("Business Category (optional)"), m_categoryField, host));

    m_gstin = lineField(host, QStringLiteral("gstinField"), 15);
    m_gstin->setPlaceholderText(GstUtils::kSampleGstin);
    m_gstin->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    m_gstinHelp = helpLabel(host, QStringLiteral("gstinHelp"));
    column->addLayout(labelled(QStringLiteral("GSTIN (optional)"), m_gstin, host, m_gstinHelp));

    auto* contactRow = new QHBoxLayout;
    contactRow->setSpacing(12);
    m_phone = lineField(host, QStringLiteral("phoneField"), 10);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = lineField(host, QStringLiteral("emailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    contactRow->addLayout(labelled(QStringLiteral("Phone Number"), m_phone, host), 1);
    contactRow->addLayout(labelled(QStringLiteral("Business Email"), m_email, host), 1);
    column->addLayout(contactRow);

    m_address = new QPlainTextEdit(host);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setTabChangesFocus(true);
    m_address->setFixedHeight(m_address->fontMetrics().lineSpacing() * 2 + 34);
    column->addLayout(labelled(QStringLiteral("Address"), m_address, host));

    auto* placeRow = new QHBoxLayout;
    placeRow->setSpacing(12);
    m_city = lineField(host, QStringLiteral("cityField"));
    m_pincode = lineField(host, QStringLiteral("pincodeField"), 6);
    m_pincode->setInputMethodHints(Qt::ImhDigitsOnly);
    placeRow->addLayout(labelled(QStringLiteral("City"), m_city, host), 1);
    placeRow->addLayout(labelled(QStringLiteral("Pincode"), m_pincode, host), 1);
    column->addLayout(placeRow);

    m_stateBox = new QComboBox(host);
    m_stateBox->setObjectName(QStringLiteral("stateField"));
    for (const GstState& s : PlaceOfSupply::states()) m_stateBox->addItem(s.name);
    m_stateBox->setPlaceholderText(QStringLiteral("Select state"));
    m_stateBox->setCurrentIndex(-1);
    m_stateBox->setMaxVisibleItems(14);
    column->addLayout(labelled(QStringLiteral("State"), m_stateBox, host));

    column->addSpacing(6);
    m_save = new QPushButton(QStringLiteral("Save && Continue"), host);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinimumHeight(48);
    auto* saveRow = new QHBoxLayout(m_save);
    saveRow->setContentsMargins(14, 0, 14, 0);
    m_saveRing = new SpinnerRing(18, 2.2, Qt::white, m_save);
    saveRow->addStretch();
    saveRow->addWidget(m_saveRing);
    saveRow->addStretch();
    column->addWidget(m_save);
    column->addStretch();

    connect(m_name, &QLineEdit::textEdited, this, [this] {
        if (!m_nameError.isEmpty() && !m_name->text().trimmed().isEmpty()) {
            m_nameError.clear();
            refresh();
        }
    });
    connect(m_gstin, &QLineEdit::textChanged, this, [this] { gstinEdited(); });
    connect(m_typeBox, &QComboBox::activated, this,
            [this](int index) { m_type = m_typeBox->itemText(index); });
    connect(m_stateBox, &QComboBox::activated, this,
            [this](int index) { m_state = m_stateBox->itemText(index); });
    connect(m_logoCard->upload, &QPushButton::clicked, this, [this] { pickLogo(); });
    connect(m_signatureCard->upload, &QPushButton::clicked, this, [this] { pickSignature(); });
    connect(m_logoCard->remove, &QPushButton::clicked, this, [this] { removeLogo(); });
    connect(m_signatureCard->remove, &QPushButton::clicked, this, [this] { removeSignature(); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            save();
    });

    refresh();
    // After the first frame, as the page is on its navigator by then.
    QTimer::singleShot(0, this, [this, back] {
        if (Navigator* nav = Navigator::of(this))
            back->setVisible(nav->depth() > 1 && nav->currentPage() == this);
        if (!m_isNewBusiness)
            fillFromCurrentBusiness();
    });
}

void BusinessSetupScreen::fillFromCurrentBusiness() {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    if (!auth || !auth->business())
        return;
    const QJsonObject b = *auth->business();
    m_editedBusinessId = BusinessImages::businessId(b);
    m_name->setText(textOf(b, "name"));
    {
        // Filling in is not typing: the stored state is not replaced by the GSTIN's.
        const QSignalBlocker quiet(m_gstin);
        m_gstin->setText(textOf(b, "gstin"));
    }
    m_phone->setText(textOf(b, "phone"));
    m_email->setText(textOf(b, "email"));
    m_address->setPlainText(textOf(b, "address"));
    m_city->setText(textOf(b, "city"));
    m_pincode->setText(textOf(b, "pincode"));

    const QString type = textOf(b, "type");
    m_type = type.isEmpty() ? QStringLiteral("Retail") : type;
    if (m_typeBox->findText(m_type) < 0)
        m_typeBox->addItem(m_type);  // kept as it is until the user picks another type
    m_typeBox->setCurrentIndex(m_typeBox->findText(m_type));

    const QJsonValue category = b.value(QStringLiteral("category"));
    if (category.isString() && !category.toString().isEmpty())
        setCategory(category.toString());

    // Only a name of the table counts; a code or a misspelling chooses nothing.
    const QString state = textOf(b, "state");
    const int stateIndex = state.isEmpty() ? -1 : m_stateBox->findText(state);
    if (stateIndex >= 0)
        m_state = m_stateBox->itemText(stateIndex);
    else
        m_state.reset();
    m_stateBox->setCurrentIndex(stateIndex);

    for (Kind kind : {Kind::Logo, Kind::Signature}) {
        if (const auto path = BusinessImages::currentPath(kind, b)) {
            Preferences::instance().setString(BusinessImages::preferenceKey(kind), *path);
            loadImage(kind, *path);
        }
    }
    refresh();
}

void BusinessSetupScreen::setCategory(const QString& category) {
    m_category = category;
    int index = m_categoryField->findText(category);
    if (index < 0) {
        m_categoryField->addItem(category);
        index = m_categoryField->count() - 1;
    }
    m_categoryField->setCurrentIndex(index);
}

void BusinessSetupScreen::gstinEdited() {
    const QString text = GstUtils::normalizeGstin(m_gstin->text());
    m_gstinError = text.isEmpty() ? QString() : GstUtils::gstinError(text).value_or(QString());
    m_gstinNote.clear();
    if (text.size() == 15 && m_gstinError.isEmpty()) {
        if (const auto name = PlaceOfSupply::stateName(text.left(2))) {
            m_gstinNote = QStringLiteral("State: ") + *name + QStringLiteral(" (from GSTIN)");
            m_state = *name;
            m_stateBox->setCurrentIndex(m_stateBox->findText(*name));
        }
    }
    refresh();
}

bool BusinessSetupScreen::validate() {
    m_nameError = m_name->text().trimmed().isEmpty() ? QStringLiteral("Business name is required")
                                                     : QString();
    const QString gstin = m_gstin->text().trimmed();
    m_gstinError = gstin.isEmpty() ? QString() : GstUtils::gstinError(gstin).value_or(QString());
    refresh();
    if (!m_nameError.isEmpty())
        m_name->setFocus();
    else if (!m_gstinError.isEmpty())
        m_gstin->setFocus();
    return m_nameError.isEmpty() && m_gstinError.isEmpty();
}

QJsonObject BusinessSetupScreen::formBody() const {
    QJsonObject body{
        {QStringLiteral("name"), m_name->text().trimmed()},
        {QStringLiteral("gstin"), GstUtils::normalizeGstin(m_gstin->text())},
        {QStringLiteral("phone"), m_phone->text().trimmed()},
        {QStringLiteral("email"), m_email->text().trimmed()},
        {QStringLiteral("address"), m_address->toPlainText().trimmed()},
        {QStringLiteral("city"), m_city->text().trimmed()},
        {QStringLiteral("state"), m_state ? QJsonValue(*m_state) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("pincode"), m_pincode->text().trimmed()},
        {QStringLiteral("type"), m_type},
    };
    if (m_category)
        body.insert(QStringLiteral("category"), *m_category);
    if (m_isNewBusiness)
        body.insert(QStringLiteral("create_new"), true);
    return body;
}

void BusinessSetupScreen::refresh() {
    m_nameErrorLabel->setText(m_nameError);
    m_nameErrorLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kError).name()));
    m_nameErrorLabel->setVisible(!m_nameError.isEmpty());
    AppTheme::setInputError(m_name, !m_nameError.isEmpty());

    const bool gstinBad = !m_gstinError.isEmpty();
    m_gstinHelp->setText(gstinBad ? m_gstinError : m_gstinNote);
    m_gstinHelp->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(gstinBad ? QColor::fromRgba(AppTheme::kError).name() : kGreen.name()));
    m_gstinHelp->setVisible(gstinBad || !m_gstinNote.isEmpty());
    AppTheme::setInputError(m_gstin, gstinBad);

    if (!m_state)
        m_stateBox->setCurrentIndex(-1);

    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QString() : QStringLiteral("Save && Continue"));
    m_saveRing->setSpinning(m_saving);

    m_logoCard->display(m_logoFile ? m_logoCard->image : QPixmap(), m_pickingLogo);
    m_signatureCard->display(m_signatureFile ? m_signatureCard->image : QPixmap(),
                             m_pickingSignature);
}

QCoro::Task<> BusinessSetupScreen::loadImage(Kind kind, QString path) {
    QPointer<BusinessSetupScreen> self(this);
    try {
        const auto read = [path] {
            return QImage(path);
        };
        const QImage image = co_await inBackground(read);
        if (!self)
            co_return;
        ImageCard* card = kind == Kind::Logo ? m_logoCard : m_signatureCard;
        if (image.isNull()) {
            // A copy that cannot be read is shown as none.
            if (fileOf(kind) == path)
                fileOf(kind).reset();
        } else {
            card->image = QPixmap::fromImage(image);
            fileOf(kind) = path;
        }
        refresh();
    } catch (...) {
    }
}

QCoro::Task<> BusinessSetupScreen::pickLogo() {
    return pickImage(Kind::Logo);
}

QCoro::Task<> BusinessSetupScreen::pickSignature() {
    return pickImage(Kind::Signature);
}

QCoro::Task<> BusinessSetupScreen::pickImage(Kind kind) {
    QPointer<BusinessSetupScreen> self(this);
    bool& picking = kind == Kind::Logo ? m_pickingLogo : m_pickingSignature;
    if (picking)
        co_return;
    picking = true;
    refresh();
    try {
        // Arguments of an awaited call are named locals: g++ 12 destroys
        // temporaries inside a co_await expression twice.
        const QString title = kind == Kind::Logo ? QStringLiteral("Choose a logo")
                                                 : QStringLiteral("Choose a signature");
        const std::optional<QString> chosen = co_await askForImage(this, title);
        if (self && chosen && !chosen->isEmpty()) {
            // Editing a business: its own copy at once; creating one: the
            // staging file until the save gives the business its id.
            const std::optional<qint64> owner = m_isNewBusiness ? std::nullopt : m_editedBusinessId;
            const QString dest =
                owner ? BusinessImages::filePath(kind, *owner) : BusinessImages::stagingPath(kind);
            const QSize bounds = kind == Kind::Logo ? QSize(400, 400) : QSize(600, 300);
            const QString source = *chosen;
            const auto scale = [source, dest, bounds] {
                copyScaled(source, dest, bounds);
                return QImage(dest);
            };
            const QImage copy = co_await inBackground(scale);
            if (self) {
                if (owner)
                    Preferences::instance().setString(BusinessImages::preferenceKey(kind), dest);
                (kind == Kind::Logo ? m_logoCard : m_signatureCard)->image =
                    QPixmap::fromImage(copy);
                fileOf(kind) = dest;
            }
        }
    } catch (...) {
        // A pick that fails leaves everything as it was; the button works again.
        qWarning("Image not taken: %s", qPrintable(friendlyError(std::current_exception())));
    }
    if (self) {
        (kind == Kind::Logo ? m_pickingLogo : m_pickingSignature) = false;
        refresh();
    }
}

void BusinessSetupScreen::removeLogo() {
    removeImage(Kind::Logo);
}

void BusinessSetupScreen::removeSignature() {
    removeImage(Kind::Signature);
}

void BusinessSetupScreen::removeImage(Kind kind) {
    std::optional<QString>& file = fileOf(kind);
    if (file) {
        const bool staged = *file == BusinessImages::stagingPath(kind);
        if (!staged)
            Preferences::instance().remove(BusinessImages::preferenceKey(kind));
        QFile::remove(*file);
    }
    file.reset();
    (kind == Kind::Logo ? m_logoCard : m_signatureCard)->image = QPixmap();
    refresh();
}

// After a successful save: staged picks become the saved business's copies,
// and the preferences point at that business's copies (or at none), never at
// another business's.
void BusinessSetupScreen::commitImages(const QJsonObject& savedBusiness) {
    const auto id = BusinessImages::businessId(savedBusiness);
    if (!id)
        return;
    for (Kind kind : {Kind::Logo, Kind::Signature}) {
        std::optional<QString>& file = fileOf(kind);
        const QString key = BusinessImages::preferenceKey(kind);
        if (file && *file == BusinessImages::stagingPath(kind)) {
            const QString dest = BusinessImages::filePath(kind, *id);
            QFile::remove(dest);
            if (QFile::rename(*file, dest) || QFile::copy(*file, dest)) {
                QFile::remove(*file);
                file = dest;
            } else {
                continue;  // the copy stays staged; the preference is left alone
            }
        }
        if (file)
            Preferences::instance().setString(key, *file);
        else
            Preferences::instance().remove(key);
    }
    m_editedBusinessId = id;
}

QCoro::Task<> BusinessSetupScreen::save() {
    QPointer<BusinessSetupScreen> self(this);
    if (m_saving || !validate())
        co_return;
    m_saving = true;
    refresh();
    try {
        QJsonObject body = formBody();
        const std::optional<QString> logo = m_logoFile;
        const std::optional<QString> signature = m_signatureFile;
        const auto encodeBoth = [logo, signature] {
            const auto encode = [](const std::optional<QString>& path) {
                if (!path)
                    return QString();
                QFile file(*path);
                if (!file.open(QIODevice::ReadOnly))
                    throw AppError(QStringLiteral("The image %1 could not be read.")
                                       .arg(QFileInfo(*path).fileName()));
                return QString::fromLatin1(file.readAll().toBase64());
            };
            return std::make_pair(encode(logo), encode(signature));
        };
        const auto images = co_await inBackground(encodeBoth);
        if (!images.first.isEmpty())
            body.insert(QStringLiteral("logo_base64"), images.first);
        if (!images.second.isEmpty())
            body.insert(QStringLiteral("signature_base64"), images.second);

        const QJsonObject reply = co_await ApiService::instance().post(kSetupPath, body);
        if (!self)
            co_return;
        if (reply.value(QStringLiteral("success")) == QJsonValue(true)) {
            QJsonObject business = reply.value(QStringLiteral("business")).isObject()
                                       ? reply.value(QStringLiteral("business")).toObject()
                                       : body;
            // The stored business never carries image bytes or request flags.
            for (const char* key : {"logo_base64", "signature_base64", "create_new"})
                business.remove(QLatin1String(key));
            std::optional<QString> token;
            const QJsonValue tokenValue = reply.value(QStringLiteral("token"));
            if (tokenValue.isString() && !tokenValue.toString().isEmpty())
                token = tokenValue.toString();
            std::optional<QString> role;
            const QJsonValue roleValue = reply.value(QStringLiteral("role"));
            if (!roleValue.isUndefined() && !roleValue.isNull())
                role =
                    roleValue.isString() ? roleValue.toString() : roleValue.toVariant().toString();
            commitImages(business);
            AppStores* all = AppStores::current();
            AuthService* auth = all ? all->find<AuthService>() : nullptr;
            if (!auth)
                throw AppError(QStringLiteral("No session to save the business to."));
            co_await auth->saveBusiness(business, token, role);
            if (!self)
                co_return;
            emit saved(business);
            navigateAfterSetup();
        } else {
            const QJsonValue message = reply.value(QStringLiteral("message"));
            MessageBar::show(this,
                             message.isString() && !message.toString().trimmed().isEmpty()
                                 ? message.toString()
                                 : QStringLiteral("Failed to save"),
                             QColor::fromRgba(MessageBar::kRed));
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(),
                              QStringLiteral("Could not save business profile: "));
    }
    if (self) {
        m_saving = false;
        refresh();
    }
}

void BusinessSetupScreen::navigateAfterSetup() {
    Navigator* nav = Navigator::of(this);
    if (nav && nav->currentPage() == this)
        nav->pushReplacement(QStringLiteral("/dashboard"));
}
