#pragma once

#include "core/models/business_profile.h"
#include "core/services/business_images.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CategoryField;
class ImageCard;
class SpinnerRing;
struct BusinessProfile;

// Creates or edits the profile of the current business (name, GSTIN,
// contact, address, state, type, category, logo and signature) and sends it
// to the server in one request; on success the session holds the saved
// business and the dashboard takes this page's place.
//
// isNewBusiness: "Add New Business" from the settings (the current business
// is ignored and the server creates another one). Otherwise the current
// business is edited, or the first one created when there is none yet.
//
// The logo and signature copies belong to one business (BusinessImages). An
// image picked before the business has an id waits in a staging file and
// becomes that business's copy once the save has answered with its id, so
// creating a second business never replaces the logo of the one in use.
class BusinessSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit BusinessSetupScreen(bool isNewBusiness, QWidget* parent = nullptr);

    static const QStringList& businessTypes();
    static const QStringList& categories();

    bool isNewBusiness() const { return m_isNewBusiness; }
    bool isSaving() const { return m_saving; }
    const QString& gstinNote() const { return m_gstinNote; }
    const std::optional<QString>& chosenState() const { return m_state; }
    const QString& businessType() const { return m_type; }
    const std::optional<QString>& category() const { return m_category; }
    // As picking an entry of the category menu.
    void setCategory(const QString& category);
    const std::optional<QString>& logoFile() const { return m_logoFile; }
    const std::optional<QString>& signatureFile() const { return m_signatureFile; }

    // The fields of the request body as they stand (without the images).
    BusinessSetupFields formBody() const;

    // The button handlers; each catches its own failures.
    QCoro::Task<> pickLogo();
    QCoro::Task<> pickSignature();
    void removeLogo();
    void removeSignature();
    QCoro::Task<> save();

signals:
    // The server saved the business and the session holds it.
    void saved(const BusinessProfile& business);

private:
    using Kind = BusinessImages::Kind;

    void fillFromCurrentBusiness();
    QCoro::Task<> loadImage(Kind kind, QString path);
    QCoro::Task<> pickImage(Kind kind);
    void removeImage(Kind kind);
    void commitImages(const BusinessProfile& savedBusiness);
    void gstinEdited();
    bool validate();
    void navigateAfterSetup();
    void refresh();

    std::optional<QString>& fileOf(Kind kind) {
        return kind == Kind::Logo ? m_logoFile : m_signatureFile;
    }

    bool m_isNewBusiness;
    // The business whose copies are written at once (editing it); none while
    // creating one, whose picks wait in the staging files.
    std::optional<qint64> m_editedBusinessId;
    std::optional<QString> m_state;
    QString m_gstinNote;
    QString m_type = QStringLiteral("Retail");
    std::optional<QString> m_category;
    bool m_saving = false;
    bool m_pickingLogo = false;
    bool m_pickingSignature = false;
    std::optional<QString> m_logoFile;
    std::optional<QString> m_signatureFile;
    QString m_nameError;
    QString m_gstinError;

    QLineEdit* m_name = nullptr;
    QLabel* m_nameErrorLabel = nullptr;
    QComboBox* m_typeBox = nullptr;
    CategoryField* m_categoryField = nullptr;
    QLineEdit* m_gstin = nullptr;
    QLabel* m_gstinHelp = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QPlainTextEdit* m_address = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_pincode = nullptr;
    QComboBox* m_stateBox = nullptr;
    ImageCard* m_logoCard = nullptr;
    ImageCard* m_signatureCard = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_saveRing = nullptr;
};
