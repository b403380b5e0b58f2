#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"

namespace ulvane::scattering::material {

// The revision of the key that a keyed material's record was found from. Copies share the record,
// so they take the revision with it; the lock is each copy's own.
class key_revision_seen {
public:
    key_revision_seen() = default;
    key_revision_seen(const key_revision_seen& other) : m_seen(other.m_seen.load(std::memory_order_acquire)) {}
    key_revision_seen& operator=(const key_revision_seen&) = delete;

    // Runs `find` (which stores the record) unless `at` is the revision seen; one thread at a time.
    // A find that throws is seen too: its error passes on once and the record stays, as after an
    // announced write.
    template <class Find>
    void follow(std::uint64_t at, Find&& find) {
        if (m_seen.load(std::memory_order_acquire) == at) return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_seen.load(std::memory_order_relaxed) == at) return;
        try {
            find();
        } catch (...) {
            m_seen.store(at, std::memory_order_release);
            throw;
        }
        m_seen.store(at, std::memory_order_release);
    }
    void seen(std::uint64_t at) { m_seen.store(at, std::memory_order_release); }

private:
    std::atomic<std::uint64_t> m_seen{0};
    std::mutex m_mutex;
};

// The database-backed amorphous variants whose record follows a string setting of their own (a
// formula or a material id), over one of the two density bases. The record is found again by
// every state change of the material, the setting's changes included (the setting is among the
// material's settings), at the end of every load, and on use after any write of the setting that
// no event announced, so that the material uses the database content of that moment. A failed
// search keeps the record and passes its error on, to the writer or to the first use. Copies
// evaluated on several threads at once may follow the key at once.
template <class Base>
class abc_mdb_amorphous_keyed_material_h : public Base {
public:
    using Base::Base;
    using typename Base::entity_interface_type;

    // The record found again, then the base reaction.
    void on_state_changed() override;
    // The base's settings, then the own setting whatever the depth.
    void visit_settings(std::function<void(core::setting_t&)> visitor, int depth) override;
    // The base part (its version first), then the own setting.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    // The same, then the record is found again: the stored one is not used (unless the setting
    // was saved empty).
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    // The setting the record follows.
    virtual core::setting_t& record_key() = 0;
    virtual const core::setting_t& record_key() const = 0;
    // The record that the setting names now.
    virtual record_t find_record() const = 0;
    // The record found again first when the setting was written since it was found.
    const record_t& record() const override;

    // `load` without finding the record.
    void load_fields(core::serialization::input_archive_t& ar);
    void refresh_record();
    // The end of a load: a material saved without its setting (a default instance) names no
    // record and keeps the stored one.
    void refresh_loaded_record();

private:
    // The revision of the setting; 0 for none (an empty setting, or one that keeps none).
    std::uint64_t key_revision() const;
    // The record found again when the setting's revision is not the one it was found at.
    void follow_key() const;

    mutable key_revision_seen m_key_seen;
};

// The two by-formula classes, which differ only in their name.
enum class formula_variant { density, sld };

// A record made by the database from the formula setting and the density member; not part of the
// database.
template <class Base, formula_variant Variant>
class mdb_amorphous_by_formula_h : public abc_mdb_amorphous_keyed_material_h<Base> {
public:
    // The registry's default instance, left to `load`.
    mdb_amorphous_by_formula_h() = default;
    // The base's members after its database, without a record: the formula's record is made at once.
    template <class... Members>
    mdb_amorphous_by_formula_h(core::setting_t formula, mdb_t mdb, Members&&... members)
        : abc_mdb_amorphous_keyed_material_h<Base>(std::move(mdb), record_t(), std::forward<Members>(members)...),
          m_formula(std::move(formula)) {
        this->refresh_record();
    }
    // Shares the formula, the database and the record.
    mdb_amorphous_by_formula_h(const mdb_amorphous_by_formula_h& other) = default;

    mdb_amorphous_by_formula_h* clone() const override;

protected:
    core::setting_t& record_key() override;
    const core::setting_t& record_key() const override;
    // std::bad_variant_access when the formula is not a string.
    record_t find_record() const override;

private:
    core::setting_t m_formula;
};

