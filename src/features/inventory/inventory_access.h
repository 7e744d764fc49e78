#pragma once

// Whether the signed-in user may change the item master (products, units,
// custom item fields): the manage-inventory permission of their role; as
// staff without a session store.
bool mayManageInventory();
