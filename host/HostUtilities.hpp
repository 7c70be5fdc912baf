#pragma once
// The caller's part in preparing code for formal verification: which math calls get a guideline
// check, and a record of every check made.

#include "coder/CtxCoder.hpp"
#include "coder/Services.hpp"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace host {

class HostUtilities : public QV::AbstractUtilities {
public:
    /// Decides for one call whether it is checked.
    using Predicate = std::function<bool(CG::CallExpr*)>;

    /// One check as it was registered.
    struct Check {
        CG::Cfg* fCfg;
        CG::CheckExpr* fCheck;
        QV::ir::Object fObject;
        std::uint32_t fNumber;
    };

    /// Checks every call until a predicate is set; aCoder, which may be null, places calls in the
    /// chart.
    explicit HostUtilities(QV::cdr::CtxCoder const* aCoder) : fCoder(aCoder) {}

    void setPredicate(Predicate aPredicate) { fPredicate = std::move(aPredicate); }

    /// Asks the predicate. An accepted call gets the chart object of its source location and the
    /// next number, counting from 1.
    bool shouldInstrumentCall(CG::CallExpr* aCall, QV::ir::Object& aObject,
                              std::uint32_t& aNumber) override;
    void registerCheck(CG::Cfg* aCfg, CG::CheckExpr* aCheck, QV::ir::Object const& aObject,
                       std::uint32_t aNumber) override;

    /// The checks registered so far, in order.
    std::vector<Check> const& checks() const { return fChecks; }

private:
    QV::cdr::CtxCoder const* fCoder;
    Predicate fPredicate;
    std::uint32_t fLastNumber = 0;
    std::vector<Check> fChecks;
};

} // namespace host
