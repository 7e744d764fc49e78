#pragma once

// The GST returns of every month the walk spans, one row each: the
// electronic credit ledger runs from month to month without a rupee made
// or lost, and the annual return adds up the months' returns.

#include "server/books_agree_model.h"

namespace test_books_agree {

namespace {

// The months of this financial year up to today, each month's GSTR-3B.
QList<std::pair<QDate, QJsonObject>> gstMonths(Context& c) {
    QList<std::pair<QDate, QJsonObject>> out;
    for (QDate month = fyStart(c.today); month <= c.today; month = month.addMonths(1))
        out.append(
            {month, c.books
                        .get(QStringLiteral("/accounting.php?action=gst_reports&month=%1&year=%2")
                                 .arg(month.month())
                                 .arg(month.year()))
                        .value("gstr3b")
                        .toObject()});
    return out;
}

// A head of a part of a month's credit ledger (brought_forward, …).
qint64 ledgerHead(const QJsonObject& g3b, const char* part, const char* head) {
    return paiseOf(g3b.value("credit_ledger")
                       .toObject()
                       .value(QLatin1String(part))
                       .toObject()
                       .value(QLatin1String(head)));
}

const char* const kHeads[] = {"igst", "cgst", "sgst"};

// The tax of a GSTR-1 file's section by head (IGST, CGST, SGST): every item
// of it, wherever the section nests them (an invoice's or a note's items,
// or a B2CS row itself).
void fileTax(const QJsonValue& v, int sign, qint64 (&heads)[3]) {
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray()) fileTax(e, sign, heads);
        return;
    }
    if (!v.isObject())
        return;
    const QJsonObject o = v.toObject();
    const QJsonObject taxed = o.contains("itm_det") ? o.value("itm_det").toObject()
                              : o.contains("txval") ? o
                                                    : QJsonObject();
    if (!taxed.isEmpty()) {
        heads[0] += sign * paiseOf(taxed.value("iamt"));
        heads[1] += sign * paiseOf(taxed.value("camt"));
        heads[2] += sign * paiseOf(taxed.value("samt"));
        return;
    }
    for (const QJsonValue& e : o) fileTax(e, sign, heads);
}

// Tax that credit notes took back beyond their head's tax is the head's
// own: each month it is brought forward, grows by the month's negative tax,
// pays the month's tax of its head before any credit or cash and is carried
// forward; no month pays a head through credit or cash while some is left.
QString negativeLiabilityCarried(Context& c) {
    QStringList wrong;
    const auto months = gstMonths(c);
    for (qsizetype i = 0; i < months.size(); ++i) {
        const auto& [month, g3b] = months[i];
        const QString at = month.toString("MM-yyyy");
        for (const char* head : kHeads) {
            const QString h = QLatin1String(head);
            const qint64 brought = ledgerHead(g3b, "negative_brought_forward", head);
            const qint64 own =
                std::max<qint64>(0, -paiseOf(g3b.value(QStringLiteral("outward_") + h)));
            const qint64 used = ledgerHead(g3b, "paid_through_negative", head);
            const qint64 carried = ledgerHead(g3b, "negative_carried_forward", head);
            if (const QString d = differ(
                    {at + QStringLiteral(" %1 negative brought + own − used").arg(h), "carried"},
                    {brought + own - used, carried});
                !d.isEmpty())
                wrong << d;
            if (used < 0 || carried < 0)
                wrong << QStringLiteral("%1 %2 negative used %3, carried %4")
                             .arg(at, h, rupeesText(used), rupeesText(carried));
            const qint64 paid = ledgerHead(g3b, "paid_through_credit", head) +
                                ledgerHead(g3b, "paid_in_cash", head);
            if (carried > 0 && paid > 0)
                wrong << QStringLiteral(
                             "%1 %2 paid %3 through credit and cash with %4 taken back "
                             "by notes carried forward")
                             .arg(at, h, rupeesText(paid), rupeesText(carried));
            if (i > 0)
                if (const QString d =
                        differ({QStringLiteral("%1 %2 negative carried")
                                    .arg(months[i - 1].first.toString("MM-yyyy"), h),
                                at + QStringLiteral(" brought")},
                               {ledgerHead(months[i - 1].second, "negative_carried_forward", head),
                                brought});
                    !d.isEmpty())
                    wrong << d;
        }
    }
    return wrong.mid(0, 3).join(QStringLiteral("; "));
}

