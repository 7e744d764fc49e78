/*
 * Lets the user load a workbook, match its columns to the fields of the chosen record type, and
 * send the rows to the import repository. The tab picks the type. A read fills m_sheet and
 * m_mapping, from which the show methods rebuild the mapping grid, the preview and the counts, and
 * importRows later derives what it sends from the same two members. The slow work runs in
 * coroutines that hold a QPointer to the screen, because it can be destroyed while they wait. They
 * also compare m_generation before storing a sheet or a result, so work begun under another tab
 * leaves the current one alone.
 */
#include "features/tools/import_excel_screen.h"

#include "core/models/table_model.h"
#include "core/pdf/document_output.h"
#include "core/platform/app_folders.h"
#include "core/platform/file_dialogs.h"
#include "core/repositories/import_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "core/utils/in_background.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/pill.h"
#include "ui_base/widgets/progress_strip.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <qcoro/qcorofuture.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

using namespace spreadsheet_import;

namespace {

// Only the text of the first choice in each mapping box. The choice is recognised by its empty
// item data, not by this wording.
const QString kNotMapped = QString::fromUtf8("— Not mapped —");
// The preview heading spells out this number in its text, so the two have to change together.
constexpr int kPreviewRows = 5;
constexpr int kShownErrors = 5;

// A count of the import's result on a faint box of its tone.
QLabel* badge(const QString& text, AppTheme::Tone tone, const QString& objectName) {
    // Created without a parent; the row layout it is added to in showResult gives it one.
    auto* label = new Pill(text, AppTheme::tone(tone));
    label->setObjectName(objectName);
    label->setContentsMargins(14, 4, 14, 4);
    AppTheme::setFontSize(label, 14, QFont::DemiBold);
    return label;
}

// A label in `tone`, bold, at body size.
void setBoldInk(QLabel* label, AppTheme::Tone tone) {
    AppTheme::setTextTone(label, tone);
    AppTheme::setFontSize(label, 14, QFont::Bold);
}

// Called from the task that pickFile hands to inBackground, so it must not touch widgets. A failed
// open leaves as an AppError, which pickFile catches and shows.
QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The file could not be opened: %1").arg(file.errorString()));
    return file.readAll();
}

// Creates the folder first if it is missing, then replaces the content of an existing file. The
// three checks run left to right and stop at the first failure. The flush belongs to them because
// write may only fill QFile's buffer, and an error found when the destructor closes the file would
// go unnoticed.
void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw AppError(QStringLiteral("The file could not be written: %1").arg(file.errorString()));
}

}  // namespace

