// The frame of an entry form: the app bar (or a sheet's header, or the
// application's own frame), the body that shows loading, a failure with
// Retry or the form column, and the save controls.
#include "ui_base/widgets/document_entry_screen.h"

#include "core/providers/products_provider.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Assembles the entry form around a controller and wires it to the document. build() creates a
// stacked body, fills its form column through the kind's hooks, sets it in one of three frames and
// lets the save controls wrap the result. Later changes of the controller, the grid and the stores
// come back as signals that refresh fields and lines. The order matters: makeSaveControls()
// replaces m_save, so the bottom bar or the form's own button has to be built before m_save is
// asked to wrap the frame.
void DocumentEntryScreen::build(DocumentEntryController* controller) {
    m_controller = controller;
    // The screen becomes the controller's Qt parent and deletes it with itself, so the caller must
    // not delete it.
    m_controller->setParent(this);

    // A form in the application's frame has its title in the frame's app bar
    // and its save button at the end of the form; the others have a bar of
    // their own above and the save controls below.
    QWidget* frame = nullptr;
    QVBoxLayout* v = nullptr;
    if (!m_kind.inAppFrame) {
        frame = new QWidget;
        v = new QVBoxLayout(frame);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(m_kind.sheet ? buildSheetHeader() : buildAppBar());
    }

    // The pages go in as 0 spinner, 1 error holder, 2 form. A QStackedWidget shows the first page
    // it is given, so the spinner is in view until another page is chosen.
    m_body = new QStackedWidget(frame);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, AppTheme::tone(AppTheme::Tone::Brand), loading), 0,
                  Qt::AlignCenter);
    lv->addStretch(1);
    m_body->addWidget(loading);
    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    auto* content = new QWidget(m_body);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_formScroll = new QScrollArea(content);
    m_formScroll->setObjectName(m_kind.formName);
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    if (!m_kind.innerFormName.isEmpty())
        form->setObjectName(m_kind.innerFormName);
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(m_kind.formMargins);
    fv->setSpacing(m_kind.formSpacing);
    buildForm(fv);
    // Every entry form starts on its party, whatever the user's role or the
    // fields above the lines.
    if (QWidget* party = partyField())
        PageFocus::setInitialFocus(party);
    // Added before the stretch, so the button scrolls along directly under the last field; the
    // stretch takes the spare height of a short form.
    if (m_kind.inAppFrame)
        fv->addWidget(buildFormSaveButton(form));
    fv->addStretch(1);
    m_formScroll->setWidget(form);
    row->addWidget(m_formScroll, 1);
    // A kind without a side panel returns null and the form takes the full width; otherwise form
    // and panel share it equally, both with stretch 1.
    if (QWidget* side = buildSidePanel(content)) {
        auto* divider = new QFrame(content);
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedWidth(1);
        AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
        m_divider = divider;
        row->addWidget(m_divider);
        row->addWidget(side, 1);
    }
    m_body->addWidget(content);
    // For this kind `frame` is still null up to here: the scaffold becomes the frame and supplies
    // the title label that the other kinds get from their own header.
    if (m_kind.inAppFrame) {
        auto* scaffold = new AppScaffold(titleText(), m_body);
        m_title = scaffold->titleLabel();
        frame = scaffold;
    } else {
        v->addWidget(m_body, 1);
        v->addWidget(buildBottomBar());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_save.wrap(frame, this));

    connect(m_grid, &DocItemsSection::rebuilt, this, [this] {
        // The grid crossed its breakpoint by itself: new editors.
        if (!m_rebuilding) {
            refreshFigures();
            fixTabOrder();
        }
    });
    connect(m_controller, &DocumentEntryController::changed, this, [this] {
        syncFields();
        rebuildLines();
    });
    // Either store may be null, depending on the controller. The cast gives both list entries one
    // type, which the braced list needs.
    for (ListStore* store :
         {m_controller->partyStore(), static_cast<ListStore*>(m_controller->products())})
        if (store)
            connect(store, &ListStore::changed, this, &DocumentEntryScreen::onStoresChanged);

    // Leaving with a document that differs from where it was loaded or saved
    // asks; a sheet leaves that to its dialog.
    if (!m_kind.sheet)
        LeaveGuard::install(this, [this] { return m_controller->hasUnsavedChanges(); });

    // The connections above only report later changes, so the present state is put on screen once
    // by hand before the dependencies start loading.
    syncFields();
    rebuildLines();
    onStoresChanged();
    // The QPointer turns null if the screen is destroyed before the coroutine body runs, which
    // then does nothing; the screen is not touched after the await.
    QPointer<DocumentEntryScreen> self(this);
    runDetached([self]() -> QCoro::Task<> {
        if (self)
            co_await self->m_controller->loadDependencies();
    });
}

