/*
 * Shows a PDF held in memory under a title bar and hands the same bytes to the platform for
 * printing or sharing. The constructor builds the bar, a stack holding a spinner and a message,
 * and the action buttons. The viewer is loaded only at the first showEvent(), through loadView(),
 * which switches the stack to the pages or to the message and then emits viewReady(). print() and
 * share() exclude each other through m_busy. The coroutines keep a QPointer to the page, because
 * it can be deleted while they wait.
 */
#include "ui_base/widgets/pdf_preview_page.h"

#include "core/pdf/document_output.h"
#include "core/pdf/pdf_service.h"
#include "core/pdf/pdf_viewer.h"
#include "core/platform/app_modules.h"
#include "core/utils/error_utils.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Delegates with PrintAndShare, so a caller that names no actions gets whichever of the two the
// platform offers.
PdfPreviewPage::PdfPreviewPage(QString title, QByteArray pdf, QWidget* parent)
    : PdfPreviewPage(std::move(title), std::move(pdf), Actions::PrintAndShare, parent) {}

PdfPreviewPage::PdfPreviewPage(QString title, QByteArray pdf, Actions actions, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_pdf(std::move(pdf)) {
    setObjectName(QStringLiteral("PdfPreviewPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#previewTitleBar { background-color: %1; }")
                           .arg(QColor::fromRgba(AppTheme::kAccent).name()));
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("previewBack"));
    m_back->setIcon(glyphs::icon(Glyph::ArrowBack, Qt::white, 22));
    m_back->setAutoRaise(true);
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    // The shortcut acts as a click on the button, so Escape and the mouse both leave through
    // close().
    m_back->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_back, &QToolButton::clicked, this, [this] { close(); });
    barRow->addWidget(m_back);
    auto* heading = ui::plainLabel(m_title, bar);
    heading->setObjectName(QStringLiteral("previewTitle"));
    heading->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    barRow->addWidget(heading, 1);
    column->addWidget(bar);

    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, QColor::fromRgba(AppTheme::kAccent), loading), 0,
                  Qt::AlignCenter);
    lv->addStretch(1);
    // The first widget added to a QStackedWidget becomes its current one, so the spinner shows
    // until loadView() chooses another page.
    m_body->addWidget(loading);
    m_problem = ui::plainLabel(QString(), m_body);
    m_problem->setObjectName(QStringLiteral("previewProblem"));
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->setWordWrap(true);
    m_body->addWidget(m_problem);
    column->addWidget(m_body, 1);

    const DocumentOutput& output = DocumentOutput::current();
    // When this block is skipped, m_actionBar, m_print and m_share stay null; with one ability
    // only, one button stays null. That is why setBusy() tests each button.
    if (actions == Actions::PrintAndShare && (output.canPrint() || output.canShare())) {
        m_actionBar = new QFrame(this);
        m_actionBar->setObjectName(QStringLiteral("previewActions"));
        AppTheme::setSurfaceRole(m_actionBar, AppTheme::SurfaceRole::Card);
        auto* row = new QHBoxLayout(m_actionBar);
        row->setContentsMargins(16, 8, 16, 8);
        row->addStretch(1);
        const QColor onBar = AppTheme::current().onSurface;
        if (output.canPrint()) {
            m_print = new QPushButton(glyphs::icon(Glyph::Printer, onBar, 18),
                                      buttonText(QStringLiteral("Print")), m_actionBar);
            m_print->setObjectName(QStringLiteral("previewPrint"));
            AppTheme::setButtonVariant(m_print, AppTheme::ButtonVariant::Outlined);
            // Dropping the task does not stop the work: a QCoro coroutine runs on after its Task
            // object is gone.
            connect(m_print, &QPushButton::clicked, this, [this] { QCoro::Task<> t = print(); });
            row->addWidget(m_print);
        }
        if (output.canShare()) {
            m_share = new QPushButton(glyphs::icon(Glyph::Share, onBar, 18),
                                      buttonText(QStringLiteral("Share")), m_actionBar);
            m_share->setObjectName(QStringLiteral("previewShare"));
            AppTheme::setButtonVariant(m_share, AppTheme::ButtonVariant::Outlined);
            connect(m_share, &QPushButton::clicked, this, [this] { QCoro::Task<> t = share(); });
            row->addWidget(m_share);
        }
        column->addWidget(m_actionBar);
    }
}

QWidget* PdfPreviewPage::actionBar() const {
    return m_actionBar;
}

void PdfPreviewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before the load starts, since the page can be hidden and shown again while the module is
    // still loading, and a second load would add a second view.
    m_started = true;
    QCoro::Task<> t = loadView();
}

QCoro::Task<> PdfPreviewPage::loadView() {
    QPointer<PdfPreviewPage> self(this);
    QString problem;
    try {
        const auto module = QString::fromLatin1(PdfViewer::kModule);
        PdfViewer* viewer = co_await AppModules::load<PdfViewer>(module);
        // The page may have been deleted during the load, so no member is touched before this
        // test.
        if (!self)
            co_return;
        m_view = viewer->create(m_pdf, m_body);
        if (!m_view)
            problem = QStringLiteral(
                "This document cannot be shown. You can still print or "
                "share it.");
    } catch (...) {
        // An exception leaves m_view null, so a failed load and a viewer that returned no view
        // meet in the same branch below, each with its own text.
        problem = friendlyError(std::current_exception());
    }
    // A load that threw arrives here without having passed the test inside the try block.
    if (!self)
        co_return;
    if (m_view) {
        m_view->setObjectName(QStringLiteral("previewView"));
        m_body->addWidget(m_view);
        m_body->setCurrentWidget(m_view);
        m_view->setFocus(Qt::OtherFocusReason);  // the pages scroll by keyboard at once
    } else {
        m_problem->setText(problem);
        m_body->setCurrentWidget(m_problem);
    }
    // Emitted last, when the stack already shows its final page, so a listener can read view() or
    // problemLabel() at once.
    emit viewReady();
}

// One flag covers both actions, so a share cannot start while a print runs. The flag also stops
// direct calls to print() and share(), which disabled buttons alone would not.
void PdfPreviewPage::setBusy(bool busy) {
    m_busy = busy;
    if (m_print)
        m_print->setEnabled(!busy);
    if (m_share)
        m_share->setEnabled(!busy);
}

QCoro::Task<> PdfPreviewPage::print() {
    if (m_busy)
        co_return;
    QPointer<PdfPreviewPage> self(this);
    setBusy(true);
    try {
        const auto suggested = fileName();
        co_await DocumentOutput::current().print(m_pdf, suggested);
    } catch (...) {
        // The error ends here as a message, because the click handler has dropped the task and
        // nobody there could catch it.
        if (self)
            showErrorSnackBar(self, std::current_exception());
    }
    // Reached after success and failure alike, so the buttons come back either way.
    if (self)
        setBusy(false);
}

// Takes the same steps as print(): return when busy, hold the flag over the wait, report a failure
// in a snack bar, release the flag.
QCoro::Task<> PdfPreviewPage::share() {
    if (m_busy)
        co_return;
    QPointer<PdfPreviewPage> self(this);
    setBusy(true);
    try {
        // The title goes into a file name: characters no file system takes are replaced.
        const auto fileName = PdfService::safeFileStem(m_title) + QStringLiteral(".pdf");
        co_await DocumentOutput::current().share(m_pdf, fileName);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Hides QWidget::close() inside this class. The page leaves through the navigator it sits in;
// without one nothing happens.
void PdfPreviewPage::close() {
    if (Navigator* nav = Navigator::of(this))
        nav->remove(this);
}
