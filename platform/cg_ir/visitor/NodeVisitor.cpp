#include "cg_ir/visitor/NodeVisitor.hpp"

#include <array>
#include <string>

namespace CG {

void NodeVisitor<void>::visitNode(Node*) {}

void NodeVisitor<void>::customNode(Node* aNode) {
    CG_FAIL(std::string("Encountered a node that is not handled: '") + aNode->className() + "'\n");
}

#define CG_NODE_CLASS(Name, Base, Param)                                                           \
    void NodeVisitor<void>::visit##Name(Param* aNode) { visit##Base(aNode); }
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_CLASS

namespace {

using Thunk = void (*)(NodeVisitor<void>&, Node*);

struct Custom;
struct Generic;

#define CG_NODE_GROUP(Name, Base, Param)
#define CG_NODE_CLASS(Name, Base, Param)                                                           \
    [[maybe_unused]] void dispatchTo(NodeVisitor<void>& aVisitor, Name* aNode) {                   \
        aVisitor.visit##Name(aNode);                                                               \
    }
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_CLASS
#undef CG_NODE_GROUP

template <class Class>
void thunk(NodeVisitor<void>& aVisitor, Node* aNode) {
    dispatchTo(aVisitor, static_cast<Class*>(aNode));
}
template <>
void thunk<Custom>(NodeVisitor<void>& aVisitor, Node* aNode) {
    aVisitor.customNode(aNode);
}
template <>
void thunk<Generic>(NodeVisitor<void>& aVisitor, Node* aNode) {
    aVisitor.visitNode(aNode);
}

constexpr std::array<Thunk, 174> kDispatch = {
#define CG_NODE_KIND(Kind, Enum, Name, Class, Marker, Slots, In, Out) &thunk<Class>,
#include "cg_ir/base/NodeKinds.def"
#undef CG_NODE_KIND
};

} // namespace

void NodeVisitor<void>::visit(Node* aNode) {
    std::uint32_t index = aNode->kind() - 1001U;
    if (index < kDispatch.size())
        kDispatch[index](*this, aNode);
    else
        customNode(aNode);
}

} // namespace CG
