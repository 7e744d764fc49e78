#pragma once

#include "core/models/invoice_settings.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class DetailBody;
class ImageCard;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class SpinnerRing;
class ToggleSwitch;

// "Invoice Settings" ("/settings/invoice"): how the business's documents are
// numbered and printed. The prefixes, texts, bank details, layout and logo
// are kept by the server; the layout is mirrored in the preference
// "invoice_template" for every screen that prints, and the thermal printer's
// paper, copies and auto-cut are this computer's preferences. The logo is
// the business's own copy (BusinessImages), taken or removed at once; the
// rest waits for a save, and leaving with edits not saved asks first.
//
// "Preview" shows the chosen layout on a sample invoice; "Test Thermal Print"
// prints the sample as a receipt on the chosen roll. Both use what the
// screen shows, saved or not.
class InvoiceSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceSettingsScreen(QWidget* parent = nullptr);

    // The nine texts, in the order of the save's keys.
    enum Field {
        InvoicePrefix,
        QuotationPrefix,
        ProformaPrefix,
        Terms,
        Footer,
        BankName,
        BankAccount,
        BankIfsc,
        BankBranch
    };
    QString fieldText(Field field) const;
    void setFieldText(Field field, const QString& text);
    QWidget* fieldWidget(Field field) const;

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    QString errorText() const { return m_error; }
    InvoiceTemplate currentTemplate() const { return m_template; }
    QString paperSize() const { return m_paperSize; }
    int copies() const { return m_copies; }
    bool autoCut() const { return m_autoCut; }
    const std::optional<QString>& logoFile() const { return m_logoFile; }
    // The settings as the fields now stand (not trimmed).
    InvoiceSettings edited() const;
    bool hasUnsavedChanges() const;

    QComboBox* templateBox() const { return m_templateBox; }
    QLabel* templateStrip() const { return m_strip; }
    QComboBox* paperBox() const { return m_paperBox; }
    QPushButton* minusButton() const { return m_minus; }
    QPushButton* plusButton() const { return m_plus; }
    QLabel* copiesLabel() const { return m_copiesLabel; }
    ToggleSwitch* autoCutSwitch() const { return m_autoCutSwitch; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* saveAction() const { return m_saveAction; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* testPrintButton() const { return m_testPrint; }
    ImageCard* logoCard() const { return m_logoCard; }
    QWidget* errorView() const;

    // The operations behind the controls; none throws.
    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> pickLogo();
    void removeLogo();
    QCoro::Task<> previewTemplate();
    QCoro::Task<> testThermalPrint();
    // The sample business the preview and the test print show; raises
    // AppError when the logo file cannot be read.
    QCoro::Task<QVariantMap> buildSampleBusiness();

signals:
    void loadFinished();
    void saveFinished();
    void logoFinished();
    void previewFinished();
    void printFinished();

private:
    void showForm(const InvoiceSettings& settings);
    void refresh();
    QCoro::Task<> loadLogoFile();
    void setSaving(bool saving);

    // State
    bool m_loading = true;
    bool m_saving = false;
    bool m_logoBusy = false;
    QString m_error;
    InvoiceTemplate m_template = InvoiceTemplate::classic;
    QString m_paperSize = QStringLiteral("80mm");
    bool m_autoCut = true;
    int m_copies = 1;
    std::optional<QString> m_logoFile;
    // What the server and the preferences hold, for "unsaved changes".
    InvoiceSettings m_saved;
    QString m_savedPaper = QStringLiteral("80mm");
    bool m_savedAutoCut = true;
    int m_savedCopies = 1;

    // Controls
    DetailBody* m_body = nullptr;
    QWidget* m_form = nullptr;
    QList<QWidget*> m_fields;  // QLineEdit or QPlainTextEdit, by Field
    QComboBox* m_templateBox = nullptr;
    QLabel* m_strip = nullptr;
    QPushButton* m_preview = nullptr;
    ImageCard* m_logoCard = nullptr;
    QComboBox* m_paperBox = nullptr;
    QPushButton* m_minus = nullptr;
    QPushButton* m_plus = nullptr;
    QLabel* m_copiesLabel = nullptr;
    ToggleSwitch* m_autoCutSwitch = nullptr;
    QPushButton* m_testPrint = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_saveAction = nullptr;
    SpinnerRing* m_saveRing = nullptr;
    SpinnerRing* m_saveActionRing = nullptr;
};
