#pragma once
// The assignments that give a chart datum's variable its initial value. Each function appends its
// statements at the facade's insertion point, in order:
//
//     int16 x = 3               =>   x = 3;
//     double v[4] = [2 2 2 2]   =>   v = 2.0;
//     double m[2][3] = <2x3>    =>   m = <2x3 constant>;
//     variable-size w = 5       =>   w = matrixexpand(5, [1, 1]);
//     struct s                  =>   s.a = 0.0; s.b = expand<int8[3]>(0); s.c.d = false;
//
// A datum whose value does not fit its declared size is reported and still initialised, never
// from beyond the end of its value.

#include "foundation/BaseMsgID.hpp"
#include "qv_xform_export.hpp"

#include <cstdint>
#include <vector>

namespace CG {
class Const;
class CoreConstructionFacade;
class Ctx;
class EnumType;
class Expr;
class MatrixType;
class SimpleConstructionFacade;
class StaticMatrixType;
class StructType;
class Type;
class Var;
} // namespace CG

namespace QV {
class ErrorManager;
class LoweringService;
namespace cdr {
class CtxCoder;
}
namespace ir {
class Object;
class Variable;
} // namespace ir
} // namespace QV

namespace QV::xform {

/// One subscript per dimension, counting from 0.
using SubscriptTuple = std::vector<std::uint64_t>;
using SubscriptEnumeration = std::vector<SubscriptTuple>;

/// Reports an error of a chart datum's initial value on the datum's object.
QV_XFORM_EXPORT void reportOnDatum(ErrorManager* aErrorManager, ir::Object const& aObject,
                                   char const* aComponent, char const* aIdentifier,
                                   std::vector<resource_core::BaseMsgID::Argument> aArguments);

/// variable = the constant of its initial value; a variable-size variable gets the constant
/// expanded to size 1 in every dimension, or nothing when the value is empty.
QV_XFORM_EXPORT void initScalarFromLiteral(cdr::CtxCoder const* aCtxInfo,
                                           ir::Variable const& aVariable,
                                           LoweringService* aLoweringService,
                                           CG::CoreConstructionFacade& aFacade);

/// Whether one double can stand for every element of the initial value without losing any:
/// a fixed-size datum of at most two dimensions with a real double value whose elements are all
/// equal (NaN equal only to NaN, values beyond 1 within the relative tolerance), or a complex
/// one whose elements are exactly equal and have no imaginary part.
QV_XFORM_EXPORT bool allElementsRelativelyEqual(cdr::CtxCoder const* aCtxInfo,
                                                ir::Variable const& aVariable);

/// variable = the first element of the initial value, as one double for the whole matrix.
QV_XFORM_EXPORT void
create_initialization_node_from_vector_of_same_double_val(cdr::CtxCoder const* aCtxInfo,
                                                          ir::Variable const& aVariable,
                                                          CG::CoreConstructionFacade& aFacade);

/// Checks the initial value against the declared size, reporting each mismatch on the datum,
/// then assigns the constant of the value, laid into the declared dimensions where a vector
/// needs it. A value that cannot fill the variable element for element is assigned by its first
/// element.
QV_XFORM_EXPORT void create_initialization_node_from_vector(
    cdr::CtxCoder const* aCtxInfo, ir::Variable const& aVariable, LoweringService* aLoweringService,
    ErrorManager* aErrorManager, CG::CoreConstructionFacade& aFacade, bool aNumericLanguageChart);

/// The constant laid into the dimensions of aDimsOf, typed aTarget.
QV_XFORM_EXPORT CG::Expr* reshapeStaticMatrixConstToType(CG::MatrixType* aDimsOf, CG::Const* aConst,
                                                         CG::Type* aTarget,
                                                         CG::SimpleConstructionFacade& aFacade);

/// One assignment per element of aVar from aParam: element k of a matrix parameter goes to the
/// k-th subscript tuple (last index fastest when aRowMajor, else first), a scalar parameter to
/// every element.
QV_XFORM_EXPORT void generate_init_code_of_vector_params(CG::Var* aVar, CG::StaticMatrixType* aType,
                                                         CG::Var* aParam, bool aReadAsDouble,
                                                         CG::CoreConstructionFacade& aFacade,
                                                         bool aRowMajor);

/// Appends every subscript tuple of the matrix from dimension aDim on, the last index fastest.
QV_XFORM_EXPORT void enumerateSubscriptsRowMajor(CG::MatrixType const* aType,
                                                 SubscriptTuple& aTuple, int aDim, int aNumDims,
                                                 SubscriptEnumeration& aList);
/// Appends every subscript tuple of the first aDimsLeft dimensions, the first index fastest.
QV_XFORM_EXPORT void enumerateSubscriptsColumnMajor(CG::MatrixType const* aType,
                                                    SubscriptTuple& aTuple, int aDimsLeft,
                                                    SubscriptEnumeration& aList);

/// The constant of the enumeration's default member.
QV_XFORM_EXPORT CG::Const* constructDefaultConstForEnum(CG::EnumType* aType, CG::Ctx* aCtx);

/// Gives every field of the structure, or of each structure of a matrix, its default value.
QV_XFORM_EXPORT void initStructVar(CG::Expr* aTarget, CG::Type* aType,
                                   CG::CoreConstructionFacade& aFacade);
/// Field by field, in field order; nested structures field by field as well.
QV_XFORM_EXPORT void initStructFields(CG::Expr* aTarget, CG::StructType* aType,
                                      CG::CoreConstructionFacade& aFacade);
/// Zero of a number, false, the empty string, the default member, the expanded default of a
/// matrix's element, complex(0, 0), an empty variable-size matrix.
QV_XFORM_EXPORT CG::Expr* defaultValueExprForType(CG::Type* aType,
                                                  CG::CoreConstructionFacade& aFacade);

} // namespace QV::xform
