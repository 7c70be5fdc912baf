#pragma once
// Which expressions a statement writes, and how. The answers are those of the graph as it stands;
// a ScopedReadWriteCache remembers them while one walk asks about many nodes of a statement, and
// forgets them when the graph's links change or the cache goes out of scope.
//
// An expression is written in full when the location that it denotes gets a new value as a whole:
//
// - the address operand of an assignment of any kind (operand 0), of an increment or a decrement,
//   and the index of a loop head;
// - an output of a call: a slot after the inputs;
// - operand 0 of a node that names the same whole location as the node itself, when that node is
//   written in full: a cast to the operand's own type, a reshape of a matrix's address and the
//   static expansion of a scalar's address.
//
// Nothing else is: in s.x = 1 the member reference is written in full, while s, the variable
// reference below it, is written only in part. An element write writes the element, not its
// matrix, and a subscript or an input is read.
//
//     m[i] = c;         m[i] in full; m in part; i and c read
//     [a, s.x] = f(b);  a and s.x in full; s in part; b read

#include "cg_ir/base/Node.hpp"

#include <cstdint>
#include <unordered_map>

namespace CG {

class Cfg;

/// What is known of one graph's writes for as long as the object lives.
class ScopedReadWriteCache {
public:
    explicit ScopedReadWriteCache(Cfg* aCfg);
    ScopedReadWriteCache(ScopedReadWriteCache&&) = default;
    ScopedReadWriteCache(ScopedReadWriteCache const&) = delete;
    ScopedReadWriteCache& operator=(ScopedReadWriteCache const&) = delete;
    ScopedReadWriteCache& operator=(ScopedReadWriteCache&&) = delete;

    Cfg* cfg() const { return fCfg; }

    /// The remembered answer for the node, or none; a change of the graph's links since the
    /// last answer forgets them all.
    bool find(Node const* aNode, bool& aFullWrite);
    void remember(Node const* aNode, bool aFullWrite);

private:
    Cfg* fCfg;
    std::uint64_t fModCount;
    std::unordered_map<Node const*, bool> fFullWrites;
};

/// Asks one question of the read-write analysis about nodes, with one cache.
class ReadWriteFunctor {
public:
    using Question = bool (Node::*)(ScopedReadWriteCache&);
    ReadWriteFunctor(ScopedReadWriteCache& aCache, Question aQuestion)
        : fCache(&aCache), fQuestion(aQuestion) {}
    /// The answer for aNode; false for null.
    bool operator()(Node* aNode) const { return aNode != nullptr && (aNode->*fQuestion)(*fCache); }

private:
    ScopedReadWriteCache* fCache;
    Question fQuestion;
};

} // namespace CG
