#pragma once
// The node vocabulary as the transforms rely on it, written out by hand so that the tests of the
// kinds, of isa and of the visitor compare the IR against it rather than against its own table.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace irtest {

/// A class, abstract class or visitor grouping and the one its visitor operation forwards to.
struct ClassBase {
    std::string_view fName;
    std::string_view fBase;
};

/// The class tree, as the visitor's default forwarding follows it.
inline constexpr ClassBase kClassTree[] = {
    {"Stmt", "Node"},
    {"StartStmt", "Stmt"},
    {"EndStmt", "Stmt"},
    {"VekWrapperStmt", "Stmt"},
    {"MergeStmt", "Stmt"},
    {"AbstractForEntryStmt", "MergeStmt"},
    {"ForEntryStmt", "AbstractForEntryStmt"},
    {"ParallelForEntryStmt", "AbstractForEntryStmt"},
    {"SplitStmt", "Stmt"},
    {"IfStmt", "SplitStmt"},
    {"SwitchStmt", "SplitStmt"},
    {"AbstractForExitStmt", "SplitStmt"},
    {"ForExitStmt", "AbstractForExitStmt"},
    {"ParallelForExitStmt", "AbstractForExitStmt"},
    {"SeseStmt", "Stmt"},
    {"CommentStmt", "SeseStmt"},
    {"DivideByZeroStmt", "SeseStmt"},
    {"ExprStmt", "SeseStmt"},
    {"InitStmt", "SeseStmt"},
    {"IntegerOverflowStmt", "SeseStmt"},
    {"LiteralTextStmt", "SeseStmt"},
    {"ParallelVarClassifierStmt", "SeseStmt"},
    {"UnsafeEnumStmt", "SeseStmt"},
    {"DisplayStmt", "SeseStmt"},
    {"Expr", "Node"},
    {"ConcatExpr", "Expr"},
    {"CheckExpr", "Expr"},
    {"ConditionalExpr", "Expr"},
    {"LeftExtendExpr", "Expr"},
    {"MatrixUpdateExpr", "Expr"},
    {"RightExtendExpr", "Expr"},
    {"SSAPhiExpr", "Expr"},
    {"SSAVarUpdateExpr", "Expr"},
    {"SliceExpr", "Expr"},
    {"VectorExpr", "Expr"},
    {"VekExpr", "Expr"},
    {"CellRefExpr", "Expr"},
    {"LeafExpr", "Expr"},
    {"ConstExpr", "LeafExpr"},
    {"NullExpr", "LeafExpr"},
    {"SizeofExpr", "LeafExpr"},
    {"SymbolicSizeExpr", "LeafExpr"},
    {"VarExpr", "LeafExpr"},
    {"ReduceExpr", "Expr"},
    {"OrReduceExpr", "ReduceExpr"},
    {"AndReduceExpr", "ReduceExpr"},
    {"XorReduceExpr", "ReduceExpr"},
    {"AbstractCallExpr", "Expr"},
    {"CallExpr", "AbstractCallExpr"},
    {"MultiOutputCallExpr", "AbstractCallExpr"},
    {"AbstractMatrixCatExpr", "Expr"},
    {"MatrixHCatExpr", "AbstractMatrixCatExpr"},
    {"MatrixVCatExpr", "AbstractMatrixCatExpr"},
    {"MatrixCatExpr", "AbstractMatrixCatExpr"},
    {"MatrixSubExpr", "Expr"},
    {"MatrixValExpr", "MatrixSubExpr"},
    {"MatrixRefExpr", "MatrixSubExpr"},
    {"UnaryExpr", "Expr"},
    {"BitwiseNotExpr", "UnaryExpr"},
    {"CastExpr", "UnaryExpr"},
    {"ComplexRealExpr", "UnaryExpr"},
    {"ComplexImaginaryExpr", "UnaryExpr"},
    {"ComplexConjugateExpr", "UnaryExpr"},
    {"DerefExpr", "UnaryExpr"},
    {"StripExpr", "UnaryExpr"},
    {"LogicalNotExpr", "UnaryExpr"},
    {"MatrixStaticExpandExpr", "UnaryExpr"},
    {"MatrixStaticExpandRefExpr", "UnaryExpr"},
    {"MatrixTransposeExpr", "UnaryExpr"},
    {"UnaryMinusExpr", "UnaryExpr"},
    {"VirtualAssignExpr", "UnaryExpr"},
    {"VirtualUseExpr", "UnaryExpr"},
    {"ReinterpExpr", "UnaryExpr"},
    {"MatrixDimsExpr", "UnaryExpr"},
    {"MatrixDimsValExpr", "MatrixDimsExpr"},
    {"MatrixDimsRefExpr", "MatrixDimsExpr"},
    {"BinaryExpr", "Expr"},
    {"AssignExpr", "BinaryExpr"},
    {"ComplexExpr", "BinaryExpr"},
    {"LogicalAndExpr", "BinaryExpr"},
    {"LogicalOrExpr", "BinaryExpr"},
    {"MatrixExpandExpr", "BinaryExpr"},
    {"MatrixMultiplyExpr", "BinaryExpr"},
    {"RotateLeftExpr", "BinaryExpr"},
    {"RotateRightExpr", "BinaryExpr"},
    {"TypeQualExpr", "BinaryExpr"},
    {"PointerAddExpr", "BinaryExpr"},
    {"ArithmeticBinaryExpr", "BinaryExpr"},
    {"AddExpr", "ArithmeticBinaryExpr"},
    {"DivideExpr", "ArithmeticBinaryExpr"},
    {"MinusExpr", "ArithmeticBinaryExpr"},
    {"ModuloExpr", "ArithmeticBinaryExpr"},
    {"MultiplyExpr", "ArithmeticBinaryExpr"},
    {"BitwiseBinaryExpr", "BinaryExpr"},
    {"BitwiseAndExpr", "BitwiseBinaryExpr"},
    {"BitwiseOrExpr", "BitwiseBinaryExpr"},
    {"BitwiseXorExpr", "BitwiseBinaryExpr"},
    {"ShiftExpr", "BitwiseBinaryExpr"},
    {"ShiftLeftExpr", "ShiftExpr"},
    {"ShiftRightExpr", "ShiftExpr"},
    {"ShiftRightLogicalExpr", "ShiftExpr"},
    {"ShiftRightArithmeticExpr", "ShiftExpr"},
    {"RelationalExpr", "BinaryExpr"},
    {"EqualExpr", "RelationalExpr"},
    {"NotEqualExpr", "RelationalExpr"},
    {"LessExpr", "RelationalExpr"},
    {"LessOrEqualExpr", "RelationalExpr"},
    {"GreaterExpr", "RelationalExpr"},
    {"GreaterOrEqualExpr", "RelationalExpr"},
    {"StructMemberExpr", "BinaryExpr"},
    {"MemberRefExpr", "StructMemberExpr"},
    {"MemberValExpr", "StructMemberExpr"},
    {"MatrixReshapeExpr", "BinaryExpr"},
    {"MatrixReshapeValExpr", "MatrixReshapeExpr"},
    {"MatrixReshapeRefExpr", "MatrixReshapeExpr"},
};

