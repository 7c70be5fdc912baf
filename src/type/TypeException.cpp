/*
 * Emits the single definition of each listed instance, which the header declares extern.
 */
#include "type/TypeException.hpp"

#define QV_DEFINE_TYPE_EXCEPTION(M) template class TypeException<M>;
QV_TYPE_EXCEPTION_INSTANCES(QV_DEFINE_TYPE_EXCEPTION)
#undef QV_DEFINE_TYPE_EXCEPTION
