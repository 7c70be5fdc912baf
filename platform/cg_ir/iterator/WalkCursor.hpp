#pragma once

#include <cstddef>

namespace CG {

/// What range-for holds of a walk that lives elsewhere: the walk's state is not copied.
template <class Walk>
class WalkCursor {
public:
    explicit WalkCursor(Walk* aWalk) : fWalk(aWalk) {}
    auto operator*() const { return fWalk->current(); }
    WalkCursor& operator++() {
        fWalk->advance();
        return *this;
    }
    bool operator==(std::nullptr_t) const { return fWalk->current() == nullptr; }

private:
    Walk* fWalk;
};

} // namespace CG
