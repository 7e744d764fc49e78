/*
 * Shows and saves the form of a business, either a new one or the current one. Text is read from
 * the fields at save time, while type, state, category and image paths live in members; refresh()
 * puts errors, images and busy flags on screen. A save runs from validate() over formBody() and
 * the encoded images to the server, then to the session, the saved() signal and the dashboard.
 * Picking, loading and saving are coroutines that can outlive the screen, so each holds a QPointer
 * and looks at it before touching the screen again.
 */
#include "features/setup/business_setup_screen.h"

#include "core/models/business_profile.h"
#include "core/platform/file_dialogs.h"
#include "core/repositories/settings_repository.h"
#include "core/services/auth_service.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/category_field.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/image_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/tinted_tile.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using FormLabels::helpLabel;
using FormLabels::labelled;
using FormLabels::lineField;

const QString kImageFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)");

QColor brand() {
    return AppTheme::tone(AppTheme::Tone::Brand);
}

enum class Glyph { Business, Image, Pen };

// Draws the icon in logical units from 0 to `size`, with each coordinate a fraction of it, so one
// drawing fits any size. The pixmap has twice the pixels each way and says so through its device
// pixel ratio: size 26 gives 52 x 52 pixels, still laid out as 26 x 26, with a pen 26 / 12, about
// 2.2, wide.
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
            // Six windows, as dots of the round-capped pen: columns at 0.28 and 0.46 of the size,
            // rows at 0.38, 0.53 and 0.68, which keeps them inside the larger rectangle.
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

}  // namespace

// These texts are stored as the type itself, not as an index, so changing one leaves businesses
// saved under the old name with a type that is no longer listed. "Retail" is also what
// fillFromCurrentBusiness() falls back to.
const QStringList& BusinessSetupScreen::businessTypes() {
    static const QStringList types = {QStringLiteral("Retail"),        QStringLiteral("Wholesale"),
                                      QStringLiteral("Manufacturing"), QStringLiteral("Service"),
                                      QStringLiteral("Restaurant"),    QStringLiteral("Other")};
    return types;
}

const QStringList& BusinessSetupScreen::categories() {
    // Built once, on the first call, and shared afterwards; the reference stays good for the life
    // of the program.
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
        // Decoded as UTF-8 because of the "é" in "Restaurant & Café", which takes two bytes and
        // would come out as two letters if read as Latin-1.
        for (const char* n : names) out << QString::fromUtf8(n);
        return out;
    }();
    return list;
}

