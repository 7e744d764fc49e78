#include "store/schema/schema_steps.h"

namespace srv::schema {

// A voucher line on Sundry Debtors or Sundry Creditors names the customer or
// vendor it concerns, whose balance and ledger it moves with the account, so
// the account stays the sum of its parties.
Migration step44() {
    return {"journal lines name their party", R"SQL(
ALTER TABLE journal_lines ADD COLUMN party_id INTEGER REFERENCES parties(id);
CREATE INDEX journal_lines_party ON journal_lines(party_id) WHERE party_id IS NOT NULL;
)SQL"};
}

}  // namespace srv::schema
