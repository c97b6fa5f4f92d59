// casts.cpp -- every cast to and from Float128DType and Complex128DType.
//
// Into Float128 (exact wherever the pair can hold the value):
//   bool, every integer width (64-bit values beyond 2^53 exactly), float16/32/64
//   (exact), longdouble (exact within the double exponent range), str and
//   bytes (the strict reader: a text that is not one number raises
//   ValueError).  Object casts are NumPy's own, through item access.
// Out of Float128:
//   float64: the double nearest to hi + lo (a zero keeps its sign, as in
//   every cast); float32/float16: the value nearest
//   to hi + lo (rounded to odd at 53 bits first, so there is one rounding in
//   effect); longdouble: hi + lo rounded once; integers: truncation toward
//   zero, exact in range; NaN and values out of the target's range take the
//   path of NumPy's own float64 cast (the processor's conversion of the high
//   word, whose invalid flag NumPy turns into its RuntimeWarning); bool: not
//   zero (NaN is true); str/bytes: the shortest text that reads back to the
//   same pair.
// Complex128: from and to NumPy's complex types part by part, from Float128
// and the real types with a zero imaginary part, to Float128 the real part
// (with NumPy's ComplexWarning, as its own complex -> float casts).
#include "tandra_numpy.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "tandra_math.h"

