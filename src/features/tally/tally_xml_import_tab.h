#pragma once

#include "core/services/tally_xml.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class ProgressStrip;
class QLabel;
class QPushButton;
class SpinnerRing;
class TallyCountChip;
class TallyLogSection;

// The "XML Import" tab of the Tally page: the user picks a Tally XML export,
// the file is read and parsed off the UI thread, the records found are
// counted, and "Import into Veltrona" posts each one to the business server
// in turn, logging what happened. The records, counts and file name stay
// after an import, so the same file can be imported again.
class TallyXmlImportTab : public QWidget {
    Q_OBJECT
public:
    explicit TallyXmlImportTab(QWidget* parent = nullptr);

    QStringList log() const;
    bool importing() const { return m_importing; }
    bool reading() const { return m_reading; }
    // Parties, products, invoices and payments found; none until a file was read.
    std::optional<std::array<int, 4>> counts() const { return m_counts; }
    QString fileName() const { return m_fileName; }

    QCoro::Task<> pickFile();
    QCoro::Task<> runImport();

private:
    void addLog(const QString& message);
    void clearLog();
    void refresh();
    void keepKeyboard();

    bool m_importing = false;
    bool m_reading = false;
    std::optional<std::array<int, 4>> m_counts;
    QString m_fileName;
    std::optional<tally_xml::Records> m_records;

    QPushButton* m_pick = nullptr;
    ProgressStrip* m_readProgress = nullptr;
    QWidget* m_fileBox = nullptr;
    QLabel* m_fileLabel = nullptr;
    QWidget* m_found = nullptr;
    std::array<TallyCountChip*, 4> m_chips{};
    QPushButton* m_import = nullptr;
    SpinnerRing* m_importSpinner = nullptr;
    ProgressStrip* m_importProgress = nullptr;
    TallyLogSection* m_logSection = nullptr;
};
