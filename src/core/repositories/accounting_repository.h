#pragma once

#include "core/models/gst_returns.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>

// The client's access to the overview and GST returns of "/accounting.php".
// Nothing is cached: these screens read fresh figures each time they load.
class AccountingRepository : public RepositoryBase {
public:
    static AccountingRepository& instance();

    // GET /accounting.php?action=summary: the reply's `data` (empty when
    // missing); a `data` that is not an object raises ParseError.
    QCoro::Task<ReportsOverview> getOverview();
    // GET /accounting.php?action=gst_reports&month=<m>&year=<y>: `gstr1` and
    // `gstr3b` (each empty when missing or not an object).
    QCoro::Task<GstReturnFigures> getGstReturns(int month, int year);
    // GET /accounting.php?action=gstr1_json&month=<m>&year=<y>, read from the
    // reply's bytes so the file keeps the server's member order and numbers.
    QCoro::Task<gst_returns::Gstr1File> getGstr1File(int month, int year);

private:
    explicit AccountingRepository(ApiService& api) : RepositoryBase(api) {}
};
