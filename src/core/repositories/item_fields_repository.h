#pragma once

#include "core/models/item_field_def.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <optional>

// The custom item field definitions of "/business_plus.php". Never cached
// here: ItemFieldDefs keeps the one copy of the run.
class ItemFieldsRepository : public RepositoryBase {
public:
    static ItemFieldsRepository& instance();

    // Every definition in server order, empty names included.
    QCoro::Task<QList<ItemFieldDef>> fetch();
    // Replaces the whole set; the set the server answered with, or none
    // when the reply carries no `data` (a write kept offline).
    QCoro::Task<std::optional<QList<ItemFieldDef>>> save(QList<ItemFieldDef> defs);

private:
    explicit ItemFieldsRepository(ApiService& api) : RepositoryBase(api) {}
};