/// The two visitor groupings: operations of their own, but no class behind them.
inline constexpr std::string_view kGroupings[] = {"ArithmeticBinaryExpr", "BitwiseBinaryExpr"};

/// A kind whose nodes have a class of their own.
struct ClassKind {
    std::uint32_t fKind;
    std::string_view fClass;
};

/// The 100 kinds of 1001 to 1174 that name a class; the visitor calls that class's operation.
inline constexpr ClassKind kClassKinds[] = {
    {1001, "StartStmt"},
    {1002, "EndStmt"},
    {1003, "IfStmt"},
    {1004, "SwitchStmt"},
    {1005, "ForExitStmt"},
    {1006, "ParallelForExitStmt"},
    {1007, "MergeStmt"},
    {1008, "MergeStmt"},
    {1009, "ForEntryStmt"},
    {1010, "ParallelForEntryStmt"},
    {1013, "CommentStmt"},
    {1015, "DivideByZeroStmt"},
    {1018, "ExprStmt"},
    {1019, "InitStmt"},
    {1020, "IntegerOverflowStmt"},
    {1021, "LiteralTextStmt"},
    {1022, "ParallelVarClassifierStmt"},
    {1023, "UnsafeEnumStmt"},
    {1028, "VekWrapperStmt"},
    {1029, "ConcatExpr"},
    {1030, "CheckExpr"},
    {1031, "ConditionalExpr"},
    {1032, "LeftExtendExpr"},
    {1033, "MatrixUpdateExpr"},
    {1034, "RightExtendExpr"},
    {1035, "SSAPhiExpr"},
    {1036, "SSAVarUpdateExpr"},
    {1037, "SliceExpr"},
    {1038, "VectorExpr"},
    {1054, "AddExpr"},
    {1055, "AssignExpr"},
    {1056, "BitwiseAndExpr"},
    {1057, "BitwiseOrExpr"},
    {1058, "BitwiseXorExpr"},
    {1059, "ComplexExpr"},
    {1060, "DivideExpr"},
    {1061, "LogicalAndExpr"},
    {1062, "LogicalOrExpr"},
    {1063, "MatrixExpandExpr"},
    {1064, "MinusExpr"},
    {1065, "ModuloExpr"},
    {1066, "MultiplyExpr"},
    {1067, "MatrixMultiplyExpr"},
    {1068, "RotateLeftExpr"},
    {1069, "RotateRightExpr"},
    {1070, "TypeQualExpr"},
    {1071, "PointerAddExpr"},
    {1084, "EqualExpr"},
    {1085, "NotEqualExpr"},
    {1086, "LessExpr"},
    {1087, "LessOrEqualExpr"},
    {1088, "GreaterExpr"},
    {1089, "GreaterOrEqualExpr"},
    {1090, "MemberRefExpr"},
    {1091, "MemberValExpr"},
    {1092, "ShiftLeftExpr"},
    {1093, "ShiftRightExpr"},
    {1094, "ShiftRightLogicalExpr"},
    {1095, "ShiftRightArithmeticExpr"},
    {1096, "MatrixReshapeValExpr"},
    {1097, "MatrixReshapeRefExpr"},
    {1098, "BitwiseNotExpr"},
    {1099, "CastExpr"},
    {1100, "ComplexRealExpr"},
    {1101, "ComplexImaginaryExpr"},
    {1102, "ComplexConjugateExpr"},
    {1103, "DerefExpr"},
    {1104, "StripExpr"},
    {1105, "LogicalNotExpr"},
    {1108, "MatrixStaticExpandExpr"},
    {1109, "MatrixStaticExpandRefExpr"},
    {1110, "MatrixTransposeExpr"},
    {1111, "UnaryMinusExpr"},
    {1112, "VirtualAssignExpr"},
    {1113, "VirtualUseExpr"},
    {1124, "ReinterpExpr"},
    {1125, "MatrixDimsValExpr"},
    {1126, "MatrixDimsRefExpr"},
    {1127, "CallExpr"},
    {1128, "MultiOutputCallExpr"},
    {1129, "MatrixHCatExpr"},
    {1130, "MatrixVCatExpr"},
    {1131, "MatrixCatExpr"},
    {1132, "VekExpr"},
    {1133, "VekExpr"},
    {1134, "VekExpr"},
    {1135, "VekExpr"},
    {1136, "VekExpr"},
    {1137, "MatrixValExpr"},
    {1138, "MatrixRefExpr"},
    {1139, "ConstExpr"},
    {1141, "NullExpr"},
    {1142, "SizeofExpr"},
    {1143, "SymbolicSizeExpr"},
    {1144, "VarExpr"},
    {1145, "OrReduceExpr"},
    {1146, "AndReduceExpr"},
    {1147, "XorReduceExpr"},
    {1151, "DisplayStmt"},
    {1174, "CellRefExpr"},
};
static_assert(std::size(kClassKinds) == 100);

