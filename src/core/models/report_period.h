#pragma once

#include <QDate>
#include <QList>
#include <QString>

// A report's period and the quick choices every report screen offers before
// "Custom range…": this month, last month, this quarter and this financial
// year (1 April to 31 March), each worked out from today's date.
struct ReportPeriod {
    QDate from;
    QDate to;
    friend bool operator==(const ReportPeriod&, const ReportPeriod&) = default;
};

struct ReportPeriodPreset {
    QString key;    // this_month, last_month, this_quarter, this_fy
    QString label;  // English
    ReportPeriod period;

    static QList<ReportPeriodPreset> all(const QDate& today);
};