ImportExcelScreen::ImportExcelScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImportExcelScreen"));

    // Has no parent yet: it is handed to AppScaffold at the end of the constructor, once the page
    // is built.
    auto* content = new QWidget;
    auto* outerColumn = new QVBoxLayout(content);
    outerColumn->setContentsMargins(0, 0, 0, 0);
    outerColumn->setSpacing(0);
    m_tabs = new QTabBar(content);
    m_tabs->setObjectName(QStringLiteral("importTabs"));
    m_tabs->setExpanding(true);
    // The tab index is cast straight to ImportType, so the order of these three tabs has to follow
    // the values of that enum.
    m_tabs->addTab(QStringLiteral("Products"));
    m_tabs->addTab(QStringLiteral("Customers"));
    m_tabs->addTab(QStringLiteral("Vendors"));
    outerColumn->addWidget(m_tabs);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    scroll->setWidget(page);
    outerColumn->addWidget(scroll, 1);

    // Expected columns.
    QFrame* expected = ui::card(page);
    expected->setObjectName(QStringLiteral("expectedColumns"));
    auto* expectedColumn = new QVBoxLayout(expected);
    auto* titleRow = new QHBoxLayout;
    auto* info = new QLabel(expected);
    info->setPixmap(glyphs::pixmap(Glyph::ListBullets, AppTheme::tone(AppTheme::Tone::Brand), 18));
    auto* title = ui::plainLabel(QStringLiteral("Expected Columns"), expected);
    setBoldInk(title, AppTheme::Tone::Brand);
    auto* templateButton = new QPushButton(QStringLiteral("Template"), expected);
    templateButton->setObjectName(QStringLiteral("templateButton"));
    templateButton->setIcon(
        glyphs::icon(Glyph::ArrowDown, AppTheme::tone(AppTheme::Tone::Brand), 16));
    AppTheme::setButtonVariant(templateButton, AppTheme::ButtonVariant::Text);
    titleRow->addWidget(info);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(templateButton);
    expectedColumn->addLayout(titleRow);
    m_chips = new QWidget(expected);
    // showFields casts this layout to QGridLayout without a check, so its kind cannot be changed
    // here alone.
    new QGridLayout(m_chips);
    m_chips->layout()->setContentsMargins(0, 0, 0, 0);
    expectedColumn->addWidget(m_chips);
    column->addWidget(expected);

    // The file.
    m_browse = new QPushButton(page);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_browse->setIcon(glyphs::icon(Glyph::Upload, AppTheme::tone(AppTheme::Tone::Brand), 18));
    m_browse->setMinimumHeight(44);
    AppTheme::setButtonVariant(m_browse, AppTheme::ButtonVariant::Outlined);
    // The ring is a child of the button but in no layout, so it is positioned by hand. showBusy
    // decides when it shows.
    m_browseSpinner = new SpinnerRing(18, 2, AppTheme::tone(AppTheme::Tone::Brand), m_browse);
    m_browseSpinner->move(12, 13);
    m_browseSpinner->hide();
    column->addWidget(m_browse);
    m_progress = new ProgressStrip(page);
    m_progress->setObjectName(QStringLiteral("readProgress"));
    m_progress->hide();
    column->addWidget(m_progress);

    // What the file holds; shown once it has a data row.
    m_data = new QWidget(page);
    auto* dataColumn = new QVBoxLayout(m_data);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    dataColumn->setSpacing(12);
    QFrame* mappingPanel = ui::card(m_data);
    mappingPanel->setObjectName(QStringLiteral("mappingPanel"));
    auto* mappingColumn = new QVBoxLayout(mappingPanel);
    mappingColumn->addWidget(ui::sectionHeading(QStringLiteral("Column Mapping"), mappingPanel));
    m_mappingGrid = new QGridLayout;
    m_mappingGrid->setColumnStretch(1, 1);
    mappingColumn->addLayout(m_mappingGrid);
    dataColumn->addWidget(mappingPanel);

    dataColumn->addWidget(ui::sectionHeading(QStringLiteral("Preview (first 5 rows)"), m_data));
    // One model serves the table for the life of the screen; showPreview refills it instead of
    // attaching a new one.
    m_previewRows = new TableModel({}, this);
    m_preview = new ReportTable(m_previewRows, m_data);
    m_preview->setObjectName(QStringLiteral("previewTable"));
    m_preview->setEmptyText(QStringLiteral("No rows to preview."));
    m_preview->setFixedHeight(220);
    dataColumn->addWidget(m_preview);
    m_count = ui::plainLabel(QString(), m_data);
    m_count->setObjectName(QStringLiteral("rowCount"));
    dataColumn->addWidget(m_count);

    auto* resultCard = new OutlineCard(m_data, 8);
    resultCard->setAccent(AppTheme::tone(AppTheme::Tone::Success));
    m_resultPanel = resultCard;
    m_resultPanel->setObjectName(QStringLiteral("resultPanel"));
    // showResult casts this layout to QVBoxLayout without a check and fills it anew for each
    // result.
    new QVBoxLayout(m_resultPanel);
    dataColumn->addWidget(m_resultPanel);

    m_import = new QPushButton(m_data);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_import->setIcon(glyphs::icon(Glyph::Upload, Qt::white, 18));
    m_import->setMinimumHeight(44);
    m_importSpinner = new SpinnerRing(18, 2, Qt::white, m_import);
    m_importSpinner->move(12, 13);
    m_importSpinner->hide();
    dataColumn->addWidget(m_import);
    column->addWidget(m_data);
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppScaffold(QStringLiteral("Import from Excel"), content));

    // Connected only after the tabs were added, since QTabBar announces a current tab as soon as
    // it gets its first one, and setType would then run on a half-built screen. The clamp turns
    // the -1 that QTabBar reports for no current tab into 0.
    connect(m_tabs, &QTabBar::currentChanged, this,
            [this](int index) { setType(ImportType(std::clamp(index, 0, 2))); });
    connect(templateButton, &QPushButton::clicked, this, [this] { downloadTemplate(); });
    // The returned task is dropped on purpose of the click handler: a QCoro task starts at once
    // and runs on without its Task object, so the coroutine has to handle its own errors.
    connect(m_browse, &QPushButton::clicked, this, [this] { pickFile(); });
    connect(m_import, &QPushButton::clicked, this, [this] { importRows(); });

    // Brings the widgets in line with the initial state: chips for the default type, the browse
    // prompt, and the data section hidden because there are no rows.
    showFields();
    showSheet();
}