namespace tandra_numpy {

namespace {

// Characters of a string dtype made for Float128 text: the longest shortest
// text.  Pairs are not on one grid: the neighbours of (hi, 0) are
// (hi, +-2^-1074), so a double held as a pair needs its exact decimal
// expansion, and the longest such text (DBL_MAX with a low word) has 639
// digits, plus sign, point and exponent "e+308".
constexpr npy_intp TEXT_CHARS = 656;

// ---- the loop shape ---------------------------------------------------------

// One strided loop for every cast: load a source element (any alignment),
// convert, store.
template <class Src, class Dst, Dst (*Conv)(Src)>
int cast_loop(PyArrayMethod_Context *, char *const data[], const npy_intp dims[],
              const npy_intp strides[], NpyAuxData *)
{
    const char *in = data[0];
    char *out = data[1];
    for (npy_intp i = 0; i < dims[0]; ++i, in += strides[0], out += strides[1]) {
        Src s;
        std::memcpy(&s, in, sizeof s);
        Dst d = Conv(s);
        std::memcpy(out, &d, sizeof d);
    }
    return 0;
}

// Storage of the element types; tandra values are copied as two doubles so
// that no aligned vector load is ever made on an unaligned element.
struct Pair {
    double hi, lo;
};
struct CPair {
    Pair re, im;
};

inline tandra as_tandra(Pair p) { return tandra_from_hi_lo(p.hi, p.lo); }
inline Pair as_pair(tandra v)
{
    Pair p;
    tandra_extract(v, &p.hi, &p.lo);
    return p;
}

// ---- into Float128 ------------------------------------------------------------

template <class T>
Pair from_int(T v)
{
    if constexpr (std::numeric_limits<T>::is_signed)
        return as_pair(float128_from_int64((long long)v));
    else
        return as_pair(float128_from_uint64((unsigned long long)v));
}
Pair from_bool(npy_bool v) { return Pair{v ? 1.0 : 0.0, 0.0}; }
Pair from_half(npy_half v) { return Pair{npy_half_to_double(v), 0.0}; }
Pair from_float(float v) { return Pair{(double)v, 0.0}; }
Pair from_double(double v) { return Pair{v, 0.0}; }
Pair from_longdouble(long double v) { return as_pair(float128_from_long_double(v)); }
Pair copy_pair(Pair p) { return p; }

// ---- out of Float128 ------------------------------------------------------------

// hi + lo rounded to odd at 53 bits: the nearest double s, moved one unit
// toward the exact sum when the sum is not s and s is even.  Rounding that
// to 24 or 11 bits gives the value nearest to hi + lo (no double rounding).
double round_to_odd(Pair p)
{
    double s = nearest_double(p.hi, p.lo);
    if (!std::isfinite(s)) // no remainder to take (and no invalid flag to raise)
        return s;
    double v = s - p.hi; // two-sum remainder of hi + lo
    double err = (p.hi - (s - v)) + (p.lo - v);
    if (err == 0.0)
        return s;
    unsigned long long bits;
    std::memcpy(&bits, &s, sizeof bits);
    if ((bits & 1) == 0)
        s = std::nextafter(s, err > 0 ? HUGE_VAL : -HUGE_VAL);
    return s;
}

double to_double(Pair p) { return nearest_double(p.hi, p.lo); }
float to_float(Pair p) { return (float)round_to_odd(p); }
npy_half to_half(Pair p) { return npy_double_to_half(round_to_odd(p)); }
long double to_longdouble(Pair p)
{
    return p.lo == 0.0 ? (long double)p.hi : (long double)p.hi + (long double)p.lo;
}
npy_bool to_bool(Pair p) { return p.hi != 0.0 || p.hi != p.hi; }

// Truncation toward zero.  In range, the integral pair (th, tl) is summed
// exactly in 128 bits.  NaN and out-of-range values convert the high word
// the way NumPy converts a float64 (the same C conversion, made at run
// time so that the processor raises its invalid flag).
template <class T>
T to_int(Pair p)
{
    double th, tl;
    tandra_extract(tandra_trunc(as_tandra(p)), &th, &tl);
    if (std::fabs(th) <= 0x1p64) { // 2^64 - 1 is held as (2^64, -1)
        __int128 v = (__int128)th + (__int128)tl;
        if (v >= (__int128)std::numeric_limits<T>::min() && v <= (__int128)std::numeric_limits<T>::max())
            return (T)v;
    }
    volatile double h = th;
    return (T)h;
}

// ---- Complex128 -------------------------------------------------------------------

struct CFloat {
    float re, im;
};
struct CDouble {
    double re, im;
};
struct CLongDouble {
    long double re, im;
};

const Pair ZERO = {0.0, 0.0};

template <class T>
CPair real_to_complex(T v)
{
    if constexpr (std::is_same_v<T, Pair>)
        return CPair{v, ZERO};
    else if constexpr (std::is_same_v<T, npy_bool>)
        return CPair{from_bool(v), ZERO};
    else if constexpr (std::is_same_v<T, npy_half>)
        return CPair{from_half(v), ZERO};
    else if constexpr (std::is_same_v<T, float>)
        return CPair{from_float(v), ZERO};
    else if constexpr (std::is_same_v<T, double>)
        return CPair{from_double(v), ZERO};
    else if constexpr (std::is_same_v<T, long double>)
        return CPair{from_longdouble(v), ZERO};
    else
        return CPair{from_int(v), ZERO};
}
CPair from_cfloat(CFloat c) { return CPair{from_float(c.re), from_float(c.im)}; }
CPair from_cdouble(CDouble c) { return CPair{from_double(c.re), from_double(c.im)}; }
CPair from_clongdouble(CLongDouble c) { return CPair{from_longdouble(c.re), from_longdouble(c.im)}; }
CFloat to_cfloat(CPair c) { return CFloat{to_float(c.re), to_float(c.im)}; }
CDouble to_cdouble(CPair c) { return CDouble{to_double(c.re), to_double(c.im)}; }
CLongDouble to_clongdouble(CPair c) { return CLongDouble{to_longdouble(c.re), to_longdouble(c.im)}; }
Pair complex_real(CPair c) { return c.re; }
CPair copy_cpair(CPair c) { return c; }
CFloat real_to_cfloat(Pair p) { return CFloat{to_float(p), 0.0f}; }
CDouble real_to_cdouble(Pair p) { return CDouble{to_double(p), 0.0}; }

// ---- text ---------------------------------------------------------------------------

// str -> Float128: UCS4 characters, ASCII only; the strict reader decides.
int unicode_to_float128(PyArrayMethod_Context *context, char *const data[], const npy_intp dims[],
                        const npy_intp strides[], NpyAuxData *)
{
    npy_intp chars = context->descriptors[0]->elsize / 4;
    char small[256];
    char *buf = chars < (npy_intp)sizeof small ? small : (char *)PyMem_Malloc(chars + 1);
    if (buf == nullptr) {
        PyErr_NoMemory();
        return -1;
    }
    int rc = 0;
    const char *in = data[0];
    char *out = data[1];
    for (npy_intp i = 0; i < dims[0] && rc == 0; ++i, in += strides[0], out += strides[1]) {
        npy_intp len = 0;
        for (npy_intp k = 0; k < chars; ++k) {
            Py_UCS4 c;
            std::memcpy(&c, in + 4 * k, 4);
            if (c == 0)
                break;
            buf[len++] = c < 128 ? (char)c : '?'; // not ASCII: never a number
        }
        tandra v;
        rc = float128_from_text(buf, (size_t)len, &v);
        if (rc == 0)
            store(out, v);
    }
    if (buf != small)
        PyMem_Free(buf);
    return rc;
}

int bytes_to_float128(PyArrayMethod_Context *context, char *const data[], const npy_intp dims[],
                      const npy_intp strides[], NpyAuxData *)
{
    npy_intp size = context->descriptors[0]->elsize;
    const char *in = data[0];
    char *out = data[1];
    for (npy_intp i = 0; i < dims[0]; ++i, in += strides[0], out += strides[1]) {
        size_t len = strnlen(in, (size_t)size);
        tandra v;
        if (float128_from_text(in, len, &v) < 0)
            return -1;
        store(out, v);
    }
    return 0;
}

// Float128 -> str/bytes: the shortest round-trip text (as str() of the
// scalar), cut to the target's length as NumPy cuts any text it casts into
// a shorter string.
template <bool Unicode>
int float128_to_text(PyArrayMethod_Context *context, char *const data[], const npy_intp dims[],
                     const npy_intp strides[], NpyAuxData *)
{
    npy_intp size = context->descriptors[1]->elsize;
    npy_intp chars = Unicode ? size / 4 : size;
    const char *in = data[0];
    char *out = data[1];
    for (npy_intp i = 0; i < dims[0]; ++i, in += strides[0], out += strides[1]) {
        std::string text = shortest_text(load(in));
        npy_intp len = (npy_intp)text.size();
        std::memset(out, 0, (size_t)size);
        for (npy_intp k = 0; k < len && k < chars; ++k) {
            if constexpr (Unicode) {
                Py_UCS4 c = (unsigned char)text[k];
                std::memcpy(out + 4 * k, &c, 4);
            } else {
                out[k] = text[k];
            }
        }
    }
    return 0;
}

// Complex128 -> Float128 drops the imaginary part: NumPy's ComplexWarning,
// raised when the cast's loop is fetched (once per cast call), as NumPy
// does for its own complex -> real casts.
PyObject *complex_warning = nullptr;

int complex_to_real_get_loop(PyArrayMethod_Context *, int, int, const npy_intp *,
                             PyArrayMethod_StridedLoop **out_loop, NpyAuxData **out_data,
                             NPY_ARRAYMETHOD_FLAGS *flags)
{
    if (PyErr_WarnEx(complex_warning, "Casting complex values to real discards the imaginary part", 1) < 0)
        return -1;
    *out_loop = &cast_loop<CPair, Pair, &complex_real>;
    *out_data = nullptr;
    *flags = NPY_METH_NO_FLOATINGPOINT_ERRORS;
    return 0;
}

// object -> Float128/Complex128, same_kind: a ufunc operand NumPy does not
// know as a number (a tandra.Float128, which is no numpy.generic) arrives
// as an object array; this lets the promoters bring it to the dtype.  Each
// element is read as item assignment reads it (TypeError for what is not a
// number).
template <class T, int (*Read)(PyObject *, T *), void (*Store)(char *, T)>
int object_in_loop(PyArrayMethod_Context *, char *const data[], const npy_intp dims[], const npy_intp strides[],
                   NpyAuxData *)
{
    const char *in = data[0];
    char *out = data[1];
    for (npy_intp i = 0; i < dims[0]; ++i, in += strides[0], out += strides[1]) {
        PyObject *obj;
        std::memcpy(&obj, in, sizeof obj);
        T v;
        if (Read(obj == nullptr ? Py_None : obj, &v) < 0)
            return -1;
        Store(out, v);
    }
    return 0;
}

// ---- descriptor resolution ----------------------------------------------------------

// A cast between two descriptors of one DType is a view (the same bytes).
NPY_CASTING same_resolve(PyObject *, PyArray_DTypeMeta *const[], PyArray_Descr *const given[],
                         PyArray_Descr *loop[], npy_intp *view_offset)
{
    Py_INCREF(given[0]);
    loop[0] = given[0];
    loop[1] = given[1] != nullptr ? given[1] : given[0];
    Py_INCREF(loop[1]);
    *view_offset = 0;
    return NPY_NO_CASTING;
}

// Text (or objects) in: the given descriptor, the one Float128 (Complex128) descriptor out.
template <NPY_CASTING Casting = NPY_UNSAFE_CASTING>
NPY_CASTING text_in_resolve(PyObject *, PyArray_DTypeMeta *const dtypes[], PyArray_Descr *const given[],
                            PyArray_Descr *loop[], npy_intp *)
{
    Py_INCREF(given[0]);
    loop[0] = given[0];
    loop[1] = dtypes[1] == &Complex128DType ? complex128_descr() : float128_descr();
    return Casting;
}

// Text out: a string long enough for the 32-digit text unless one is given.
template <int TypeNum>
NPY_CASTING text_out_resolve(PyObject *, PyArray_DTypeMeta *const[], PyArray_Descr *const given[],
                             PyArray_Descr *loop[], npy_intp *)
{
    Py_INCREF(given[0]);
    loop[0] = given[0];
    if (given[1] != nullptr) {
        Py_INCREF(given[1]);
        loop[1] = given[1];
    } else {
        loop[1] = PyArray_DescrNewFromType(TypeNum);
        if (loop[1] == nullptr) {
            Py_DECREF(loop[0]);
            return (NPY_CASTING)-1;
        }
        loop[1]->elsize = TypeNum == NPY_UNICODE ? 4 * TEXT_CHARS : TEXT_CHARS;
    }
    return NPY_UNSAFE_CASTING;
}

// ---- the cast lists (PyArrayMethod_Spec) -----------------------------------------

// Owned storage for the cast descriptions built at run time (the builtin DTypes are reached
// through NumPy's API table, so the lists are made after import_array).
struct CastList {
    PyArrayMethod_Spec specs[64];
    PyArray_DTypeMeta *dtypes[64][2];
    PyType_Slot slots[64][5];
    PyArrayMethod_Spec *list[65];
    int n = 0;

