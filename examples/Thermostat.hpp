#pragma once

#include "host/ChartBuilder.hpp"
#include "host/HostServices.hpp"

namespace example {

/// Fills the builder with the thermostat chart: its states, data and functions, and describes its
/// counter to the caller's lowering service.
void buildThermostat(host::ChartBuilder& aChart, host::HostServices& aServices);

} // namespace example
