// Draws the invoice settings of a seeded business (bank details and the GST
// Pro layout saved), scrolled to the top and to the thermal printer, and the
// preview of the chosen layout on the sample invoice, in the dark and the
// light theme at 1366 × 768; saves each as a PNG into the folder given on the
// command line, and the preview's PDF as invoice_settings_preview.pdf.
//
//   QT_QPA_PLATFORM=offscreen ./shot_invoice_settings /tmp/shots

#include "core/models/invoice_settings.h"
#include "core/pdf/pdf_service.h"
#include "core/providers/theme_provider.h"
#include "features/settings/invoice_settings_screen.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/pdf_preview_page.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_invoice_settings", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Furniture House"));
    shop.server().post(QStringLiteral("/settings.php?action=save_invoice_settings"),
                       {{"invoice_prefix", "IFH/24-25/"},
                        {"bank_name", "HDFC Bank"},
                        {"bank_account", "50200012345678"},
                        {"bank_ifsc", "HDFC0000123"},
                        {"bank_branch", "Koramangala"},
                        {"invoice_template", "gstPro"}},
                       shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    for (const bool dark : {true, false}) {
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* screen = new InvoiceSettingsScreen;
        nav.setRootPage(screen, {QStringLiteral("/settings/invoice"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        waitFor([&] { return !screen->isLoading(); });
        settle(200);
        if (!shots::save(&stack, out, QStringLiteral("invoice_settings_%1.png").arg(theme)))
            ++failures;
        // The layouts offered, each with its description.
        screen->templateBox()->showPopup();
        settle(200);
        if (!shots::save(screen->templateBox()->view()->window(), out,
                         QStringLiteral("invoice_templates_%1.png").arg(theme)))
            ++failures;
        screen->templateBox()->hidePopup();
        if (auto* scroll = screen->findChild<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            settle(100);
            if (!shots::save(&stack, out,
                             QStringLiteral("invoice_settings_bottom_%1.png").arg(theme)))
                ++failures;
        }
        QCoro::Task<> preview = screen->previewTemplate();
        PdfPreviewPage* page = nullptr;
        waitFor([&] {
            return (page = qobject_cast<PdfPreviewPage*>(stack.currentWidget())) != nullptr &&
                   page->view() != nullptr;
        });
        settle(300);
        if (!page ||
            !shots::save(&stack, out, QStringLiteral("template_preview_%1.png").arg(theme)))
            ++failures;
    }

    // The preview's document, for a look at the page itself.
    const QVariantMap business = invoice_settings::sampleBusiness({}, std::nullopt);
    const QByteArray pdf = test::run(
        PdfService::generateSalesInvoice(business, invoice_settings::sampleInvoice(),
                                         invoice_settings::sampleItems(), InvoiceTemplate::gstPro));
    QFile file(out.filePath(QStringLiteral("invoice_settings_preview.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        ++failures;
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