// Builds the fields in the order they are shown, then wires them, then calls refresh() for the
// first state. refresh() touches the error labels, both image cards, the state box and the save
// button with its ring, so it must not run before all of them exist. Anything that needs the
// navigator waits for the timer at the end.
BusinessSetupScreen::BusinessSetupScreen(bool isNewBusiness, QWidget* parent)
    : QWidget(parent), m_isNewBusiness(isNewBusiness) {
    setObjectName(QStringLiteral("BusinessSetupScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QPushButton* back = buildAppBar(this, outer,
                                    m_isNewBusiness ? QStringLiteral("Add New Business")
                                                    : QStringLiteral("Business Profile"),
                                    BackAction::Remove)
                            .back;
    // Hidden until the timer below knows whether there is a page to go back to.
    back->hide();

    const CentredColumn body = buildCentredColumn(this, 600, QMargins(20, 20, 20, 28), 14);
    // Ctrl+S saves as "Save & Continue" does, from any field.
    outer->addWidget(new SaveShortcuts(
                         body.scroll,
                         [this] {
                             if (!m_saving)
                                 save();
                         },
                         {}, this),
                     1);
    QWidget* host = body.host;
    QVBoxLayout* column = body.column;

    // Banner.
    auto* banner = new QFrame(host);
    banner->setObjectName(QStringLiteral("banner"));
    AppTheme::setTint(banner, AppTheme::Tone::Brand, AppTheme::TintShape::Banner);
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 14, 16, 14);
    bannerRow->setSpacing(14);
    auto* badge = new TintedTile(brand(), 1.0, 12, banner);
    badge->setFixedSize(44, 44);
    badge->setPixmap(glyph(Glyph::Business, AppTheme::named(AppTheme::Named::OnBrand), 26));
    auto* bannerText = new QVBoxLayout;
    bannerText->setSpacing(2);
    auto* bannerTitle = new QLabel(QStringLiteral("Set Up Your Business"), banner);
    AppTheme::setTextStyle(bannerTitle, AppTheme::TextStyle::TitleMedium);
    auto* bannerLine =
        new QLabel(QStringLiteral("This information will appear on your invoices"), banner);
    AppTheme::setTextStyle(bannerLine, AppTheme::TextStyle::BodySmall);
    bannerLine->setWordWrap(true);
    bannerText->addWidget(bannerTitle);
    bannerText->addWidget(bannerLine);
    bannerRow->addWidget(badge);
    bannerRow->addLayout(bannerText, 1);
    column->addWidget(banner);

    // The card keeps the picture, the screen keeps the path: refresh() shows the card's image only
    // while m_logoFile is set. The signature card works the same way with m_signatureFile.
    m_logoCard = new ImageCard(
        QStringLiteral("Business Logo"),
        QStringLiteral("This logo is used for your business profile and invoice branding."),
        QSize(80, 80), glyph(Glyph::Image, AppTheme::tone(AppTheme::Tone::Muted), 30),
        QStringLiteral("logo"), host);
    column->addWidget(m_logoCard);

    m_name = lineField(host, QStringLiteral("nameField"));
    m_nameErrorLabel = helpLabel(host, QStringLiteral("nameError"));
    column->addLayout(labelled(QStringLiteral("Business Name *"), m_name, host, m_nameErrorLabel));

    m_typeBox = new QComboBox(host);
    m_typeBox->setObjectName(QStringLiteral("typeField"));
    m_typeBox->addItems(businessTypes());
    column->addLayout(labelled(QStringLiteral("Business Type"), m_typeBox, host));

    m_signatureCard = new ImageCard(
        QStringLiteral("Signature"), QStringLiteral("Appears at the bottom of your invoices."),
        QSize(180, 72), glyph(Glyph::Pen, AppTheme::tone(AppTheme::Tone::Muted), 30),
        QStringLiteral("signature"), host);
    column->addWidget(m_signatureCard);

    m_categoryField = new CategoryField(categories(), host);
    m_categoryField->setObjectName(QStringLiteral("categoryField"));
    m_categoryField->setPlaceholderText(QStringLiteral("Select category"));
    // A pick goes through setCategory(), as filling in does, so m_category and the field cannot
    // drift apart.
    m_categoryField->onPicked = [this](const QString& c) {
        setCategory(c);
    };
    column->addLayout(
        labelled(QStringLiteral("Business Category (optional)"), m_categoryField, host));

    // The 15 is the full length of a GSTIN, the same length gstinEdited() waits for before it
    // looks up a state.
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

    const FormLabels::AddressFields place = FormLabels::addressFields(column, host, 34);
    m_address = place.address;
    m_city = place.city;
    m_pincode = place.pincode;
    m_stateBox = place.state;
    for (const GstState& s : PlaceOfSupply::states()) m_stateBox->addItem(s.name);
    // Adding the first item to an empty combo box selects it. Without this the form would show the
    // first state as chosen while m_state is still unset, and the save would send none.
    m_stateBox->setCurrentIndex(-1);

    column->addSpacing(6);
    // A single "&" in a button's text marks a shortcut letter; the doubled one is shown as "&".
    m_save = new QPushButton(QStringLiteral("Save && Continue"), host);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinimumHeight(48);
    // A layout inside the button itself, to centre the ring on its face. refresh() empties the
    // text while saving, so the ring and the words do not overlap.
    auto* saveRow = new QHBoxLayout(m_save);
    saveRow->setContentsMargins(14, 0, 14, 0);
    m_saveRing = new SpinnerRing(18, 2.2, AppTheme::named(AppTheme::Named::OnBrand), m_save);
    saveRow->addStretch();
    saveRow->addWidget(m_saveRing);
    saveRow->addStretch();
    column->addWidget(m_save);
    column->addStretch();

    // Typing only takes the error away, as soon as the name is more than blanks; a new error
    // appears no sooner than the next save. textEdited is not sent for setText(), so filling in
    // does not come through here.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        if (!m_nameError.isEmpty() && !m_name->text().trimmed().isEmpty()) {
            m_nameError.clear();
            refresh();
        }
    });
    // textChanged, unlike textEdited, is also sent when code sets the text, which is why
    // fillFromCurrentBusiness() blocks signals around its setText().
    connect(m_gstin, &QLineEdit::textChanged, this, [this] { gstinEdited(); });
    // `activated` is sent only for a choice by the user. Code that calls setCurrentIndex() on
    // either box therefore has to set m_type or m_state itself.
    connect(m_typeBox, &QComboBox::activated, this,
            [this](int index) { m_type = m_typeBox->itemText(index); });
    connect(m_stateBox, &QComboBox::activated, this,
            [this](int index) { m_state = m_stateBox->itemText(index); });
    // The task returned is dropped. A QCoro task starts at once and runs on without its handle, so
    // the pick has to watch for the end of the screen and catch its own exceptions.
    connect(m_logoCard->upload, &QPushButton::clicked, this, [this] { pickLogo(); });
    connect(m_signatureCard->upload, &QPushButton::clicked, this, [this] { pickSignature(); });
    connect(m_logoCard->remove, &QPushButton::clicked, this, [this] { removeLogo(); });
    connect(m_signatureCard->remove, &QPushButton::clicked, this, [this] { removeSignature(); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            save();
    });
    // Enter walks the fields top to bottom (a new line in the address) and
    // saves from the last.
    FormKeys::chain({m_name, m_typeBox, m_categoryField, m_gstin, m_phone, m_email, m_address,
                     m_city, m_pincode, m_stateBox},
                    [this] {
                        if (!m_saving)
                            save();
                    });

    // Hides the empty error and help lines, stops the ring and gives the image cards their first
    // display.
    refresh();
    // After the first frame, as the page is on its navigator by then.
    QTimer::singleShot(0, this, [this, back] {
        // Back is offered only when this page is on top of another one: at depth 1 there is
        // nothing beneath and it stays hidden. With `this` as the timer's context the lambda does
        // not run once the screen is gone, so `back` is still valid here.
        if (Navigator* nav = Navigator::of(this))
            back->setVisible(nav->depth() > 1 && nav->currentPage() == this);
        if (!m_isNewBusiness)
            fillFromCurrentBusiness();
    });
}

