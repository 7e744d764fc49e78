#pragma once

#include "core/export/export_format.h"
#include "core/models/salesman.h"
#include "core/models/table_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One salesman's line of the commission report, as the server computed it.
struct CommissionRow {
    QString name;
    double commissionPct = 0;
    QJsonValue invoices;  // as received: shown and exported as it came
    double taxable = 0;
    double billed = 0;
    double commissionBase = 0;  // the taxable value the commission is on
    double commission = 0;

    // Never fails: numbers read leniently, 0 when missing or unreadable.
    static CommissionRow fromJson(const QJsonObject& o);
};

// The commission report of one period and basis.
struct CommissionReport {
    QList<CommissionRow> rows;
    double totalCommission = 0;
};

// What commission is worked out on.
enum class CommissionBasis { Invoiced, Collected };

namespace SalesmanDisplay {

// The server's name of a basis: "invoiced" or "collected".
QString basisKey(CommissionBasis basis);

// A rate in its shortest decimal form with at least one decimal: 2.5, 3.0.
QString rateText(double pct);

// The salesman card's second line: "2.5% commission", then " • " and the
// phone when there is one.
QString subtitle(const Salesman& s);

// The confirmation of removing a salesman.
QString removeTitle(const Salesman& s);

// The commission table. On screen: Salesman, %, Invoices, Taxable (the
// commission base) and Commission, amounts as money. In files: Salesman,
// Commission %, Invoices, Taxable, Billed, Commission base and Commission,
// every figure a number, the invoice count as received.
void commissionTable(TableModel& model, const CommissionReport& report);

}  // namespace SalesmanDisplay
