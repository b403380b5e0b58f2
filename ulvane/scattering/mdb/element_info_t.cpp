/*
 * Expands the shared handle macro for the element record, naming its interface, save and load
 * functions.
 */
#include "ulvane/scattering/mdb/element_info_t.h"

#include "ulvane/core/entities/handle_definitions.h"

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::mdb::element_info_t, ulvane::scattering::mdb::abc_element_info_i, ENTITY,
                          ALLOW, save_element_info_t, load_element_info_t)
