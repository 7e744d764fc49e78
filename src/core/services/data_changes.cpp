#include "core/services/data_changes.h"

DataChanges& DataChanges::instance() {
    static DataChanges changes;
    return changes;
}

void DataChanges::noteWrite() {
    ++m_generation;
    emit written();
}