// Copies the session's current business into the form. Without stores, a session service or a
// profile it returns early and the form stays blank, and m_editedBusinessId stays as it was.
// Fields whose value lives in a member need both the member and the widget set, since setting the
// widget from code does not report back.
void BusinessSetupScreen::fillFromCurrentBusiness() {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    const std::optional<BusinessProfile> current = auth ? auth->businessProfile() : std::nullopt;
    if (!current)
        return;
    const BusinessProfile& b = *current;
    // Kept for pickImage(), which files a new picture under this id at once when a business is
    // being edited.
    m_editedBusinessId = b.id;
    m_name->setText(b.name);
    {
        // Filling in is not typing: the stored state is not replaced by the GSTIN's.
        const QSignalBlocker quiet(m_gstin);
        m_gstin->setText(b.gstin);
    }
    m_phone->setText(b.phone);
    m_email->setText(b.email);
    m_address->setPlainText(b.address);
    m_city->setText(b.city);
    m_pincode->setText(b.pincode);

    const QString type = b.type;
    // An empty type counts as "Retail", and that is what the next save sends even if the user
    // never touches the box.
    m_type = type.isEmpty() ? QStringLiteral("Retail") : type;
    if (m_typeBox->findText(m_type) < 0)
        m_typeBox->addItem(m_type);  // kept as it is until the user picks another type
    m_typeBox->setCurrentIndex(m_typeBox->findText(m_type));

    if (b.category)
        setCategory(*b.category);

    // Only a name of the table counts; a code or a misspelling chooses nothing.
    const QString state = b.state;
    // findText() matches the whole text and its case, so a stored "kerala" does not select
    // "Kerala". An empty state skips the search and gives -1, which shows no choice.
    const int stateIndex = state.isEmpty() ? -1 : m_stateBox->findText(state);
    if (stateIndex >= 0)
        m_state = m_stateBox->itemText(stateIndex);
    else
        m_state.reset();
    m_stateBox->setCurrentIndex(stateIndex);

    for (Kind kind : {Kind::Logo, Kind::Signature}) {
        // Without a current copy for this business the card is left alone. Otherwise the path is
        // marked as in use right away, while the picture itself arrives later.
        if (const auto path = BusinessImages::currentPath(kind, b.id)) {
            BusinessImages::setInUse(kind, *path);
            // Not awaited: logo and signature load side by side, and each calls refresh() when its
            // picture is there. The refresh() below may thus still show empty cards.
            loadImage(kind, *path);
        }
    }
    refresh();
}