// The type is stored first because both calls below read it. The sheet is discarded, not mapped
// again, so the file must be picked anew for the new type.
void ImportExcelScreen::setType(ImportType type) {
    m_type = type;
    clearParsed();
    showFields();
}

// Raising the generation makes running work stale: a read that began at 4 finds 5 when it ends and
// drops its sheet. The work itself is not stopped, and m_picking and m_importing stay set until
// their coroutines finish, so the buttons remain disabled until then.
void ImportExcelScreen::clearParsed() {
    ++m_generation;
    m_sheet = Sheet();
    m_mapping.clear();
    m_fileName.reset();
    m_result.reset();
    showSheet();
}

void ImportExcelScreen::showFields() {
    auto* grid = static_cast<QGridLayout*>(m_chips->layout());
    ui::clearLayout(grid);
    const QList<Field>& list = fields(m_type);
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Required columns in the brand colour and a little bolder.
        const bool required = list[i].required;
        auto* chip = new Pill(
            list[i].label, AppTheme::tone(required ? AppTheme::Tone::Brand : AppTheme::Tone::Muted),
            m_chips);
        chip->setObjectName(QStringLiteral("fieldChip"));
        chip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        chip->setContentsMargins(14, 3, 14, 3);
        AppTheme::setFontSize(chip, 14, required ? QFont::DemiBold : QFont::Normal);
        // Four chips to a row: the field at index 5 lands in row 1, column 1.
        grid->addWidget(chip, int(i / 4), int(i % 4));
    }
}

// Redraws everything that depends on the parsed sheet, and is called after m_sheet, m_mapping,
// m_fileName and m_result have been brought up to date together. A sheet without data rows leaves
// the section hidden, though the browse button still shows the file name if one is set.
void ImportExcelScreen::showSheet() {
    m_browse->setText(m_fileName ? *m_fileName : QStringLiteral("Browse Excel File (.xlsx)"));
    const bool hasRows = !m_sheet.rows.isEmpty();
    // Rebuilt while hidden, so the new rows show together with the section.
    m_data->setVisible(false);
    ui::clearLayout(m_mappingGrid);
    if (hasRows) {
        const QList<Field>& list = fields(m_type);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Field& f = list[i];
            auto* label = ui::plainLabel(f.label, m_data);
            AppTheme::setTextTone(label,
                                  f.required ? AppTheme::Tone::Brand : AppTheme::Tone::Muted);
            if (f.required)
                AppTheme::setFontSize(label, 14, QFont::DemiBold);
            auto* box = new QComboBox(m_data);
            box->setObjectName(QStringLiteral("map_") + f.key);
            // The empty item data is what setMapping takes as a request to remove the field's
            // mapping.
            box->addItem(kNotMapped, QString());
            for (const Header& h : std::as_const(m_sheet.headers)) box->addItem(h.text, h.text);
            const int at = box->findData(m_mapping.value(f.key), Qt::UserRole, Qt::MatchExactly);
            // A field without a mapping, or mapped to a header the sheet lacks, falls back to
            // index 0, the not-mapped choice.
            box->setCurrentIndex(m_mapping.value(f.key).isEmpty() || at < 0 ? 0 : at);
            const QString key = f.key;
            // QComboBox emits activated only when the user chooses, so setting the index above
            // does not call setMapping. The key is captured by value because the handler runs long
            // after this loop has ended.
            connect(box, &QComboBox::activated, this, [this, box, key](int index) {
                setMapping(key, box->itemData(index).toString());
            });
            m_mappingGrid->addWidget(label, int(i), 0);
            m_mappingGrid->addWidget(box, int(i), 1);
        }
    }
    showPreview();
    showResult();
    showBusy();
    m_data->setVisible(hasRows);
}