// Over the months walked, head by head, the cash paid is the output tax
// (net of credit notes, with credit reversed beyond what was claimed) less
// the credit used, and not a paisa more: what notes took back and no month
// has used yet is the only difference, and it is still carried.
QString spanCashIsTaxLessCredit(Context& c) {
    const auto months = gstMonths(c);
    if (months.isEmpty())
        return {};
    QStringList wrong;
    for (const char* head : kHeads) {
        const QString h = QLatin1String(head);
        qint64 cash = 0, tax = 0, creditUsed = 0;
        for (const auto& [month, g3b] : months) {
            cash += ledgerHead(g3b, "paid_in_cash", head);
            creditUsed += ledgerHead(g3b, "paid_through_credit", head);
            tax += paiseOf(g3b.value(QStringLiteral("outward_") + h)) +
                   std::max<qint64>(0, -(ledgerHead(g3b, "brought_forward", head) +
                                         paiseOf(g3b.value(QStringLiteral("itc_") + h))));
        }
        const qint64 negativeIn =
            ledgerHead(months.constFirst().second, "negative_brought_forward", head);
        const qint64 negativeOut =
            ledgerHead(months.constLast().second, "negative_carried_forward", head);
        if (const QString d = differ({QStringLiteral("Σ %1 cash").arg(h),
                                      "Σ tax − Σ credit used + negative still carried"},
                                     {cash, tax - creditUsed + negativeOut - negativeIn});
            !d.isEmpty())
            wrong << d;
    }
    return wrong.mid(0, 3).join(QStringLiteral("; "));
}

