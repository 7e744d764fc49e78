#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One user of the business as the users list shows it. The role is kept as
// sent; a missing one reads "staff".
struct BusinessUser {
    QString id;  // the server's id in its text form, sent back as it is
    QString name;
    QString email;
    QString role = QStringLiteral("staff");

    static BusinessUser fromJson(const QJsonObject& o);

    // The badge letter: the name's first character in capitals, "U" without one.
    QString initial() const;
    // The role box text: the role in capitals.
    QString roleLabel() const { return role.toUpper(); }
    // The owner's row offers nothing: the owner's role stays and the owner
    // is never removed.
    bool hasMenu() const { return role != QLatin1String("owner"); }
    // The roles the menu offers, in order, leaving out the present one
    // ("accountant", "manager", "staff"; never "owner").
    QStringList otherRoles() const;

    // The roles a user can be given, as sent, in the order they are offered.
    static QStringList assignableRoles();
    // "Accountant" for "accountant".
    static QString roleName(const QString& role);

    friend bool operator==(const BusinessUser&, const BusinessUser&) = default;
};

// The answer to a write of the users screen: taken, or refused with the
// server's reason ("Failed" when it gave none).
struct UserWriteResult {
    bool accepted = false;
    QString message;

    static UserWriteResult fromJson(const QJsonObject& reply);
};
