/*
 * Supplies the out-of-line definitions of the record_t handle, with its save and load functions,
 * through one macro.
 */
#include "ulvane/scattering/mdb/record_t.h"

#include "ulvane/core/entities/handle_definitions.h"

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::record_t, ulvane::scattering::mdb::abc_record_i, ENTITY, ALLOW,
                          save_record_t, load_record_t)
