#pragma once

// A business of the GST tests: its owner signed in, its GSTIN and state set,
// and the parties and products its documents need, added the way the app
// adds them.

#include "support/test_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace test {

class GstBusiness {
public:
    GstBusiness(TestServer& server, const QString& name, const QString& email, const QString& gstin,
                const QString& state);

    TestServer& server;
    QString token;
    qint64 id = 0;

    // A GSTIN of the state code and PAN whose check character is right, or,
    // with `broken`, one whose check character is wrong but whose shape is not.
    static QString gstin(const QString& state, const QString& pan, bool broken = false);

    // A customer or vendor with its GSTIN (empty: unregistered) and state.
    qint64 party(const QString& type, const QString& name, const QString& gstin,
                 const QString& state) const;
    // A product with its HSN code and unit that keeps no stock.
    qint64 product(const QString& name, const QString& hsn, const QString& unit) const;
    // A document line as the entry forms send it: quantity, price and GST rate.
    static QJsonObject line(qint64 product, const QString& qty, const QString& price,
                            const QString& rate);
    // The lines of a ledger entry a document posted, by account (system
    // key): debits above 0, credits below.
    QMap<QString, qint64> posting(const QString& source, const QString& number) const;

    // Our names of the documents made through make() → their numbers.
    QHash<QString, QString> numbers;
    // A document made through the server, its number (the reply's `key`, or
    // that object's invoice_number) kept under our `name`; answers its id.
    qint64 make(const QString& path, const QJsonObject& body, const char* key, const QString& name);
    // A tax invoice on credit without round-off, taxed IGST when `inter`.
    qint64 sell(const QString& name, qint64 customer, const QString& date, bool inter,
                const QJsonArray& items);
    // A read that should answer: its reply.
    QJsonObject get(const QString& path) const;
    // `text` with our names of documents (@INV-1") turned into their numbers.
    QString withNumbers(QString text) const;
};

}  // namespace test
