#pragma once

#include "core/import/spreadsheet_import.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <optional>

class ProgressStrip;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabBar;
class ReportTable;
class TableModel;
class QVBoxLayout;
class SpinnerRing;

// Imports products, customers or vendors from the first sheet of a workbook:
// pick a file, check the guessed column mapping and the preview, send every
// row with a name in one request. Also writes the template workbooks.
class ImportExcelScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportExcelScreen(QWidget* parent = nullptr);

    spreadsheet_import::ImportType importType() const { return m_type; }
    const spreadsheet_import::Mapping& mapping() const { return m_mapping; }

private:
    void setType(spreadsheet_import::ImportType type);
    void clearParsed();
    void showFields();
    void showSheet();
    void showPreview();
    void showResult();
    void showBusy();
    void setMapping(const QString& key, const QString& header);

    QCoro::Task<> pickFile();
    QCoro::Task<> importRows();
    QCoro::Task<> downloadTemplate();

    spreadsheet_import::ImportType m_type = spreadsheet_import::ImportType::Products;
    spreadsheet_import::Sheet m_sheet;
    spreadsheet_import::Mapping m_mapping;
    std::optional<QString> m_fileName;
    bool m_picking = false;
    bool m_importing = false;
    std::optional<spreadsheet_import::Result> m_result;
    int m_generation = 0;  // bumped by each tab change: a late read is dropped

    QTabBar* m_tabs = nullptr;
    QWidget* m_chips = nullptr;
    QPushButton* m_browse = nullptr;
    SpinnerRing* m_browseSpinner = nullptr;
    ProgressStrip* m_progress = nullptr;
    QWidget* m_data = nullptr;
    QGridLayout* m_mappingGrid = nullptr;
    TableModel* m_previewRows = nullptr;
    ReportTable* m_preview = nullptr;
    QLabel* m_count = nullptr;
    QFrame* m_resultPanel = nullptr;
    QPushButton* m_import = nullptr;
    SpinnerRing* m_importSpinner = nullptr;
};
