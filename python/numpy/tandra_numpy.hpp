// tandra_numpy.hpp -- what the parts of the module tandra_numpy share: the
// NumPy C API (one table, imported by module.cpp), the two DTypes, the
// tandra module's C table, and each part's setup function.
//
// Parts: dtype.cpp (the DTypes, item access, dot), casts.cpp (every cast),
// umath.cpp (ufunc loops and promoters), linalg.cpp (the matrix routines),
// module.cpp (the module).
#ifndef TANDRA_NUMPY_HPP
#define TANDRA_NUMPY_HPP

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_2_0_API_VERSION
#define NPY_TARGET_VERSION NPY_2_0_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL tandra_numpy_ARRAY_API
#define PY_UFUNC_UNIQUE_SYMBOL tandra_numpy_UFUNC_API
#ifndef TANDRA_NUMPY_MAIN
#define NO_IMPORT_ARRAY
#define NO_IMPORT_UFUNC
#endif
#include <numpy/arrayobject.h>
#include <numpy/arrayscalars.h>
#include <numpy/dtype_api.h>
#include <numpy/halffloat.h>
#include <numpy/ufuncobject.h>

#include <string>

#include "tandra.h"
#include "tandra_capi.h"
#include "tandra_complex.h"

namespace tandra_numpy {

// Element types, as NumPy stores them: 16 and 32 bytes, alignment 16.
static_assert(sizeof(tandra) == 16 && alignof(tandra) == 16, "pair layout");
static_assert(sizeof(tandra_complex) == 32, "complex layout");

extern const tandra_c_api *api;
extern PyArray_DTypeMeta Float128DType;
extern PyArray_DTypeMeta Complex128DType;

// The one descriptor of each DType (new references).
PyArray_Descr *float128_descr();
PyArray_Descr *complex128_descr();

// Unaligned loads and stores of one element (a buffer view into a structured
// array puts elements at any address).
inline tandra load(const char *p)
{
    double w[2];
    __builtin_memcpy(w, p, sizeof w);
    return tandra_from_hi_lo(w[0], w[1]);
}
inline void store(char *p, tandra v)
{
    double w[2];
    tandra_extract(v, &w[0], &w[1]);
    __builtin_memcpy(p, w, sizeof w);
}
inline tandra_complex load_complex(const char *p)
{
    tandra_complex z;
    z.real = load(p);
    z.imag = load(p + 16);
    return z;
}
inline void store_complex(char *p, tandra_complex z)
{
    store(p, z.real);
    store(p + 16, z.imag);
}

// The double nearest to hi + lo.  A zero low word leaves the high word as it
// is, so that -0.0 keeps its sign (-0.0 + 0.0 would be +0.0).
inline double nearest_double(double hi, double lo) { return lo == 0.0 ? hi : hi + lo; }

// ---- exact conversions of machine numbers ------------------------------------

// A 64-bit integer as the pair nearest to it (exact: the remainder after the
// nearest double has at most 11 significant bits).  128-bit arithmetic, as
// the nearest double of a value near 2^63 (2^64) is 2^63 (2^64) itself.
inline tandra float128_from_int64(long long v)
{
    double hi = (double)v;
    return tandra_from_hi_lo(hi, (double)((__int128)v - (__int128)hi));
}
inline tandra float128_from_uint64(unsigned long long v)
{
    double hi = (double)v;
    return tandra_from_hi_lo(hi, (double)((__int128)v - (__int128)hi));
}

// A long double (x87 extended, 64-bit significand) as the pair nearest to
// it: the high word is its nearest double, the remainder has at most 11
// significant bits and is exact in a double.
inline tandra float128_from_long_double(long double v)
{
    double hi = (double)v;
    if (!__builtin_isfinite(hi))
        return tandra_from_hi_lo(hi, 0.0);
    double lo = (double)(v - (long double)hi);
    return tandra_from_hi_lo(hi, lo);
}

// Reads a Python object as a Float128 element: a float128 scalar or a
// tandra.Float128 (their words), a Python or NumPy real number (ints
// exactly, up to the pair's precision), or a numeric text (read correctly
// rounded).
// Returns -1 with an exception set when it is none of those.
int float128_from_object(PyObject *obj, tandra *out);
int complex128_from_object(PyObject *obj, tandra_complex *out);

// Strict text reading: the whole text (surrounding blanks allowed) must be a
// number, read correctly rounded (tandra_from_string_exact); ValueError
// otherwise.
int float128_from_text(const char *s, size_t len, tandra *out);

// The scalar types tandra_numpy.float128 / complex128 (scalar.cpp): new
// scalars (new references), and reading one (1 and the value, or 0 when obj
// is not one).
PyTypeObject *float128_scalar_type();
PyTypeObject *complex128_scalar_type();
PyObject *float128_scalar_new(tandra v);
PyObject *complex128_scalar_new(tandra_complex z);
int float128_scalar_read(PyObject *obj, tandra *out);
int complex128_scalar_read(PyObject *obj, tandra_complex *out);

// The shortest text that reads back (correctly rounded) to the pair v, laid
// out as Python lays out a float: "0.1", "3.0", "1e+22", "nan", "-inf".
std::string shortest_text(tandra v);

// Setup steps, called by the module in this order.
int init_scalars(PyObject *module, PyObject *numpy); // before the DTypes, whose scalars they are
int init_dtypes(PyObject *module);   // the two DTypes, before their casts
int init_casts();                    // registered through the DType specs
int init_ufuncs(PyObject *numpy);    // loops, promoters, reductions
int init_special_ufuncs(PyObject *module); // the module's own ufuncs: erf, erfc, gamma, lgamma

// The C entry points of tandra_numpy.linalg (linalg.cpp), added to the
// module before its Python part (tandra_numpy_linalg.py) is imported.
extern PyMethodDef linalg_methods[];

// C = A B, A m x k, B k x n, each given by its data pointer and NumPy's byte
// strides (rows, then columns), on tandra_gemm (Float128) or
// tandra_complex_gemm (Complex128): alpha 1, beta 0, so element (i, j) is the
// sum over p in increasing order from zero, one multiply and one add per term.
// Any strides (odd ones through a copy).  Called without the GIL: returns 0,
// or -1 with MemoryError set (the GIL taken for it).  linalg.cpp.
int float128_product(size_t m, size_t n, size_t k, const char *a, npy_intp rsa, npy_intp csa, const char *b,
                     npy_intp rsb, npy_intp csb, char *c, npy_intp rsc, npy_intp csc);
int complex128_product(size_t m, size_t n, size_t k, const char *a, npy_intp rsa, npy_intp csa, const char *b,
                       npy_intp rsb, npy_intp csb, char *c, npy_intp rsc, npy_intp csc);

// The DType specs' cast lists (filled by casts.cpp).
PyArrayMethod_Spec **float128_casts();
PyArrayMethod_Spec **complex128_casts();

} // namespace tandra_numpy

#endif // TANDRA_NUMPY_HPP