// The database's amorphous record named by the material-id setting, shared with the database.
template <class Base>
class mdb_amorphous_by_mid_h : public abc_mdb_amorphous_keyed_material_h<Base> {
public:
    // The registry's default instance, left to `load`.
    mdb_amorphous_by_mid_h() = default;
    // The base's members after its database, without a record: the named record is found at once.
    template <class... Members>
    mdb_amorphous_by_mid_h(core::setting_t material_id, mdb_t mdb, Members&&... members)
        : abc_mdb_amorphous_keyed_material_h<Base>(std::move(mdb), record_t(), std::forward<Members>(members)...),
          m_material_id(std::move(material_id)) {
        this->refresh_record();
    }
    // Shares the material id, the database and the record.
    mdb_amorphous_by_mid_h(const mdb_amorphous_by_mid_h& other) = default;

    mdb_amorphous_by_mid_h* clone() const override;

protected:
    core::setting_t& record_key() override;
    const core::setting_t& record_key() const override;
    // ulvane_exc "Material record not found: <id>" when the database has no such amorphous record;
    // std::bad_variant_access when the id is not a string.
    record_t find_record() const override;

private:
    core::setting_t m_material_id;
};

// "mdb_amorphous_by_formula_density_material_handler".
template <class M>
using mdb_amorphous_by_formula_density_material_h =
    mdb_amorphous_by_formula_h<abc_mdb_amorphous_explicit_density_material_h<M, core::parameter_t>,
                               formula_variant::density>;
// "mdb_amorphous_by_formula_sld_material_handler".
template <class M>
using mdb_amorphous_by_formula_sld_material_h =
    mdb_amorphous_by_formula_h<abc_mdb_amorphous_explicit_density_material_h<M, core::parameter_t>,
                               formula_variant::sld>;
// "mdb_amorphous_by_mid_density_material_handler": the density member, not the record's.
template <class M>
using mdb_amorphous_by_mid_density_material_h =
    mdb_amorphous_by_mid_h<abc_mdb_amorphous_explicit_density_material_h<M, core::parameter_t>>;
// "mdb_amorphous_by_mid_sld_material_handler": the density stored in the record.
template <class M>
using mdb_amorphous_by_mid_sld_material_h =
    mdb_amorphous_by_mid_h<abc_mdb_amorphous_record_density_material_h<M, core::parameter_t>>;

}  // namespace ulvane::scattering::material

#define ULVANE_MDB_EXPLICIT_DENSITY(P) \
    ulvane::scattering::material::abc_mdb_amorphous_explicit_density_material_h<ulvane::scattering::material_t, P>
#define ULVANE_MDB_RECORD_DENSITY(P) \
    ulvane::scattering::material::abc_mdb_amorphous_record_density_material_h<ulvane::scattering::material_t, P>
#define ULVANE_MDB_AMORPHOUS_KEYED_EXTERN(P)                                                                          \
    extern template class ulvane::scattering::material::abc_mdb_amorphous_keyed_material_h<                           \
        ULVANE_MDB_EXPLICIT_DENSITY(P)>;                                                                              \
    extern template class ulvane::scattering::material::abc_mdb_amorphous_keyed_material_h<ULVANE_MDB_RECORD_DENSITY( \
        P)>;                                                                                                          \
    extern template class ulvane::scattering::material::mdb_amorphous_by_formula_h<                                   \
        ULVANE_MDB_EXPLICIT_DENSITY(P), ulvane::scattering::material::formula_variant::density>;                      \
    extern template class ulvane::scattering::material::mdb_amorphous_by_formula_h<                                   \
        ULVANE_MDB_EXPLICIT_DENSITY(P), ulvane::scattering::material::formula_variant::sld>;                          \
    extern template class ulvane::scattering::material::mdb_amorphous_by_mid_h<ULVANE_MDB_EXPLICIT_DENSITY(P)>;       \
    extern template class ulvane::scattering::material::mdb_amorphous_by_mid_h<ULVANE_MDB_RECORD_DENSITY(P)>;
ULVANE_MDB_AMORPHOUS_KEYED_EXTERN(ulvane::core::parameter_t)
ULVANE_MDB_AMORPHOUS_KEYED_EXTERN(ulvane::core::functor_t<double>)
#undef ULVANE_MDB_AMORPHOUS_KEYED_EXTERN
#undef ULVANE_MDB_EXPLICIT_DENSITY
#undef ULVANE_MDB_RECORD_DENSITY
