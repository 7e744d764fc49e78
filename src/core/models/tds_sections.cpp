/*
 * Holds the fixed table of tax sections with their default percentages and finds one by its code.
 * The table is built on the first call and lives until the program ends, so the pointers handed
 * out stay valid.
 */
#include "core/models/tds_sections.h"

const QList<TdsSection>& tdsSections() {
    static const QList<TdsSection> sections{
        {QString(), QStringLiteral("No TDS"), Money()},
        {QStringLiteral("194C"), QStringLiteral("194C — Contractor (1% individual / 2% company)"),
         Money::fromString(QLatin1String("1.0"))},
        {QStringLiteral("194J"), QStringLiteral("194J — Professional / technical fees"), Money(10)},
        {QStringLiteral("194H"), QStringLiteral("194H — Commission / brokerage"), Money(2)},
        {QStringLiteral("194I"), QStringLiteral("194I — Rent"), Money(10)},
        {QStringLiteral("194Q"), QStringLiteral("194Q — Purchase of goods"),
         Money::fromString(QLatin1String("0.1"))},
    };
    return sections;
}

const TdsSection* tdsSection(const QString& code) {
    // The match is exact, case included: "194c" finds nothing.
    for (const TdsSection& s : tdsSections())
        if (s.code == code)
            return &s;
    return nullptr;
}
