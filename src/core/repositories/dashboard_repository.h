#pragma once

#include "core/models/dashboard_summary.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QString>

// The client's access to the server module "/dashboard.php": the figures of
// the home screen for one period. Nothing is cached: the dashboard is always
// read fresh.
class DashboardRepository : public RepositoryBase {
public:
    static DashboardRepository& instance();

    // GET /dashboard.php?period=<key>. A reply whose data is neither an
    // object nor missing/null raises ParseError; missing data is an empty
    // summary (every figure 0).
    QCoro::Task<DashboardSummary> getSummary(QString period);

private:
    explicit DashboardRepository(ApiService& api) : RepositoryBase(api) {}
};
