#pragma once
// Keeps the state of a continuous-time chart at its last two major steps, so that the caller can
// take the chart back when the solver rejects a step. Every state variable x of the chart's scope
// gets two shadows, kernel variables of the scope: x_shadow1 holds x at the last major step and
// x_shadow2 at the one before. The calls that initialise or release x are repeated for both
// shadows, directly after the statement that holds them, on every way out of it:
//
//     @init(&x); n = 0;          =>   @init(&x); @init(&x_shadow1); @init(&x_shadow2); n = 0;
//     if (@free(&x)) { n = 1; }  =>   if (@free(&x)) { @free(&x_shadow1); @free(&x_shadow2);
//                                         n = 1; } else { @free(&x_shadow1); @free(&x_shadow2); }
//
// Three functions of the scope move the state between the variables and their shadows, one pair
// of assignments or one assignment per state variable, in the order of the scope's members:
//
//     store_current_config()             x_shadow2 = x_shadow1; x_shadow1 = x;
//     restore_last_major_step()          x = x_shadow1;
//     restore_before_last_major_step()   x = x_shadow2;
//
// and the chart's initializer ends with two calls of store_current_config, after which both
// shadows hold the initial state. Nothing here calls the two restore functions: they are the
// caller's. The transform runs only for a chart that the model marks continuous-time without
// suppressing it. Expects MultiOutputHomogenizer to have run: the generated functions carry no
// function information, which it would ask for.

#include "cg_ir/base/Ctx.hpp"
#include "cg_ir/util_prim/map/Map.hpp"
#include "framework/AbstractTransform.hpp"
#include "qv_xform_export.hpp"

#include <cstdint>
#include <utility>

namespace QV::xform {

class QV_XFORM_EXPORT ContinuousTime : public ScopeTransform<ContinuousTime> {
public:
    /// The flag bit that the three generated functions carry beside their other flags.
    static constexpr std::uint32_t kGeneratedFcnFlag = 0x2;

    ContinuousTime(Services const* aServices, cdr::CtxCoder const* aCoder);
    ContinuousTime(ContinuousTime const&) = delete;
    ContinuousTime& operator=(ContinuousTime const&) = delete;
    ~ContinuousTime() override = default;

    /// True without a chart, and for a chart that is not continuous-time or whose continuous
    /// state is suppressed.
    static bool skip(Services const* aServices, cdr::CtxCoder const* aCoder);

    /// Leaves the scope as it is without a coder context.
    void processScope(CG::Scope* aScope) const override;

private:
    /// Makes and registers the shadows of the scope's state variables, then repeats the storage
    /// calls of the scope's functions for them.
    void create_shadow_vars(CG::Scope* aScope) const;
    CG::Fcn* construct_store_current_config(CG::Scope* aScope) const;
    void construct_restore_last_major_step(CG::Scope* aScope) const;
    void construct_restore_before_last_major_step(CG::Scope* aScope) const;
    /// Ends the chart's initializer with two calls of the store function.
    void construct_init_code_in_initializer(CG::Fcn* aStoreFcn) const;

    // The pool comes first: the map's storage goes back to it before the pool is released.
    CG::ScopedPool fPool;
    /// Each state variable with its first and second shadow, in the order of the scope.
    mutable CG::IdMap<CG::Var*, std::pair<CG::Var*, CG::Var*>> fShadowVars;
};

} // namespace QV::xform
