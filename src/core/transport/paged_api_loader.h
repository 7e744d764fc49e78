#pragma once

#include <QJsonArray>
#include <QString>
#include <qcoro/qcorotask.h>

// Fetches every row of a paged server list, 200 rows a request.
class PagedApiLoader {
public:
    static constexpr int kPageSize = 200;
    static QCoro::Task<QJsonArray> fetchAll(QString path);
};