// Chooses a category, adding it to the field first if it is not listed. A business saved with
// "Tailoring", say, gets that name appended as the last item, at count() - 1, and selected, so its
// category survives the next save instead of being lost.
void BusinessSetupScreen::setCategory(const QString& category) {
    m_category = category;
    int index = m_categoryField->findText(category);
    if (index < 0) {
        m_categoryField->addItem(category);
        index = m_categoryField->count() - 1;
    }
    m_categoryField->setCurrentIndex(index);
}

// Checks the number on every change and, once it is complete and valid, takes the state from it.
// The optional error becomes an empty string when there is none, which is how the rest of the
// class reads "no error". The note is cleared first, so it never outlives the number it was made
// from. An empty field is valid, as the GSTIN is optional.
void BusinessSetupScreen::gstinEdited() {
    const QString text = GstUtils::normalizeGstin(m_gstin->text());
    m_gstinError = text.isEmpty() ? QString() : GstUtils::gstinError(text).value_or(QString());
    m_gstinNote.clear();
    // The first two characters of a GSTIN are its state code: for a number starting with "27" the
    // name is looked up under "27". An unknown code leaves note and state alone.
    if (text.size() == 15 && m_gstinError.isEmpty()) {
        if (const auto name = PlaceOfSupply::stateName(text.left(2))) {
            m_gstinNote = QStringLiteral("State: ") + *name + QStringLiteral(" (from GSTIN)");
            // Replaces a state the user picked earlier. Emptying the GSTIN afterwards does not
            // undo this: the state stays until another is chosen or derived.
            m_state = *name;
            m_stateBox->setCurrentIndex(m_stateBox->findText(*name));
        }
    }
    refresh();
}

// Works out both errors before showing either, so the user sees everything that is wrong at once.
// The focus goes to the first bad field from the top: the name if it is missing, otherwise the
// GSTIN. True means that save() may go on.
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

// Takes a snapshot of the form with blanks trimmed from the ends. Type, state and category come
// from the members rather than the boxes, so an unset state or category stays unset instead of
// turning into an empty text.
BusinessSetupFields BusinessSetupScreen::formBody() const {
    BusinessSetupFields body;
    body.name = m_name->text().trimmed();
    body.gstin = GstUtils::normalizeGstin(m_gstin->text());
    body.phone = m_phone->text().trimmed();
    body.email = m_email->text().trimmed();
    body.address = m_address->toPlainText().trimmed();
    body.city = m_city->text().trimmed();
    body.state = m_state;
    body.pincode = m_pincode->text().trimmed();
    body.type = m_type;
    body.category = m_category;
    // Tells the server whether to add a business or change the current one; the form's fields are
    // otherwise the same for both.
    body.createNew = m_isNewBusiness;
    return body;
}