QWidget* DocumentEntryScreen::buildAppBar() {
    auto* bar = new QFrame;
    bar->setObjectName(m_kind.namePrefix + QStringLiteral("AppBar"));
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::AppBar);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->leave(this);
    });
    h->addWidget(back);
    m_title = ui::plainLabel(QString(), bar);
    AppTheme::setTextStyle(m_title, AppTheme::TextStyle::AppBarTitle);
    h->addWidget(m_title, 1);
    // Buttons the kind appends here stand between the title and SAVE, because the layout keeps the
    // order of adding.
    addAppBarButtons(h);
    m_saveAction = new QPushButton(QStringLiteral("SAVE"), bar);
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    AppTheme::setButtonVariant(m_saveAction, AppTheme::ButtonVariant::Text);
    QFont f = m_saveAction->font();
    f.setBold(true);
    m_saveAction->setFont(f);
    connect(m_saveAction, &QPushButton::clicked, this, [this] { startSave(false); });
    h->addWidget(m_saveAction);
    return bar;
}

// Sets m_title and m_cancel but no m_saveAction: a sheet saves through the bottom bar. Cancel only
// emits sheetDone(false) and leaves closing to the receiver.
QWidget* DocumentEntryScreen::buildSheetHeader() {
    auto* bar = new QWidget;
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(20, 14, 12, 8);
    m_title = ui::plainLabel(QString(), bar);
    m_title->setObjectName(QStringLiteral("formTitle"));
    AppTheme::setTextStyle(m_title, AppTheme::TextStyle::DialogTitle);
    h->addWidget(m_title, 1);
    m_cancel = new QPushButton(translateUiText(QStringLiteral("Cancel")), bar);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(m_cancel, AppTheme::ButtonVariant::Text);
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit sheetDone(false); });
    h->addWidget(m_cancel);
    return bar;
}

QWidget* DocumentEntryScreen::buildBottomBar() {
    auto* bar = new QFrame;
    bar->setObjectName(m_kind.namePrefix + QStringLiteral("BottomBar"));
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::Card);
    QWidget* figures = buildFigures(bar);
    // Has to come before saveAndNewButton() is read, since this call creates the buttons that
    // m_save hands out.
    QPushButton* save = makeSaveControls(bar, 40, m_kind.lockWhileSaving);
    SaveAndNewButton* saveNew = m_save.saveAndNewButton();
    if (m_kind.stackedBottomBar) {
        auto* v = new QVBoxLayout(bar);
        v->setContentsMargins(16, 8, 16, 10);
        v->setSpacing(8);
        v->addWidget(figures);
        auto* buttons = new QHBoxLayout;
        // Stretches 1 and 2 give the main button twice the width: of 300 free pixels, 100 and 200.
        buttons->addWidget(saveNew, 1);
        buttons->addWidget(save, 2);
        v->addLayout(buttons);
    } else {
        auto* h = new QHBoxLayout(bar);
        h->setContentsMargins(16, 8, 16, 10);
        h->addWidget(figures, 1);
        h->addWidget(saveNew);
        save->setMinimumWidth(160);
        h->addWidget(save);
    }
    return bar;
}

// Used by the bottom bar and by the in-frame button, one of them per form, because each call
// overwrites m_save. With `ring` a spinner is laid out inside the button itself, centred over its
// text; without it m_saveRing is not set here.
QPushButton* DocumentEntryScreen::makeSaveControls(QWidget* parent, int height, bool ring) {
    m_save = SaveControls(
        parent, [this](bool andNew) { startSave(andNew); }, true);
    m_save.saveAndNewButton()->setObjectName(QStringLiteral("saveAndNew"));
    QPushButton* save = m_save.saveButton();
    save->setObjectName(m_kind.saveName);
    save->setMinimumHeight(height);
    if (ring) {
        auto* ringRow = new QHBoxLayout(save);
        ringRow->setContentsMargins(0, 0, 0, 0);
        m_saveRing = new SpinnerRing(16, 2.0, AppTheme::named(AppTheme::Named::OnBrand), save);
        ringRow->addWidget(m_saveRing, 0, Qt::AlignCenter);
    }
    return save;
}

QPushButton* DocumentEntryScreen::buildFormSaveButton(QWidget* form) {
    // One full-width button; a spinner stands in for its text while it saves.
    QPushButton* save = makeSaveControls(form, 44, true);
    // The controls come as a pair, and this button is put in no layout here, so it is hidden.
    m_save.saveAndNewButton()->hide();
    return save;
}

QWidget* DocumentEntryScreen::formColumn() const {
    return m_formScroll;
}
