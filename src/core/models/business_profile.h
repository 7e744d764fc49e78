#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One business as the session keeps it: the profile fields read leniently,
// and the record itself with every key the server sent, which is what the
// session stores and hands back.
struct BusinessProfile {
    std::optional<qint64> id;  // a whole number above zero, as a number or as text
    QString name;
    QString gstin;
    bool hasGstin = false;  // the record names a GSTIN (not null), even an empty one
    QString phone;
    QString email;
    QString address;
    QString city;
    QString state;
    QString pincode;
    QString type;                     // empty when the record has none
    std::optional<QString> category;  // only a non-empty text counts
    QJsonObject record;

    // Never fails. Text fields: a text as it is, missing or null as "", any
    // other value by its text form.
    static BusinessProfile fromJson(const QJsonObject& o);
    QJsonObject toJson() const { return record; }
};

// The profile fields a business setup sends, as the setup form holds them:
// every value a text, except the state, null while none is chosen; the
// category only when one is chosen; `create_new` (true) only when the setup
// makes a further business.
struct BusinessSetupFields {
    QString name;
    QString gstin;
    QString phone;
    QString email;
    QString address;
    QString city;
    std::optional<QString> state;
    QString pincode;
    QString type;
    std::optional<QString> category;
    bool createNew = false;

    QJsonObject toJson() const;

    friend bool operator==(const BusinessSetupFields&, const BusinessSetupFields&) = default;
};

// The server's answer to a business setup.
struct BusinessSetupResult {
    bool accepted = false;  // `success` is the JSON value true, nothing else
    QString message;        // the server's text when it is a non-blank text, else ""
    // The saved business: the reply's `business` object, or else the fields
    // sent; never with image bytes or request flags.
    BusinessProfile business;
    std::optional<QString> token;  // a new session token, when the reply has a non-empty one
    std::optional<QString> role;   // the user's role in the business, when the reply has one

    static BusinessSetupResult fromJson(const QJsonObject& reply, const QJsonObject& sent);
};
