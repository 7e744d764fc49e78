#pragma once

// The invoice settings of a business (numbering, printed texts, bank
// details, layout) as the invoice settings screen holds them, the sample
// document its preview and thermal test print on, and the replies of the
// settings-file actions. Decided without widgets.

#include "core/pdf/document_input.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

struct InvoiceSettings {
    QString invoicePrefix = QStringLiteral("INV");
    QString quotationPrefix = QStringLiteral("QUO");
    QString proformaPrefix = QStringLiteral("PRO");
    QString terms = QStringLiteral("Payment due within 30 days.");
    QString footer = QStringLiteral("Thank you for your business!");
    QString bankName;
    QString bankAccount;
    QString bankIfsc;
    QString bankBranch;
    QString templateName = QStringLiteral("classic");

    // The reply's "settings" (missing or not an object: none), each key's
    // value as sent or its default when missing. A value that is not a text
    // raises AppError.
    static InvoiceSettings fromReply(const QJsonObject& reply);
    // The save's body: every text trimmed, the IFSC also in upper case, the
    // template's name, and "logo_base64" only when `logoBase64` is not empty.
    QJsonObject saveBody(const QString& logoBase64) const;
};

// The answer to a save or a file action the server answered.
struct SettingsWriteResult {
    bool success = false;
    QString message;  // the reply's "message"; empty when it had none
    static SettingsWriteResult fromJson(const QJsonObject& reply);
};

// The reply to "backup" or "export_settings": the object under `member`
// (missing: an empty object; anything else raises AppError), carried
// unchanged into the file.
struct SettingsFileReply {
    bool success = false;
    QString message;
    QJsonObject content;
    static SettingsFileReply fromJson(const QJsonObject& reply, const QString& member);
};

namespace invoice_settings {

// The eight layouts the screen offers, in order.
struct TemplateChoice {
    InvoiceTemplate value;
    QString displayName;  // "GST Pro"
    QString description;
};
const QList<TemplateChoice>& templateChoices();
// A stored name compared exactly (case-sensitive); anything else is classic.
InvoiceTemplate templateFromName(const QString& stored);
const TemplateChoice& choiceOf(InvoiceTemplate value);

// The thermal paper sizes: stored value and label ("80mm", "3-inch (80mm)").
struct PaperSize {
    QString value;
    QString label;
};
const QList<PaperSize>& paperSizes();
// The roll format of a paper size: 58 mm with 3 mm margins, 112 mm with 5 mm,
// anything else 80 mm with 4 mm.
struct RollFormat {
    double widthMm = 80;
    double marginMm = 4;
};
RollFormat rollFormat(const QString& paperSize);
constexpr int kMinCopies = 1;
constexpr int kMaxCopies = 5;

// The business the preview and the test print show: fixed sample details,
// the bank texts as typed (the sample's own where a text is empty), and
// "logo_bytes" only with a logo.
struct BankTexts {
    QString name, account, ifsc, branch;
};
QVariantMap sampleBusiness(const BankTexts& bank, const std::optional<QByteArray>& logo);
// The fixed sample invoice and its three items.
const QVariantMap& sampleInvoice();
const QVariantList& sampleItems();

}  // namespace invoice_settings