    void add(const char *name, PyArray_DTypeMeta *from, PyArray_DTypeMeta *to, NPY_CASTING casting,
             PyArrayMethod_StridedLoop *loop, void *resolve = nullptr, int flags = 0, void *get_loop = nullptr)
    {
        dtypes[n][0] = from;
        dtypes[n][1] = to;
        int k = 0;
        slots[n][k++] = PyType_Slot{NPY_METH_strided_loop, (void *)loop};
        slots[n][k++] = PyType_Slot{NPY_METH_unaligned_strided_loop, (void *)loop};
        if (resolve != nullptr)
            slots[n][k++] = PyType_Slot{NPY_METH_resolve_descriptors, resolve};
        if (get_loop != nullptr)
            slots[n][k++] = PyType_Slot{NPY_METH_get_loop, get_loop};
        slots[n][k] = PyType_Slot{0, nullptr};
        specs[n] = PyArrayMethod_Spec{name, 1, 1, casting,
                                      (NPY_ARRAYMETHOD_FLAGS)(NPY_METH_SUPPORTS_UNALIGNED | flags),
                                      dtypes[n], slots[n]};
        list[n] = &specs[n];
        list[++n] = nullptr;
    }
};

// Both directions between Float128 (null: the DType being made) and one
// real builtin type T.
template <class T, Pair (*From)(T), T (*To)(Pair)>
void add_real(CastList &c, PyArray_DTypeMeta *builtin, NPY_CASTING in, NPY_CASTING out)
{
    c.add("cast_to_float128", builtin, nullptr, in, &cast_loop<T, Pair, From>);
    c.add("cast_from_float128", nullptr, builtin, out, &cast_loop<Pair, T, To>);
}

template <class T>
void add_int(CastList &c, PyArray_DTypeMeta *builtin)
{
    add_real<T, &from_int<T>, &to_int<T>>(c, builtin, NPY_SAFE_CASTING, NPY_UNSAFE_CASTING);
}

template <class T>
void add_real_to_complex(CastList &c, PyArray_DTypeMeta *builtin)
{
    c.add("cast_to_complex128", builtin, nullptr, NPY_SAFE_CASTING,
          &cast_loop<T, CPair, &real_to_complex<T>>);
}

} // namespace

PyArrayMethod_Spec **float128_casts()
{
    static CastList c;
    c.add("float128_copy", nullptr, nullptr, NPY_NO_CASTING, &cast_loop<Pair, Pair, &copy_pair>,
          (void *)&same_resolve);
    add_real<npy_bool, &from_bool, &to_bool>(c, &PyArray_BoolDType, NPY_SAFE_CASTING, NPY_UNSAFE_CASTING);
    add_int<npy_int8>(c, &PyArray_Int8DType);
    add_int<npy_int16>(c, &PyArray_Int16DType);
    add_int<npy_int32>(c, &PyArray_Int32DType);
    add_int<npy_int64>(c, &PyArray_Int64DType);
    add_int<npy_uint8>(c, &PyArray_UInt8DType);
    add_int<npy_uint16>(c, &PyArray_UInt16DType);
    add_int<npy_uint32>(c, &PyArray_UInt32DType);
    add_int<npy_uint64>(c, &PyArray_UInt64DType);
    // long long has its own DType beside int64 where both are 64 bits wide.
    if (&PyArray_LongLongDType != &PyArray_Int64DType && &PyArray_LongLongDType != &PyArray_LongDType) {
        add_int<npy_longlong>(c, &PyArray_LongLongDType);
        add_int<npy_ulonglong>(c, &PyArray_ULongLongDType);
    }
    add_real<npy_half, &from_half, &to_half>(c, &PyArray_HalfDType, NPY_SAFE_CASTING, NPY_SAME_KIND_CASTING);
    add_real<float, &from_float, &to_float>(c, &PyArray_FloatDType, NPY_SAFE_CASTING, NPY_SAME_KIND_CASTING);
    add_real<double, &from_double, &to_double>(c, &PyArray_DoubleDType, NPY_SAFE_CASTING,
                                               NPY_SAME_KIND_CASTING);
    add_real<long double, &from_longdouble, &to_longdouble>(c, &PyArray_LongDoubleDType,
                                                            NPY_SAME_KIND_CASTING, NPY_SAME_KIND_CASTING);
    c.add("float128_to_complex64", nullptr, &PyArray_CFloatDType, NPY_SAME_KIND_CASTING,
          &cast_loop<Pair, CFloat, &real_to_cfloat>);
    c.add("float128_to_complex128", nullptr, &PyArray_CDoubleDType, NPY_SAME_KIND_CASTING,
          &cast_loop<Pair, CDouble, &real_to_cdouble>);
    c.add("str_to_float128", &PyArray_UnicodeDType, nullptr, NPY_UNSAFE_CASTING, &unicode_to_float128,
          (void *)&text_in_resolve<>, NPY_METH_REQUIRES_PYAPI);
    c.add("bytes_to_float128", &PyArray_BytesDType, nullptr, NPY_UNSAFE_CASTING, &bytes_to_float128,
          (void *)&text_in_resolve<>, NPY_METH_REQUIRES_PYAPI);
    c.add("float128_to_str", nullptr, &PyArray_UnicodeDType, NPY_UNSAFE_CASTING, &float128_to_text<true>,
          (void *)&text_out_resolve<NPY_UNICODE>);
    c.add("float128_to_bytes", nullptr, &PyArray_BytesDType, NPY_UNSAFE_CASTING, &float128_to_text<false>,
          (void *)&text_out_resolve<NPY_STRING>);
    c.add("object_to_float128", &PyArray_ObjectDType, nullptr, NPY_SAME_KIND_CASTING,
          &object_in_loop<tandra, float128_from_object, store>, (void *)&text_in_resolve<NPY_SAME_KIND_CASTING>, NPY_METH_REQUIRES_PYAPI);
    return c.list;
}

PyArrayMethod_Spec **complex128_casts()
{
    static CastList c;
    if (complex_warning == nullptr) {
        PyObject *exceptions = PyImport_ImportModule("numpy.exceptions");
        complex_warning = exceptions == nullptr ? nullptr : PyObject_GetAttrString(exceptions, "ComplexWarning");
        Py_XDECREF(exceptions);
        if (complex_warning == nullptr) { // keep the cast; warn as a plain warning
            PyErr_Clear();
            complex_warning = PyExc_RuntimeWarning;
            Py_INCREF(complex_warning);
        }
    }
    c.add("complex128_copy", nullptr, nullptr, NPY_NO_CASTING, &cast_loop<CPair, CPair, &copy_cpair>,
          (void *)&same_resolve);
    c.add("float128_to_complex128", &Float128DType, nullptr, NPY_SAFE_CASTING,
          &cast_loop<Pair, CPair, &real_to_complex<Pair>>);
    c.add("complex128_to_float128", nullptr, &Float128DType, NPY_UNSAFE_CASTING,
          &cast_loop<CPair, Pair, &complex_real>, nullptr, NPY_METH_REQUIRES_PYAPI,
          (void *)&complex_to_real_get_loop);
    c.add("object_to_complex128", &PyArray_ObjectDType, nullptr, NPY_SAME_KIND_CASTING,
          &object_in_loop<tandra_complex, complex128_from_object, store_complex>,
          (void *)&text_in_resolve<NPY_SAME_KIND_CASTING>,
          NPY_METH_REQUIRES_PYAPI);
    add_real_to_complex<npy_bool>(c, &PyArray_BoolDType);
    add_real_to_complex<npy_int8>(c, &PyArray_Int8DType);
    add_real_to_complex<npy_int16>(c, &PyArray_Int16DType);
    add_real_to_complex<npy_int32>(c, &PyArray_Int32DType);
    add_real_to_complex<npy_int64>(c, &PyArray_Int64DType);
    add_real_to_complex<npy_uint8>(c, &PyArray_UInt8DType);
    add_real_to_complex<npy_uint16>(c, &PyArray_UInt16DType);
    add_real_to_complex<npy_uint32>(c, &PyArray_UInt32DType);
    add_real_to_complex<npy_uint64>(c, &PyArray_UInt64DType);
    if (&PyArray_LongLongDType != &PyArray_Int64DType && &PyArray_LongLongDType != &PyArray_LongDType) {
        add_real_to_complex<npy_longlong>(c, &PyArray_LongLongDType);
        add_real_to_complex<npy_ulonglong>(c, &PyArray_ULongLongDType);
    }
    add_real_to_complex<npy_half>(c, &PyArray_HalfDType);
    add_real_to_complex<float>(c, &PyArray_FloatDType);
    add_real_to_complex<double>(c, &PyArray_DoubleDType);
    add_real_to_complex<long double>(c, &PyArray_LongDoubleDType);
    c.add("complex64_to_complex128", &PyArray_CFloatDType, nullptr, NPY_SAFE_CASTING,
          &cast_loop<CFloat, CPair, &from_cfloat>);
    c.add("cdouble_to_complex128", &PyArray_CDoubleDType, nullptr, NPY_SAFE_CASTING,
          &cast_loop<CDouble, CPair, &from_cdouble>);
    c.add("clongdouble_to_complex128", &PyArray_CLongDoubleDType, nullptr, NPY_SAME_KIND_CASTING,
          &cast_loop<CLongDouble, CPair, &from_clongdouble>);
    c.add("complex128_to_complex64", nullptr, &PyArray_CFloatDType, NPY_SAME_KIND_CASTING,
          &cast_loop<CPair, CFloat, &to_cfloat>);
    c.add("complex128_to_cdouble", nullptr, &PyArray_CDoubleDType, NPY_SAME_KIND_CASTING,
          &cast_loop<CPair, CDouble, &to_cdouble>);
    c.add("complex128_to_clongdouble", nullptr, &PyArray_CLongDoubleDType, NPY_SAME_KIND_CASTING,
          &cast_loop<CPair, CLongDouble, &to_clongdouble>);
    return c.list;
}

} // namespace tandra_numpy
