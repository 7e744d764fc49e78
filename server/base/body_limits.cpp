#include "base/body_limits.h"

#include <QSet>

namespace srv::body_limits {

namespace {

// The modules whose writes are one record's form, with the actions of theirs
// that carry more (lists of rows, Tally vouchers, images and backups).
struct FormModule {
    const char* module;
    QSet<QString> larger;
};

const QList<FormModule>& formModules() {
    static const QList<FormModule> modules = {
        {"auth", {}},
        {"parties", {QStringLiteral("import_parties"), QStringLiteral("upsert_from_tally")}},
        {"cheques", {}},
        {"settings",
         {QStringLiteral("setup_business"), QStringLiteral("save_general_settings"),
          QStringLiteral("save_invoice_settings"), QStringLiteral("import_settings"),
          QStringLiteral("restore"), QStringLiteral("restore_upload")}},
    };
    return modules;
}

}  // namespace

qint64 forAction(const Action& action) {
    if (action.access == Access::Public)
        return kPublicBytes;
    for (const FormModule& m : formModules()) {
        if (action.module == QLatin1String(m.module))
            return m.larger.contains(action.action) ? kLargeBytes : kFormBytes;
    }
    return kLargeBytes;
}

}  // namespace srv::body_limits
