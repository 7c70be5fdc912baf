#pragma once
// The environment's feature flags: values that the environment sets for the whole process and
// that code reads to choose between behaviours. Each feature has a default until it is set.

namespace foundation {

/// The features, by the names under which the environment knows them.
enum DkFeature : int {
    /// Symbolic dimensions may reach functions of the numeric language; off (0) by default.
    DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock,
    kNumDkFeatures,
};

} // namespace foundation

/// The value of a feature: the last one set, or its default.
int dkGetFeatureValue(foundation::DkFeature aFeature);
/// Sets a feature's value for the process; the host does this before a run, tests around one.
void dkSetFeatureValue(foundation::DkFeature aFeature, int aValue);

using foundation::DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock;
