/*
 * Keeps one process-wide table of feature values, which starts as a copy of the defaults and is
 * read and written through the same bounds check.
 */
#include "foundation/Features.hpp"

#include "foundation/Assert.hpp"

#include <array>
#include <cstddef>

namespace {

/// The defaults, in the order of the features.
constexpr std::array<int, foundation::kNumDkFeatures> kDefaults{
    0, // DKFEAT_SymbolicDimensionsInPELLAMFunctionBlock
};

std::array<int, foundation::kNumDkFeatures>& featureValues() {
    static std::array<int, foundation::kNumDkFeatures> sValues = kDefaults;
    return sValues;
}

// Maps a feature to its slot; kNumDkFeatures fails the check, because it is the count and has no
// slot.
std::size_t indexOf(foundation::DkFeature aFeature) {
    CG_ASSERT(aFeature >= 0 && aFeature < foundation::kNumDkFeatures);
    return static_cast<std::size_t>(aFeature);
}

} // namespace

int dkGetFeatureValue(foundation::DkFeature aFeature) { return featureValues()[indexOf(aFeature)]; }

void dkSetFeatureValue(foundation::DkFeature aFeature, int aValue) {
    featureValues()[indexOf(aFeature)] = aValue;
}
