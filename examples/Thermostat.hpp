#pragma once

#include "host/ChartBuilder.hpp"

namespace example {

/// Fills the builder with the thermostat chart: its states, data and functions.
void buildThermostat(host::ChartBuilder& aChart);

} // namespace example
