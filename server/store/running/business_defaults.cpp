#include "store/running/areas.h"

namespace srv::running {

// What every business has from its first moment: the main godown (it holds
// whatever of a product's stock no other godown holds) and the default chart
// of accounts. Nothing to rebuild: the rows are the business's own from then
// on.
RunningArea businessDefaults() {
    return {
        QStringLiteral("business defaults"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER businesses_main_godown AFTER INSERT ON businesses BEGIN
    INSERT INTO godowns (business_id, name, is_default) VALUES (NEW.id, 'Main Godown', 1);
END;
CREATE TRIGGER businesses_default_chart AFTER INSERT ON businesses BEGIN
    INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group, system_key)
        SELECT NEW.id, name, account_type, account_code, parent_group, system_key
          FROM default_ledger_accounts ORDER BY account_code;
END;
)SQL"),
        {},
        {},
    };
}

}  // namespace srv::running