// Brings the widgets in line with the members. It changes no member and can be called at any time
// after construction, as often as needed; code that changes an error, an image path or a busy flag
// has to call it for the change to show.
void BusinessSetupScreen::refresh() {
    m_nameErrorLabel->setText(m_nameError);
    AppTheme::setTextTone(m_nameErrorLabel, AppTheme::Tone::Danger);
    m_nameErrorLabel->setVisible(!m_nameError.isEmpty());
    AppTheme::setInputError(m_name, !m_nameError.isEmpty());

    const bool gstinBad = !m_gstinError.isEmpty();
    // One label serves both texts, and the error wins over the "State: ..." note, in red instead
    // of green. With neither, the line is hidden.
    m_gstinHelp->setText(gstinBad ? m_gstinError : m_gstinNote);
    AppTheme::setTextTone(m_gstinHelp, gstinBad ? AppTheme::Tone::Danger : AppTheme::Tone::Success);
    m_gstinHelp->setVisible(gstinBad || !m_gstinNote.isEmpty());
    AppTheme::setInputError(m_gstin, gstinBad);

    // Covers only the unset case. Whoever sets m_state has to select the matching item as well.
    if (!m_state)
        m_stateBox->setCurrentIndex(-1);

    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QString() : QStringLiteral("Save && Continue"));
    m_saveRing->setSpinning(m_saving);

    // The path decides, not the picture: once the path is reset the card goes empty even if it
    // still holds an old image. The flag tells the card that a pick is running.
    m_logoCard->display(m_logoFile ? m_logoCard->image : QPixmap(), m_pickingLogo);
    m_signatureCard->display(m_signatureFile ? m_signatureCard->image : QPixmap(),
                             m_pickingSignature);
}

// Reads a stored picture and puts it on its card. `path` is taken by value because the coroutine
// goes on after its caller has returned; a reference to the caller's local would be dangling by
// the time the read ends.
QCoro::Task<> BusinessSetupScreen::loadImage(Kind kind, QString path) {
    QPointer<BusinessSetupScreen> self(this);
    try {
        const QImage image = co_await BusinessImages::read(path);
        if (!self)
            co_return;
        ImageCard* card = kind == Kind::Logo ? m_logoCard : m_signatureCard;
        if (image.isNull()) {
            // A copy that cannot be read is shown as none.
            if (fileOf(kind) == path)
                fileOf(kind).reset();
        } else {
            card->image = QPixmap::fromImage(image);
            // Recorded only now that the picture is readable; until then the save would send no
            // image for this card.
            fileOf(kind) = path;
        }
        refresh();
    } catch (...) {
    }
}

// Not a coroutine itself: it passes on the task of pickImage(), so a caller can wait for the whole
// pick.
QCoro::Task<> BusinessSetupScreen::pickLogo() {
    return pickImage(Kind::Logo);
}

QCoro::Task<> BusinessSetupScreen::pickSignature() {
    return pickImage(Kind::Signature);
}

// Lets the user choose a file, has it copied to its destination and shows the copy. The screen may
// close during either wait, so `self` is looked at after each one. Logo and signature have
// separate flags: a second click on the same button is ignored, while a pick for the other card
// may run at the same time.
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
        const QString filter = kImageFilter;
        const std::optional<QString> chosen =
            co_await FileDialogs::instance().openFile(this, title, filter);
        // A cancelled dialog gives no path or an empty one. The old picture then stays, and only
        // the flag below is reset.
        if (self && chosen && !chosen->isEmpty()) {
            // Editing a business: its own copy at once; creating one: the
            // staging file until the save gives the business its id.
            const std::optional<qint64> owner = m_isNewBusiness ? std::nullopt : m_editedBusinessId;
            const QString dest = BusinessImages::pickDestination(kind, owner);
            // From here on the user's own file is only the source. The form remembers `dest`, so
            // moving or deleting the original later does no harm to it.
            const QString source = *chosen;
            const QImage copy = co_await BusinessImages::take(kind, source, owner);
            if (self) {
                // A staged picture belongs to no business yet, so it is not marked as in use;
                // commitImages() deals with it after the save.
                if (owner)
                    BusinessImages::setInUse(kind, dest);
                (kind == Kind::Logo ? m_logoCard : m_signatureCard)->image =
                    QPixmap::fromImage(copy);
                fileOf(kind) = dest;
            }
        }
    } catch (...) {
        // A pick that fails leaves everything as it was; the button works again.
        qWarning("Image not taken: %s", qPrintable(friendlyError(std::current_exception())));
    }
    // Reached after a success, a cancel and a failure alike. If the flag stayed set, the check at
    // the top would turn away every later pick for this card.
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

