#pragma once
// The coder of the chart being compiled: what the transforms read of the chart and what they
// hand to the later stages.

#include <string>

namespace QV::cdr {

class ChartCoder {
public:
    explicit ChartCoder(std::string aChartName) : fChartName(std::move(aChartName)) {}
    ChartCoder(ChartCoder const&) = delete;
    ChartCoder& operator=(ChartCoder const&) = delete;
    virtual ~ChartCoder() = default;

    std::string const& chartName() const { return fChartName; }

private:
    std::string fChartName;
};

} // namespace QV::cdr