// Refreshes the preview only. Calling showSheet here would rebuild the mapping grid, including the
// very box whose signal is being handled.
void ImportExcelScreen::setMapping(const QString& key, const QString& header) {
    if (header.isEmpty())
        m_mapping.remove(key);
    else
        m_mapping.insert(key, header);
    showPreview();
}

// Maps just the first rows, so changing a mapping stays cheap on a long sheet, while the counts
// come from the whole of it. With 120 rows, 5 are mapped for the table and 120 is the number in
// both texts. That number may exceed what importRows sends, as usableRows is applied only there.
void ImportExcelScreen::showPreview() {
    Sheet firstRows;
    firstRows.headers = m_sheet.headers;
    firstRows.rows = m_sheet.rows.mid(0, kPreviewRows);
    previewTable(*m_previewRows, mappedRows(firstRows, m_mapping, m_type), m_type);
    const qsizetype n = m_sheet.rows.size();
    m_count->setText(countText(n, QStringLiteral("row")) + QStringLiteral(" found in file"));
    m_import->setText(QStringLiteral("Import ") + countText(n, QStringLiteral("Row")));
}

void ImportExcelScreen::showResult() {
    ui::clearLayout(m_resultPanel->layout());
    // Rebuilt while hidden, so its lines show together with the panel.
    m_resultPanel->setVisible(false);
    // Without a result the panel stays emptied and hidden.
    if (!m_result)
        return;
    auto* column = static_cast<QVBoxLayout*>(m_resultPanel->layout());
    auto* heading = ui::plainLabel(QStringLiteral("Import Complete"), m_resultPanel);
    heading->setObjectName(QStringLiteral("resultTitle"));
    setBoldInk(heading, AppTheme::Tone::Success);
    column->addWidget(heading);
    auto* badges = new QWidget(m_resultPanel);
    auto* row = new QHBoxLayout(badges);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(badge(QStringLiteral("Added: %1").arg(m_result->inserted),
                         AppTheme::Tone::Success, QStringLiteral("addedBadge")));
    row->addWidget(badge(QStringLiteral("Updated: %1").arg(m_result->updated),
                         AppTheme::Tone::Brand, QStringLiteral("updatedBadge")));
    if (m_result->skipped > 0)
        row->addWidget(badge(QStringLiteral("Skipped: %1").arg(m_result->skipped),
                             AppTheme::Tone::Warning, QStringLiteral("skippedBadge")));
    row->addStretch(1);
    column->addWidget(badges);
    if (!m_result->errors.isEmpty()) {
        auto* errors = ui::plainLabel(QStringLiteral("Errors:"), m_resultPanel);
        AppTheme::setTextTone(errors, AppTheme::Tone::Danger);
        column->addWidget(errors);
        // Only the first few errors are listed: of 8, lines appear for 5. mid copes with a shorter
        // list by returning what there is.
        for (const QString& e : m_result->errors.mid(0, kShownErrors)) {
            auto* line = ui::plainLabel(QStringLiteral("• ") + e, m_resultPanel);
            line->setObjectName(QStringLiteral("errorLine"));
            line->setWordWrap(true);
            column->addWidget(line);
        }
    }
    m_resultPanel->setVisible(true);
}

// Sets the buttons, rings and progress strip from m_picking and m_importing alone, so it has to be
// called after each change to either flag. The tabs stay usable during both kinds of work, which
// is why the generation check is needed.
void ImportExcelScreen::showBusy() {
    m_browse->setEnabled(!m_picking);
    m_browseSpinner->setVisible(m_picking);
    m_browseSpinner->setSpinning(m_picking);
    m_progress->setVisible(m_picking);
    m_import->setEnabled(!m_importing);
    m_importSpinner->setVisible(m_importing);
    m_importSpinner->setSpinning(m_importing);
    m_import->setIcon(m_importing ? QIcon() : glyphs::icon(Glyph::Upload, Qt::white, 18));
}

