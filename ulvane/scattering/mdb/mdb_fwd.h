#pragma once

// Light declarations of the material database's handles, interfaces and value types.
namespace ulvane::scattering {

class sf_t;
class sfq_t;
class record_t;
class mdb_t;

}  // namespace ulvane::scattering

namespace ulvane::scattering::mdb {

class abc_sf_i;
class abc_sfq_i;
class abc_element_info_i;
class element_info_t;
class abc_record_i;
class abc_mdbi_h;
struct element_t;
struct unitcell_record_t;
class element_db_t;
struct materials_db_t;
struct radiation_t;

}  // namespace ulvane::scattering::mdb
