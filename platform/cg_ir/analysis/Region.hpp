#pragma once
// Regions of a graph, as the structural analyses describe it. Each kind of region answers true to
// its own test; the base answers false to all.

namespace CG {

class Region {
public:
    virtual ~Region() = default;
    virtual bool isIfRegion() const { return false; }
    virtual bool isChainRegion() const { return false; }
    virtual bool isBasicBlockRegion() const { return false; }
    virtual bool isUnstructuredRegion() const { return false; }
    virtual bool isSwitchRegion() const { return false; }
    virtual bool isForLoopRegion() const { return false; }
    virtual bool isParallelForLoopRegion() const { return false; }
    virtual bool isWhileRegion() const { return false; }
    virtual bool isDoWhileRegion() const { return false; }
};

} // namespace CG