// Takes the picture off the card, along with its file. It does nothing to the file when the card
// has none, so a repeated click is harmless.
void BusinessSetupScreen::removeImage(Kind kind) {
    std::optional<QString>& file = fileOf(kind);
    // `file` refers to the member itself, so the path has to be used before the reset below wipes
    // it.
    if (file)
        BusinessImages::discard(kind, *file);
    file.reset();
    (kind == Kind::Logo ? m_logoCard : m_signatureCard)->image = QPixmap();
    refresh();
}

// After a successful save: staged picks become the saved business's copies,
// and the preferences point at that business's copies (or at none), never at
// another business's.
void BusinessSetupScreen::commitImages(const BusinessProfile& savedBusiness) {
    // Without an id there is nothing to file the pictures under, and the staged ones stay where
    // they are.
    const std::optional<qint64> id = savedBusiness.id;
    if (!id)
        return;
    // Called for an empty card too, with no path, because the preferences must then point at no
    // picture. The path that comes back replaces the staged one.
    for (Kind kind : {Kind::Logo, Kind::Signature})
        fileOf(kind) = BusinessImages::commit(kind, fileOf(kind), *id);
    m_editedBusinessId = id;
}

// Sends the form and its images to the server and, once accepted, makes the result the session's
// business. A refusal by the server and an exception both end in a message on this screen, with
// the form as the user left it and ready for another try.
QCoro::Task<> BusinessSetupScreen::save() {
    QPointer<BusinessSetupScreen> self(this);
    // The flag is looked at first, so a second Ctrl+S during a save neither validates again nor
    // moves the focus.
    if (m_saving || !validate())
        co_return;
    m_saving = true;
    refresh();
    try {
        // Fields and paths are copied before the first wait, so what the user types while the save
        // runs does not change what is sent.
        const BusinessSetupFields fields = formBody();
        const std::optional<QString> logo = m_logoFile;
        const std::optional<QString> signature = m_signatureFile;
        // The pair keeps the order of the arguments, logo first and signature second, and is
        // handed on in that order.
        const std::pair<QString, QString> images =
            co_await BusinessImages::encodeBase64(logo, signature);
        const BusinessSetupResult result = co_await SettingsRepository::instance().setupBusiness(
            fields, images.first, images.second);
        if (!self)
            co_return;
        if (result.accepted) {
            const BusinessProfile& business = result.business;
            // Comes first after the server's yes, as only now is the id of a new business known.
            // The pictures are thus in place under that id before the session and the listeners of
            // saved() learn of the business.
            commitImages(business);
            AppStores* all = AppStores::current();
            AuthService* auth = all ? all->find<AuthService>() : nullptr;
            // Caught below and shown like any other failure: saved() is not sent and the page
            // stays open.
            if (!auth)
                throw AppError(QStringLiteral("No session to save the business to."));
            // Named locals for the awaited call, for the reason given in pickImage().
            const std::optional<QString> token = result.token;
            const std::optional<QString> role = result.role;
            co_await auth->saveBusiness(business, token, role);
            // Saving the session is another wait in which the screen may have been closed; sending
            // the signal through a deleted screen would crash.
            if (!self)
                co_return;
            emit saved(business);
            navigateAfterSetup();
        } else {
            // The server's own words are preferred; the fixed text stands in when it sent none.
            MessageBar::show(
                this, result.message.isEmpty() ? QStringLiteral("Failed to save") : result.message,
                QColor::fromRgba(MessageBar::kRed));
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(),
                              QStringLiteral("Could not save business profile: "));
    }
    // Looked at once more, as the navigation above may have removed this page. If it is still
    // there, the button works again, whatever the outcome was.
    if (self) {
        m_saving = false;
        refresh();
    }
}

// Moves on only while this page is the one on top. If another page was opened over it during the
// save, or there is no navigator, the user is left where they are.
void BusinessSetupScreen::navigateAfterSetup() {
    Navigator* nav = Navigator::of(this);
    if (nav && nav->currentPage() == this)
        nav->pushReplacement(QStringLiteral("/dashboard"));
}
