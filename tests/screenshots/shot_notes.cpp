// Draws the "New Delivery Challan", "New Credit Note" and "New Debit Note"
// dialogs empty and filled in with a refusal shown over the buttons, in the
// dark and the light theme, and saves each as a PNG into the folder given on
// the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_notes /tmp/shots

#include "core/utils/app_fonts.h"
#include "features/challans/note_create_dialog.h"
#include "shot_support.h"
#include "support/program_pages.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Opens the three note dialogs without a server, handing them a submit function that turns down
// whatever is sent. Each dialog is photographed once untouched and once after its fields are
// filled and Save is clicked, which makes twelve pictures over the two themes.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_notes", &out))
        return failed;
    AppFonts::load();
    ThemeProvider theme;
    AppTheme::follow(theme);
    // The theme is compared and flipped below, so its loading has to be over first.
    shots::waitFor([&] { return theme.isLoaded(); });

    const QList<NoteCustomer> parties{{QStringLiteral("7"), QStringLiteral("Sharma & Sons")},
                                      {QStringLiteral("9"), QStringLiteral("Patel Kirana")}};
    // A coroutine without captures, so nothing it uses can go out of scope while a dialog is
    // waiting for the reply.
    const NoteCreateDialog::Submit refuse = [](NoteDraft) -> QCoro::Task<NoteWriteReply> {
        co_return NoteWriteReply{false, QStringLiteral("Enter a valid amount above 0"), {}};
    };
    int failures = 0;
    for (const bool dark : {true, false}) {
        if (theme.isDark() != dark)
            theme.toggle();
        shots::settle();
        const QString tone = QLatin1String(dark ? "dark" : "light");
        for (const auto& [kind, name] : {std::pair{NoteKind::Challan, "challan"},
                                         std::pair{NoteKind::CreditNote, "credit_note"},
                                         std::pair{NoteKind::DebitNote, "debit_note"}}) {
            NoteCreateDialog dialog(kind, parties, refuse);
            // A fixed date keeps the pictures the same from day to day.
            dialog.setDate(QDate(2026, 3, 5));
            dialog.show();
            shots::settle(200);
            if (!shots::save(&dialog, out,
                             QStringLiteral("note_%1_%2.png").arg(QLatin1String(name), tone)))
                ++failures;
            dialog.customerBox()->setCurrentIndex(0);
            dialog.referenceField()->setText(QStringLiteral("INV-0042"));
            // A null amount field tells a dialog without an amount from one with it, and decides
            // which text field exists to be filled. The amount 0 fits the refusal text.
            if (dialog.amountField()) {
                dialog.amountField()->setText(QStringLiteral("0"));
                dialog.reasonField()->setPlainText(QStringLiteral("Damaged in transit"));
            } else {
                dialog.notesField()->setPlainText(QStringLiteral("12 cartons"));
            }
            // Sends the draft through the dialog's own Save button; the settling afterwards gives
            // the refusal time to appear.
            dialog.saveButton()->click();
            shots::settle(200);
            if (!shots::save(
                    &dialog, out,
                    QStringLiteral("note_%1_%2_refused.png").arg(QLatin1String(name), tone)))
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
