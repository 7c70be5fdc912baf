#pragma once
// The coder of the chart being compiled: what the transforms read of the chart and what they
// hand to the later stages.

#include "chart/Model.hpp"

namespace CG {
class Var;
}

namespace QV::cdr {

class ChartCoder {
public:
    explicit ChartCoder(ir::Chart aChart) : fChart(std::move(aChart)) {}
    ChartCoder(ChartCoder const&) = delete;
    ChartCoder& operator=(ChartCoder const&) = delete;
    virtual ~ChartCoder() = default;

    /// The chart model; each call hands out a new reference.
    ir::Chart getChart() const { return fChart; }
    /// The variable that holds the chart's run-time structure, which run-time functions take;
    /// null until the coder declares it.
    CG::Var* getDkStructVar() const { return fDkStructVar; }
    void setDkStructVar(CG::Var* aVar) { fDkStructVar = aVar; }

private:
    ir::Chart fChart;
    CG::Var* fDkStructVar = nullptr;
};

} // namespace QV::cdr
