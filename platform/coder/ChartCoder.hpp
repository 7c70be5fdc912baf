#pragma once
// The coder of the chart being compiled: what the transforms read of the chart and what they
// hand to the later stages.

#include "chart/Model.hpp"

namespace QV::cdr {

class ChartCoder {
public:
    explicit ChartCoder(ir::Chart aChart) : fChart(std::move(aChart)) {}
    ChartCoder(ChartCoder const&) = delete;
    ChartCoder& operator=(ChartCoder const&) = delete;
    virtual ~ChartCoder() = default;

    /// The chart model; each call hands out a new reference.
    ir::Chart getChart() const { return fChart; }

private:
    ir::Chart fChart;
};

} // namespace QV::cdr