/// Named expression kinds without a visitor operation of their own.
inline constexpr ClassKind kUnslottedKinds[] = {
    {1072, "AddAssignExpr"},        {1073, "MinusAssignExpr"},     {1074, "MultiplyAssignExpr"},
    {1075, "DivideAssignExpr"},     {1076, "ModuloAssignExpr"},    {1077, "BitwiseAndAssignExpr"},
    {1078, "BitwiseXorAssignExpr"}, {1079, "BitwiseOrAssignExpr"}, {1106, "MatrixAllOrAnyExpr"},
    {1107, "MatrixAllOrAnyExpr"},   {1114, "IncrementExpr"},       {1115, "IncrementExpr"},
    {1116, "DecrementExpr"},        {1117, "DecrementExpr"},       {1150, "ColonEqualExpr"},
};

/// Increments and decrements: straight to visitNode.
inline bool isIncrementOrDecrement(std::uint32_t aKind) { return aKind >= 1114 && aKind <= 1117; }

/// The class of a kind, or empty when the kind has none.
inline std::string_view classOfKind(std::uint32_t aKind) {
    for (ClassKind const& entry : kClassKinds)
        if (entry.fKind == aKind) return entry.fClass;
    return {};
}

inline std::string_view baseOfClass(std::string_view aClass) {
    for (ClassBase const& entry : kClassTree)
        if (entry.fName == aClass) return entry.fBase;
    return {};
}

/// A class followed by every class its operation forwards to, up to and including "Node".
inline std::vector<std::string> chainOf(std::string_view aClass) {
    std::vector<std::string> chain;
    for (std::string_view at = aClass; !at.empty(); at = baseOfClass(at)) chain.emplace_back(at);
    return chain;
}

inline bool isGrouping(std::string_view aClass) {
    for (std::string_view grouping : kGroupings)
        if (grouping == aClass) return true;
    return false;
}

} // namespace irtest
