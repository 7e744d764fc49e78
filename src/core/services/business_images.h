#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The local copies of a business's logo and signature that printed documents
// use. Each copy belongs to one business: its file name carries the business
// id ("business_profile_logo_7.png", "business_signature_7.png" in the
// documents folder), so a second business on the same installation never
// prints the first one's images. The preferences "business_logo_path" and
// "business_signature_path" point at the copies of the business in use.
class BusinessImages {
public:
    enum class Kind { Logo, Signature };

    static QString preferenceKey(Kind kind);
    static QString fileName(Kind kind, qint64 businessId);
    // The copy's full path in the documents folder.
    static QString filePath(Kind kind, qint64 businessId);
    // A place for an image picked before its business has an id (a business
    // being created); kept in the private application-support folder.
    static QString stagingPath(Kind kind);

    // The business's `id`, when it has a usable one.
    static std::optional<qint64> businessId(const std::optional<QJsonObject>& business);

    // The business's copy when it exists: the preference's path when that is
    // the business's own file, else the business's file in the documents
    // folder. None for a business without an id or without a copy.
    static std::optional<QString> currentPath(Kind kind,
                                              const std::optional<QJsonObject>& business);
};
