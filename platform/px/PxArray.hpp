#pragma once
// The numeric array of the chart's host environment: a value with a class, two or more dimensions
// and elements stored column by column (the first index varies fastest), each a double, with a
// second plane for the imaginary parts of a complex array. Initial values of chart data arrive
// as such arrays.
//
//     std::unique_ptr<pxArray> a = pxCreateNumericMatrix(2, 3, pxDOUBLE_CLASS, pxREAL);
//     pxGetPr(a.get())[1] = 4.0;      // element (1, 0)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum pxClassID : std::uint32_t {
    pxUNKNOWN_CLASS = 0,
    pxCELL_CLASS = 1,
    pxSTRUCT_CLASS = 2,
    pxLOGICAL_CLASS = 3,
    pxCHAR_CLASS = 4,
    pxVOID_CLASS = 5,
    pxDOUBLE_CLASS = 6,
    pxSINGLE_CLASS = 7,
    pxINT8_CLASS = 8,
    pxUINT8_CLASS = 9,
    pxINT16_CLASS = 10,
    pxUINT16_CLASS = 11,
    pxINT32_CLASS = 12,
    pxUINT32_CLASS = 13,
    pxINT64_CLASS = 14,
    pxUINT64_CLASS = 15,
    pxFUNCTION_CLASS = 16,
    /// A value of a user class, such as an enumeration; its class name is the class's own.
    pxOBJECT_CLASS = 17,
};

enum pxComplexity : bool { pxREAL = false, pxCOMPLEX = true };

class pxArray {
public:
    pxArray(std::vector<std::size_t> aDims, pxClassID aClass, pxComplexity aComplexity,
            std::string aClassName = {});

    pxClassID classId() const { return fClass; }
    std::string const& className() const { return fClassName; }
    std::vector<std::size_t> const& dims() const { return fDims; }
    bool isComplex() const { return fComplex; }
    std::size_t numel() const { return fReal.size(); }
    std::vector<double>& real() { return fReal; }
    std::vector<double> const& real() const { return fReal; }
    /// Empty for a real array.
    std::vector<double>& imag() { return fImag; }
    std::vector<double> const& imag() const { return fImag; }

private:
    pxClassID fClass;
    std::string fClassName;
    std::vector<std::size_t> fDims;
    bool fComplex;
    std::vector<double> fReal;
    std::vector<double> fImag;
};

/// An array of the given dimensions (at least two are kept; fewer are padded with 1), all zeros.
std::unique_ptr<pxArray> pxCreateNumericArray(std::vector<std::size_t> aDims, pxClassID aClass,
                                              pxComplexity aComplexity);
std::unique_ptr<pxArray> pxCreateNumericMatrix(std::size_t aRows, std::size_t aColumns,
                                               pxClassID aClass, pxComplexity aComplexity);
std::unique_ptr<pxArray> pxCreateDoubleScalar(double aValue);
/// A 1-by-1 value of a user class, such as an enumeration member, holding its integer value.
std::unique_ptr<pxArray> pxCreateObjectScalar(std::string const& aClassName, double aValue);

pxClassID pxGetClassID(pxArray const* aArray);
/// "double", "int8", ... for the built-in classes; the class's own name for a user class.
char const* pxGetClassName(pxArray const* aArray);
bool pxIsDouble(pxArray const* aArray);
bool pxIsComplex(pxArray const* aArray);
/// Exactly one element.
bool pxIsScalar(pxArray const* aArray);
bool pxIsEmpty(pxArray const* aArray);
std::size_t pxGetNumberOfDimensions(pxArray const* aArray);
std::size_t const* pxGetDimensions(pxArray const* aArray);
std::size_t pxGetNumberOfElements(pxArray const* aArray);
/// The first dimension.
std::size_t pxGetM(pxArray const* aArray);
/// The product of every dimension after the first: the columns of the array seen as a matrix.
std::size_t pxGetN(pxArray const* aArray);
/// The real part of the first element; 0 for an empty array.
double pxGetScalar(pxArray const* aArray);
double* pxGetPr(pxArray* aArray);
double const* pxGetPr(pxArray const* aArray);
/// The imaginary parts; null for a real array.
double* pxGetPi(pxArray* aArray);
double const* pxGetPi(pxArray const* aArray);
