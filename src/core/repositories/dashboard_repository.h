#pragma once

#include "core/models/dashboard_summary.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

// The client's access to the server module "/dashboard.php": the figures of
// the home screen for one period. The figures are always read fresh; the last
// ones read are also kept on this machine for the session, so that a
// returning user's home screen paints them before the server has answered.
class DashboardRepository : public RepositoryBase {
public:
    static DashboardRepository& instance();

    // GET /dashboard.php?period=<key>. A reply whose data is neither an
    // object nor missing/null raises ParseError; missing data is an empty
    // summary (every figure 0). The reply's figures are kept for keptFigures
    // (a failure to keep them is logged, not raised).
    QCoro::Task<DashboardSummary> getSummary(QString period);
    // Keeps the overdue count read beside the summary, for keptFigures.
    // Never throws.
    QCoro::Task<> keepOverdueCount(int count);

    struct KeptFigures {
        DashboardSummary summary;
        int overdueCount = 0;
    };
    // The figures of the period's last summary read in this session's scope;
    // none when none were kept or they cannot be read. Never throws. Read on
    // the calling thread (a small local read), so that a screen built with
    // them paints them in its first frame.
    std::optional<KeptFigures> keptFigures(const QString& period);

private:
    explicit DashboardRepository(ApiService& api) : RepositoryBase(api) {}
};
