/*
 * Implements an array that stores its elements as doubles whatever its class ID, with an optional
 * imaginary part, and the free functions that create and query it. Creation ends in the one
 * constructor, which settles the class name, the dimensions and the zero-filled storage that the
 * queries then rely on.
 */
#include "px/PxArray.hpp"

#include <array>
#include <functional>
#include <numeric>
#include <utility>

namespace {

// Indexed by the numeric class ID, so the order must match the enumerators.
constexpr std::array<char const*, 18> kClassNames = {
    "unknown", "cell",  "struct", "logical", "char",   "void",  "double", "single",   "int8",
    "uint8",   "int16", "uint16", "int32",   "uint32", "int64", "uint64", "function", "object"};

// Guarantees at least two dimensions, on which pxGetM and pxGetN depend: an empty list becomes 1x1
// and {5} becomes 5x1.
std::vector<std::size_t> padded(std::vector<std::size_t> aDims) {
    while (aDims.size() < 2) aDims.push_back(1);
    return aDims;
}

} // namespace

pxArray::pxArray(std::vector<std::size_t> aDims, pxClassID aClass, pxComplexity aComplexity,
                 std::string aClassName)
    : fClass(aClass), fClassName(std::move(aClassName)), fDims(padded(std::move(aDims))),
      fComplex(aComplexity == pxCOMPLEX) {
    // A name given by the caller wins over the table; an ID beyond the table leaves the name
    // empty.
    if (fClassName.empty() && fClass < kClassNames.size()) fClassName = kClassNames[fClass];
    // The product starts at 1, so 2x3x4 gives 24 elements, while a single zero dimension gives
    // none.
    std::size_t count =
        std::accumulate(fDims.begin(), fDims.end(), std::size_t{1}, std::multiplies<>());
    fReal.assign(count, 0.0);
    if (fComplex) fImag.assign(count, 0.0);
}

std::unique_ptr<pxArray> pxCreateNumericArray(std::vector<std::size_t> aDims, pxClassID aClass,
                                              pxComplexity aComplexity) {
    return std::make_unique<pxArray>(std::move(aDims), aClass, aComplexity);
}

std::unique_ptr<pxArray> pxCreateNumericMatrix(std::size_t aRows, std::size_t aColumns,
                                               pxClassID aClass, pxComplexity aComplexity) {
    return pxCreateNumericArray({aRows, aColumns}, aClass, aComplexity);
}

std::unique_ptr<pxArray> pxCreateDoubleScalar(double aValue) {
    std::unique_ptr<pxArray> array = pxCreateNumericMatrix(1, 1, pxDOUBLE_CLASS, pxREAL);
    array->real()[0] = aValue;
    return array;
}

// The value sits in the real part as for a double scalar; only the class ID and the name tell the
// two apart.
std::unique_ptr<pxArray> pxCreateObjectScalar(std::string const& aClassName, double aValue) {
    auto array = std::make_unique<pxArray>(std::vector<std::size_t>{1, 1}, pxOBJECT_CLASS, pxREAL,
                                           aClassName);
    array->real()[0] = aValue;
    return array;
}

pxClassID pxGetClassID(pxArray const* aArray) { return aArray->classId(); }
char const* pxGetClassName(pxArray const* aArray) { return aArray->className().c_str(); }
bool pxIsDouble(pxArray const* aArray) { return aArray->classId() == pxDOUBLE_CLASS; }
bool pxIsComplex(pxArray const* aArray) { return aArray->isComplex(); }
// Goes by the element count, so a 1x1x1 array is a scalar too.
bool pxIsScalar(pxArray const* aArray) { return aArray->numel() == 1; }
bool pxIsEmpty(pxArray const* aArray) { return aArray->numel() == 0; }
std::size_t pxGetNumberOfDimensions(pxArray const* aArray) { return aArray->dims().size(); }
std::size_t const* pxGetDimensions(pxArray const* aArray) { return aArray->dims().data(); }
std::size_t pxGetNumberOfElements(pxArray const* aArray) { return aArray->numel(); }
std::size_t pxGetM(pxArray const* aArray) { return aArray->dims().front(); }

// Folds the dimensions after the first into one column count: 2x3x4 gives 12, so pxGetM times
// pxGetN equals the number of elements.
std::size_t pxGetN(pxArray const* aArray) {
    std::vector<std::size_t> const& dims = aArray->dims();
    return std::accumulate(dims.begin() + 1, dims.end(), std::size_t{1}, std::multiplies<>());
}

// Reads the first real element and ignores an imaginary part; an empty array has no front element,
// hence the 0.0.
double pxGetScalar(pxArray const* aArray) {
    return aArray->numel() == 0 ? 0.0 : aArray->real().front();
}

double* pxGetPr(pxArray* aArray) { return aArray->real().data(); }
double const* pxGetPr(pxArray const* aArray) { return aArray->real().data(); }
// Null tells the caller that the array is real.
double* pxGetPi(pxArray* aArray) { return aArray->isComplex() ? aArray->imag().data() : nullptr; }
double const* pxGetPi(pxArray const* aArray) {
    return aArray->isComplex() ? aArray->imag().data() : nullptr;
}
