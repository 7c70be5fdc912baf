/*
 * Lets a FallbackException outlive its handler: clone copies it to the heap, rethrow throws a
 * copy.
 */
#include "framework/Exceptions.hpp"

std::unique_ptr<foundation::core::except::IInternalException> FallbackException::clone() const {
    return std::make_unique<FallbackException>(*this);
}

void FallbackException::rethrow() const { throw FallbackException(*this); }