const QList<Invariant> kGstMonthInvariants = {
    {"each month: paid through credit + in cash = tax payable", kOften,
     [](Context& c) {
         QStringList wrong;
         for (const auto& [month, g3b] : gstMonths(c)) {
             for (const char* head : kHeads) {
                 // A head's tax counts when above nothing; credit that went
                 // below nothing (more reversed than claimed) is tax too;
                 // what notes took back before pays its part first.
                 const qint64 credit =
                     ledgerHead(g3b, "brought_forward", head) +
                     paiseOf(g3b.value(QStringLiteral("itc_") + QLatin1String(head)));
                 const qint64 payable =
                     std::max<qint64>(
                         0, paiseOf(g3b.value(QStringLiteral("outward_") + QLatin1String(head)))) +
                     std::max<qint64>(0, -credit) - ledgerHead(g3b, "paid_through_negative", head);
                 if (const QString d =
                         differ({QStringLiteral("%1 %2 through credit + cash")
                                     .arg(month.toString("MM-yyyy"), QLatin1String(head)),
                                 "payable"},
                                {ledgerHead(g3b, "paid_through_credit", head) +
                                     ledgerHead(g3b, "paid_in_cash", head),
                                 payable});
                     !d.isEmpty())
                     wrong << d;
             }
             // Credit is only used or carried: what came in and was not
             // used goes out.
             qint64 in = 0, used = 0, out = 0;
             for (const char* head : kHeads) {
                 in += std::max<qint64>(
                     0, ledgerHead(g3b, "brought_forward", head) +
                            paiseOf(g3b.value(QStringLiteral("itc_") + QLatin1String(head))));
                 used += ledgerHead(g3b, "paid_through_credit", head);
                 out += ledgerHead(g3b, "carried_forward", head);
             }
             if (const QString d =
                     differ({QStringLiteral("%1 credit in − used").arg(month.toString("MM-yyyy")),
                             "carried forward"},
                            {in - used, out});
                 !d.isEmpty())
                 wrong << d;
             if (const QString d = differ(
                     {QStringLiteral("%1 net_tax").arg(month.toString("MM-yyyy")), "paid in cash"},
                     {paiseOf(g3b.value("net_tax")), ledgerHead(g3b, "paid_in_cash", "igst") +
                                                         ledgerHead(g3b, "paid_in_cash", "cgst") +
                                                         ledgerHead(g3b, "paid_in_cash", "sgst")});
                 !d.isEmpty())
                 wrong << d;
         }
         return wrong.mid(0, 3).join(QStringLiteral("; "));
     }},
    {"each month brings forward what the month before carried", kOften,
     [](Context& c) {
         QStringList wrong;
         const auto months = gstMonths(c);
         for (qsizetype i = 1; i < months.size(); ++i)
             for (const char* head : kHeads)
                 if (const QString d = differ(
                         {QStringLiteral("%1 %2 carried")
                              .arg(months[i - 1].first.toString("MM-yyyy"), QLatin1String(head)),
                          QStringLiteral("%1 brought").arg(months[i].first.toString("MM-yyyy"))},
                         {ledgerHead(months[i - 1].second, "carried_forward", head),
                          ledgerHead(months[i].second, "brought_forward", head)});
                     !d.isEmpty())
                     wrong << d;
         return wrong.mid(0, 3).join(QStringLiteral("; "));
     }},
    {"each month: GSTR-1 file's tax by head = GSTR-3B's outward tax", kSeldom,
     [](Context& c) {
         QStringList wrong;
         for (const auto& [month, g3b] : gstMonths(c)) {
             const QJsonObject file =
                 c.books
                     .get(QStringLiteral("/accounting.php?action=gstr1_json&month=%1&year=%2")
                              .arg(month.month())
                              .arg(month.year()))
                     .value("json")
                     .toObject();
             qint64 heads[3] = {};
             for (const char* section : {"b2b", "b2cl", "b2cs"})
                 fileTax(file.value(QLatin1String(section)), 1, heads);
             for (const char* section : {"cdnr", "cdnur"})
                 fileTax(file.value(QLatin1String(section)), -1, heads);
             for (int h = 0; h < 3; ++h)
                 if (const QString d =
                         differ({QStringLiteral("%1 GSTR-1 %2")
                                     .arg(month.toString("MM-yyyy"), QLatin1String(kHeads[h])),
                                 "3B"},
                                {heads[h], paiseOf(g3b.value(QStringLiteral("outward_") +
                                                             QLatin1String(kHeads[h])))});
                     !d.isEmpty())
                     wrong << d;
         }
         return wrong.mid(0, 3).join(QStringLiteral("; "));
     }},
    {"GSTR-9 = Σ the months' returns", kSeldom,
     [](Context& c) {
         const QJsonObject data = c.books
                                      .get(QStringLiteral("/business_tools.php?action=gstr9&fy=%1")
                                               .arg(fyStart(c.today).year()))
                                      .value("data")
                                      .toObject();
         const QJsonObject t9 = data.value("table9").toObject();
         QHash<QString, qint64> months;  // the months' sums by what they are
         qint64 taxable = 0, nil = 0;
         for (const auto& [month, g3b] : gstMonths(c)) {
             taxable += paiseOf(g3b.value("outward_taxable"));
             nil += paiseOf(g3b.value("outward_nil_exempt"));
             for (const char* head : kHeads) {
                 const QString h = QLatin1String(head);
                 months[QStringLiteral("payable.") + h] +=
                     ledgerHead(g3b, "paid_through_credit", head) +
                     ledgerHead(g3b, "paid_in_cash", head);
                 months[QStringLiteral("paid_itc.") + h] +=
                     ledgerHead(g3b, "paid_through_credit", head);
                 months[QStringLiteral("net.") + h] += ledgerHead(g3b, "paid_in_cash", head);
             }
         }
         QStringList wrong;
         for (auto it = months.cbegin(); it != months.cend(); ++it) {
             const QString part = it.key().section(QLatin1Char('.'), 0, 0);
             const QString head = it.key().section(QLatin1Char('.'), 1);
             if (const QString d =
                     differ({QStringLiteral("table 9 ") + it.key(), "Σ months"},
                            {paiseOf(t9.value(part).toObject().value(head)), it.value()});
                 !d.isEmpty())
                 wrong << d;
         }
         const QString t4 =
             differ({"table 4 taxable", "Σ 3.1(a)"},
                    {paiseOf(data.value("table4").toObject().value("total_taxable")), taxable});
         const QString t5 =
             differ({"table 5 nil-rated", "Σ 3.1(c)"},
                    {paiseOf(data.value("table5").toObject().value("nil_rated")), nil});
         wrong << t4 << t5;
         wrong.removeAll(QString());
         return wrong.mid(0, 3).join(QStringLiteral("; "));
     }},
    {"each month's negative liability carried and used before credit or cash", kOften,
     negativeLiabilityCarried},
    {"over the months: Σ cash = Σ output tax − Σ credit used", kOften, spanCashIsTaxLessCredit},
};

}  // namespace

}  // namespace test_books_agree
