#pragma once
// Checks that a graph hangs together, as the rig does after every rewrite. What is reachable from
// the start counts: statements along the edges and the expressions in their slots.
//
// - every operand names the node and slot that hold it as its parent and place, and no node is
//   reachable twice;
// - every out-edge leaves its port, leads somewhere and is in its target's in-list exactly once;
//   every edge of an in-list leads to that port and is held by its source port, and that source
//   is in the graph;
// - everything reachable is in the graph: a statement is attached, every node belongs to this
//   graph and is in its node list at a place that matches its index;
// - every statement reaches the end, and an if's merge and a loop's entry are reachable.
//
// The walks keep their own stacks, so long graphs and deep expressions cost no native stack.

#include <string>
#include <vector>

namespace CG {
class Cfg;
class Fcn;
} // namespace CG

namespace QvTest {

/// The problems of the graph, one sentence each; empty when it is sound.
std::vector<std::string> verifyCfg(CG::Cfg* aCfg);
std::vector<std::string> verifyFcn(CG::Fcn* aFcn);

} // namespace QvTest