// Runs from file choice to mapped sheet. Each co_await returns to the event loop, where the screen
// may be destroyed or the tab changed, so self is tested after each one before a member is used.
QCoro::Task<> ImportExcelScreen::pickFile() {
    if (m_picking)
        co_return;
    QPointer<ImportExcelScreen> self(this);
    const int generation = m_generation;
    // Set before the first co_await, so a second click while the dialog is open or the file is
    // being read ends at the check above.
    m_picking = true;
    m_progress->setValue(0);
    showBusy();
    try {
        const std::optional<QString> path =
            co_await FileDialogs::instance().openFile(this, QStringLiteral("Choose a workbook"),
                                                      QStringLiteral("Excel files (*.xlsx *.xls)"));
        // No path, or an empty one, means nothing was chosen; the code then goes straight to
        // resetting the busy state.
        if (self && path && !path->isEmpty()) {
            // The task carries its own copy of the path and nothing of the screen, so it can
            // finish even if the screen is gone.
            auto read = [file = *path] {
                return readFileBytes(file);
            };
            const QByteArray bytes = co_await inBackground(read);
            if (self && !bytes.isEmpty()) {
                // The callback has its own guard because the strip may be destroyed while the
                // sheet is still being read.
                QPointer<ProgressStrip> strip(m_progress);
                auto onProgress = [strip](double share) {
                    if (strip)
                        strip->setValue(share);
                };
                const Sheet sheet = co_await readSheet(bytes, this, onProgress);
                // A tab change meanwhile asked for another record type.
                if (self && generation == m_generation) {
                    // The sheet, mapping and result already on screen are kept when the new file
                    // turns out empty.
                    if (sheet.empty) {
                        MessageBar::show(this, QStringLiteral("The file appears to be empty."),
                                         QColor::fromRgba(MessageBar::kAmber));
                    } else {
                        m_sheet = sheet;
                        m_fileName = QFileInfo(*path).fileName();
                        // autoMapping reads the headers of m_sheet, so the sheet is assigned
                        // first. showSheet comes last, when all four members describe the new
                        // file.
                        m_mapping = autoMapping(m_sheet, m_type);
                        m_result.reset();
                        showSheet();
                    }
                }
            }
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(),
                              QStringLiteral("Error reading file: "));
    }
    // Reached after success, cancel, error and stale reads alike. The flag is cleared even when
    // the generation has moved on, otherwise the browse button would stay disabled.
    if (!self)
        co_return;
    m_picking = false;
    showBusy();
}

// Maps the whole sheet with the mapping as it stands at the click and keeps the records in a local
// list. A tab change during the request therefore clears m_sheet without affecting what is being
// sent.
QCoro::Task<> ImportExcelScreen::importRows() {
    if (m_importing)
        co_return;
    const QList<ImportRecord> rows = usableRows(mappedRows(m_sheet, m_mapping, m_type));
    if (rows.isEmpty()) {
        MessageBar::show(this, QStringLiteral("No valid rows to import (Name column is required)"),
                         QColor::fromRgba(MessageBar::kAmber));
        co_return;
    }
    QPointer<ImportExcelScreen> self(this);
    const int generation = m_generation;
    m_importing = true;
    // The earlier error lines go at once, while the earlier counts stay on show until a new
    // outcome replaces them.
    if (m_result)
        m_result->errors.clear();
    showResult();
    showBusy();
    try {
        const Result result = co_await ImportRepository::instance().importRows(m_type, rows);
        // After a tab change the outcome is not shown, although the request itself has run its
        // course.
        if (self && generation == m_generation) {
            if (result.queued) {
                // Nothing is imported yet: the rows wait in the offline queue.
                m_result.reset();
                MessageBar::show(this,
                                 QStringLiteral("Saved offline: %1 will be imported when the "
                                                "server can be reached.")
                                     .arg(countText(rows.size(), QStringLiteral("row"))),
                                 QColor::fromRgba(MessageBar::kAmber));
            } else {
                m_result = result;
            }
            showResult();
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (!self)
        co_return;
    m_importing = false;
    showBusy();
}

// Writes the template to the temporary folder and opens it once the write has finished. The type
// is copied first, so the file name and the content agree even if the tab changes meanwhile.
QCoro::Task<> ImportExcelScreen::downloadTemplate() {
    QPointer<ImportExcelScreen> self(this);
    const ImportType type = m_type;
    try {
        const QString path = AppFolders::temporary() + QLatin1Char('/') + templateFileName(type);
        // Captures copies only, not the screen. The workbook is also built inside the task, not
        // just written there.
        auto write = [type, path] {
            writeFileBytes(path, templateWorkbook(type));
        };
        co_await inBackground(write);
        // If the screen has gone, the finished file stays on disk but is not opened.
        if (!self)
            co_return;
        DocumentOutput::current().open(path);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(),
                              QStringLiteral("Could not open template: "));
    }
}
