// Draws a sample page (app bar, menu, labels, buttons, a form) in Hindi and
// Marathi, dark and light, and saves each as a PNG into the folder given on
// the command line, for checking by eye that Devanagari renders without boxes.
//
//   QT_QPA_PLATFORM=offscreen ./shot_l10n /tmp/shots

#include "ui_base/theme/app_theme.h"
#include "core/providers/theme_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"
#include "shot_support.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Builds one page of widgets and photographs that same page four times, changing only the language
// and the theme between pictures. samplePage() creates the widgets mostly without text and hands
// bindUiTexts() a function that writes the translated texts. shotPage() changes the locale after
// the page exists, so the second language can appear only if that function runs again. Texts set
// outside it stay the same in both languages. No server or sign-in is involved.
QString tr(const char* english) {
    return translateUiText(QString::fromUtf8(english));
}

// Returns a page without a parent, so the caller owns it. The widgets inside are children of the
// page, directly or through the app bar and card, and are deleted with it.
QWidget* samplePage() {
    auto* page = new QWidget;
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* appBar = new QFrame(page);
    AppTheme::setSurfaceRole(appBar, AppTheme::SurfaceRole::AppBar);
    auto* barRow = new QHBoxLayout(appBar);
    auto* title = new QLabel(appBar);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::AppBarTitle);
    auto* sale = new QPushButton(appBar);
    // The stretch of 1 gives the title the spare width and pushes the button to the far end of the
    // bar.
    barRow->addWidget(title, 1);
    barRow->addWidget(sale);
    root->addWidget(appBar);

    auto* banner = new QLabel(page);
    banner->setStyleSheet(
        QStringLiteral("background-color: #00796B; color: white; padding: 6px 16px;"));
    root->addWidget(banner);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 16, 16);
    // The body takes the height left over by the app bar and the banner, which have no stretch.
    root->addLayout(body, 1);

    auto* menu = new QListWidget(page);
    menu->setFixedWidth(240);
    body->addWidget(menu);

    auto* content = new QVBoxLayout;
    body->addLayout(content, 1);
    auto* greeting = new QLabel(page);
    AppTheme::setTextStyle(greeting, AppTheme::TextStyle::HeadlineSmall);
    auto* subtitle = new QLabel(page);
    AppTheme::setTextStyle(subtitle, AppTheme::TextStyle::BodySmall);
    content->addWidget(greeting);
    content->addWidget(subtitle);

    auto* card = new QFrame(page);
    AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::Card);
    auto* form = new QFormLayout(card);
    form->setContentsMargins(16, 16, 16, 16);
    auto* heading = new QLabel(card);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::TitleLarge);
    // A row with a single widget spans both the label and the field column.
    form->addRow(heading);
    auto* emailLabel = new QLabel(card);
    auto* email = new QLineEdit(card);
    email->setText(QStringLiteral("shop.example.in"));
    // The error look is switched on by hand to go with the text above; no validation runs here.
    AppTheme::setInputError(email, true);
    auto* emailError = new QLabel(card);
    emailError->setStyleSheet(QStringLiteral("color: #EF4444;"));
    form->addRow(emailLabel, email);
    // The empty label keeps the message in the field column, right below the email field.
    form->addRow(QString(), emailError);
    auto* modeLabel = new QLabel(card);
    auto* mode = new QComboBox(card);
    // These entries and the money line further down are set once, outside the bound function, and
    // so remain as written in both languages.
    mode->addItems({QStringLiteral("Cash"), QStringLiteral("UPI")});
    form->addRow(modeLabel, mode);
    auto* quantityLabel = new QLabel(card);
    auto* quantity = new QDoubleSpinBox(card);
    // Within the spin box's default range of 0 to 99.99, and shown with its default two decimals.
    quantity->setValue(2.5);
    form->addRow(quantityLabel, quantity);
    auto* searchLabel = new QLabel(card);
    auto* search = new QLineEdit(card);
    form->addRow(searchLabel, search);
    // Puts the rupee sign, Indian digit grouping (123456.79 as 1,23,456.79) and Latin letters in
    // one label.
    auto* money = new QLabel(QStringLiteral("₹1,23,456.79  •  GSTR-1, GSTR-3B"), card);
    AppTheme::setFontSize(money, 18, QFont::DemiBold);
    form->addRow(money);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(card);
    auto* cancel = new QPushButton(card);
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Outlined);
    auto* forgot = new QPushButton(card);
    AppTheme::setButtonVariant(forgot, AppTheme::ButtonVariant::Text);
    auto* chip = new QPushButton(card);
    // Has to come before setChecked(), which has no effect on a button that is not checkable.
    chip->setCheckable(true);
    chip->setChecked(true);
    AppTheme::setButtonVariant(chip, AppTheme::ButtonVariant::Chip);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addWidget(forgot);
    buttons->addWidget(chip);
    buttons->addStretch();
    form->addRow(buttons);
    content->addWidget(card);
    auto* footer = new QLabel(page);
    // The footer holds whole sentences; without wrapping, the longest one would set the minimum
    // width of the label.
    footer->setWordWrap(true);
    content->addWidget(footer);
    content->addStretch();

    // The pointers are captured by value because the local variables are gone once samplePage()
    // returns, while the widgets live on with the page.
    bindUiTexts(page, [=] {
        // Fetched inside the function, so that each run asks for the localizations afresh.
        const AppLocalizations& loc = AppLocalizations::of();
        title->setText(tr("Dashboard"));
        sale->setText(tr("Sale"));
        banner->setText(loc.pendingChanges(3));
        // The loop below appends, so without clearing, a second run would leave 28 entries in
        // place of 14.
        menu->clear();
        for (const char* entry : {"SALES", "Sales Invoices", "Quotations", "Delivery Challans",
                                  "Credit Notes", "INVENTORY", "Products / Items", "Categories",
                                  "Stock", "PARTIES", "Customers", "Vendors", "Settings", "Logout"})
            menu->addItem(tr(entry));
        // Only the greeting is translated; the comma and the name are joined on afterwards.
        greeting->setText(tr("Good Evening") + QStringLiteral(", Asha"));
        subtitle->setText(tr("Revenue — Last 7 Days") + QStringLiteral("  •  ") +
                          tr("Invoice #INV-0042"));
        // Here the text is looked up through AppLocalizations, whereas tr() goes through
        // translateUiText(), so the page exercises both ways.
        heading->setText(loc.message(u"Reset Password"));
        emailLabel->setText(loc.message(u"Email"));
        emailError->setText(loc.message(u"Enter a valid email"));
        modeLabel->setText(tr("Payment Mode"));
        quantityLabel->setText(tr("Quantity"));
        searchLabel->setText(tr("Customer"));
        search->setPlaceholderText(tr("Search customers..."));
        save->setText(tr("Save"));
        cancel->setText(tr("Cancel"));
        forgot->setText(loc.message(u"Forgot Password?"));
        chip->setText(tr("Today"));
        footer->setText(loc.message(u"Password must be at least 6 characters") +
                        QStringLiteral("\n") +
                        tr("This action requires a live server connection.") +
                        QStringLiteral("\n") + tr("Export failed: Cannot connect to server."));
    });
    return page;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_l10n", &out))
        return failed;

    // Declared before the page, so the page is destroyed first and the provider outlives it.
    ThemeProvider provider;
    AppTheme::follow(provider);
    std::unique_ptr<QWidget> page(samplePage());
    page->resize(960, 700);
    page->show();

    int failures = 0;
    for (const char* lang : {"hi", "mr"}) {
        provider.setLocale(QString::fromLatin1(lang));
        for (bool dark : {true, false}) {
            // Hindi ends in the light theme, so Marathi starts by flipping back to dark.
            if (provider.isDark() != dark)
                provider.toggle();
            // Lets pending layout and repaint events run, so that the picture shows the new
            // language and theme.
            QApplication::processEvents();
            const QString name =
                QStringLiteral("l10n_%1_%2.png").arg(QLatin1String(lang), dark ? "dark" : "light");
            if (!shots::save(page.get(), out, name))
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
