// dtype.cpp -- the DTypes Float128DType and Complex128DType: one descriptor
// instance each (the types have no parameters), their scalar types
// tandra_numpy.float128 and complex128 (scalar.cpp), item access, promotion, pickling,
// and the legacy element functions NumPy still reaches through the
// descriptor (dot, nonzero, compare for sorting, argmax/argmin, the fill of
// np.arange).
#include "tandra_numpy.hpp"

#include <climits>
#include <cstring>

#include "tandra_array.h"
#include "tandra_text.h"
#include "tandra_utils.h"

namespace tandra_numpy {

const tandra_c_api *api = nullptr;
PyArray_DTypeMeta Float128DType;
PyArray_DTypeMeta Complex128DType;

namespace {

PyArray_Descr *float128_singleton = nullptr;
PyArray_Descr *complex128_singleton = nullptr;

PyArray_Descr *singleton_of(PyArray_DTypeMeta *cls)
{
    PyArray_Descr *d = cls == &Complex128DType ? complex128_singleton : float128_singleton;
    Py_INCREF(d);
    return d;
}

// ---- conversions of Python objects -------------------------------------------

// Whether obj is a NumPy or Python integer (bool included): read exactly.
bool is_integer_object(PyObject *obj)
{
    return PyLong_Check(obj) || PyArray_IsScalar(obj, Integer) || PyArray_IsScalar(obj, Bool);
}

// A Python int as the pair nearest to it: the high word is the int rounded
// to nearest (ties to even), the low word the rounded remainder.  Exact for
// every int of up to 106 significant bits, 64-bit integers included.
int float128_from_pylong(PyObject *v, tandra *out)
{
    int overflow = 0;
    long long small = PyLong_AsLongLongAndOverflow(v, &overflow);
    if (small == -1 && PyErr_Occurred())
        return -1;
    if (overflow == 0) {
        *out = float128_from_int64(small);
        return 0;
    }
    double hi = PyLong_AsDouble(v); // OverflowError beyond the double range
    if (hi == -1.0 && PyErr_Occurred())
        return -1;
    PyObject *hi_int = PyLong_FromDouble(hi);
    if (hi_int == nullptr)
        return -1;
    PyObject *rest = PyNumber_Subtract(v, hi_int);
    Py_DECREF(hi_int);
    if (rest == nullptr)
        return -1;
    double lo = PyLong_AsDouble(rest);
    Py_DECREF(rest);
    if (lo == -1.0 && PyErr_Occurred())
        return -1;
    *out = tandra_from_hi_lo(hi, lo);
    return 0;
}

} // namespace

PyArray_Descr *float128_descr() { return singleton_of(&Float128DType); }
PyArray_Descr *complex128_descr() { return singleton_of(&Complex128DType); }

int float128_from_text(const char *s, size_t len, tandra *out)
{
    // Blanks around the number are allowed (as float() allows them); the
    // rest must be one number in the strict grammar.
    size_t b = 0, e = len;
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r' || s[e - 1] == '\0'))
        --e;
    char small[64];
    char *buf = e - b < sizeof small ? small : (char *)PyMem_Malloc(e - b + 1);
    if (buf == nullptr) {
        PyErr_NoMemory();
        return -1;
    }
    std::memcpy(buf, s + b, e - b);
    buf[e - b] = '\0';
    const char *end = buf;
    tandra v = tandra_from_string_exact(buf, &end);
    bool whole = end != buf && end == buf + (e - b);
    if (!whole)
        PyErr_Format(PyExc_ValueError, "could not convert string to Float128: '%s'", buf);
    if (buf != small)
        PyMem_Free(buf);
    if (!whole)
        return -1;
    *out = v;
    return 0;
}

int float128_from_object(PyObject *obj, tandra *out)
{
    // Our scalars first: they are numpy.floating, whose generic path would
    // go through a double.
    if (float128_scalar_read(obj, out) == 1 || api->float128_read(obj, out) == 1)
        return 0;
    if (PyFloat_CheckExact(obj)) {
        *out = tandra_from_double(PyFloat_AS_DOUBLE(obj));
        return 0;
    }
    if (is_integer_object(obj)) {
        PyObject *v = PyNumber_Index(obj);
        if (v == nullptr)
            return -1;
        int rc = float128_from_pylong(v, out);
        Py_DECREF(v);
        return rc;
    }
    if (PyArray_IsScalar(obj, LongDouble)) {
        *out = float128_from_long_double(PyArrayScalar_VAL(obj, LongDouble));
        return 0;
    }
    if (PyFloat_Check(obj) || PyArray_IsScalar(obj, Floating)) { // float16/32/64: exact
        double d = PyFloat_AsDouble(obj);
        if (d == -1.0 && PyErr_Occurred())
            return -1;
        *out = tandra_from_double(d);
        return 0;
    }
    if (PyUnicode_Check(obj)) {
        Py_ssize_t len;
        const char *s = PyUnicode_AsUTF8AndSize(obj, &len);
        return s == nullptr ? -1 : float128_from_text(s, (size_t)len, out);
    }
    if (PyBytes_Check(obj))
        return float128_from_text(PyBytes_AS_STRING(obj), (size_t)PyBytes_GET_SIZE(obj), out);
    PyErr_Format(PyExc_TypeError, "cannot convert %.200s to Float128", Py_TYPE(obj)->tp_name);
    return -1;
}

int complex128_from_object(PyObject *obj, tandra_complex *out)
{
    if (complex128_scalar_read(obj, out) == 1 || api->complex128_read(obj, out) == 1)
        return 0;
    if (PyObject_TypeCheck(obj, float128_scalar_type())) {
        float128_scalar_read(obj, &out->real);
        out->imag = tandra_from_double(0.0);
        return 0;
    }
    if (PyArray_IsScalar(obj, CLongDouble)) {
        npy_clongdouble c = PyArrayScalar_VAL(obj, CLongDouble);
        out->real = float128_from_long_double(npy_creall(c));
        out->imag = float128_from_long_double(npy_cimagl(c));
        return 0;
    }
    if (PyComplex_Check(obj) || PyArray_IsScalar(obj, ComplexFloating)) {
        Py_complex c = PyComplex_AsCComplex(obj);
        if (c.real == -1.0 && PyErr_Occurred())
            return -1;
        out->real = tandra_from_double(c.real);
        out->imag = tandra_from_double(c.imag);
        return 0;
    }
    if (float128_from_object(obj, &out->real) < 0) {
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "cannot convert %.200s to Complex128", Py_TYPE(obj)->tp_name);
        }
        return -1;
    }
    out->imag = tandra_from_double(0.0);
    return 0;
}

namespace {

// ---- item access ------------------------------------------------------------

PyObject *float128_getitem(PyArray_Descr *, char *data)
{
    return float128_scalar_new(load(data));
}

int float128_setitem(PyArray_Descr *, PyObject *item, char *data)
{
    tandra v;
    if (float128_from_object(item, &v) < 0)
        return -1;
    store(data, v);
    return 0;
}

PyObject *complex128_getitem(PyArray_Descr *, char *data)
{
    return complex128_scalar_new(load_complex(data));
}

int complex128_setitem(PyArray_Descr *, PyObject *item, char *data)
{
    tandra_complex z;
    if (complex128_from_object(item, &z) < 0)
        return -1;
    store_complex(data, z);
    return 0;
}

// ---- element functions --------------------------------------------------------

// np.dot of two vectors, and each row-column product np.dot forms for
// matrices (np.inner and np.tensordot go through np.dot): the 1 x n by n x 1
// product of tandra_gemm (tandra_complex_gemm), so the same bits as np.matmul.
// NumPy checks for an exception after its calls (a copy for odd strides can
// run out of memory).
void float128_dot(char *a, npy_intp sa, char *b, npy_intp sb, char *out, npy_intp n, void *)
{
    float128_product(1, 1, (size_t)n, a, 0, sa, b, sb, 0, out, 0, 0);
}

void complex128_dot(char *a, npy_intp sa, char *b, npy_intp sb, char *out, npy_intp n, void *)
{
    complex128_product(1, 1, (size_t)n, a, 0, sa, b, sb, 0, out, 0, 0);
}

npy_bool float128_nonzero(void *data, void *)
{
    double w[2];
    std::memcpy(w, data, sizeof w);
    return w[0] != 0.0 || w[0] != w[0]; // classified by the high word; NaN is true
}

npy_bool complex128_nonzero(void *data, void *)
{
    return float128_nonzero(data, nullptr) || float128_nonzero((char *)data + 16, nullptr);
}

// Sorting order: NumPy's for floats, NaNs last.
int float128_compare(const void *pa, const void *pb, void *)
{
    tandra a = load((const char *)pa), b = load((const char *)pb);
    bool na = tandra_isnan(a), nb = tandra_isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return tandra_lt(a, b) ? -1 : (tandra_gt(a, b) ? 1 : 0);
}

// argmax/argmin: the first NaN if there is one (as NumPy's), else the first
// extreme element.
template <bool Max>
int float128_argext(void *data, npy_intp n, npy_intp *index, void *)
{
    const char *p = (const char *)data;
    *index = 0;
    if (n <= 0)
        return 0;
    tandra best = load(p);
    if (tandra_isnan(best))
        return 0;
    for (npy_intp i = 1; i < n; ++i) {
        tandra v = load(p + 16 * i);
        if (tandra_isnan(v)) {
            *index = i;
            return 0;
        }
        if (Max ? tandra_gt(v, best) : tandra_lt(v, best)) {
            best = v;
            *index = i;
        }
    }
    return 0;
}

// np.arange's filler: NumPy stores start and start + step in the first two
// elements; element i is start + i * (x1 - x0), one multiply and one add of
// the class layer (i is exact as a double below 2^53), so each element errs by
// a few units of 2^-106 relative to that step, and errors do not accumulate
// along the range as repeated additions would.
int float128_fill(void *data, npy_intp length, void *)
{
    char *p = (char *)data;
    if (length < 2)
        return 0;
    tandra start = load(p), step = tandra_sub(load(p + 16), start);
    for (npy_intp i = 2; i < length; ++i)
        store(p + 16 * i, tandra_add(start, tandra_mul(tandra_from_double((double)i), step)));
    return 0;
}

// ---- constants (np.finfo and NumPy's reductions) ------------------------------

// The values of std::numeric_limits<tnd::float128> (include/tandra.hpp):
// epsilon 2^-104 (the operations err by a few units of 2^-106), the
// smallest full-precision value 2^-969 (below it the low word is
// subnormal), 2^-1074, the largest pair in normal form (DBL_MAX, 2^970 -
// 2^917), 105 stored fraction bits, 31 decimal digits.
int float128_constant(PyArray_Descr *, int id, void *data)
{
    const double dbl_max = 1.7976931348623157e308, max_lo = 0x1.fffffffffffffp+969;
    tandra v;
    switch (id) {
    case NPY_CONSTANT_zero: v = tandra_from_hi_lo(0.0, 0.0); break;
    case NPY_CONSTANT_one: v = tandra_from_hi_lo(1.0, 0.0); break;
    case NPY_CONSTANT_maximum_finite: v = tandra_from_hi_lo(dbl_max, max_lo); break;
    case NPY_CONSTANT_minimum_finite: v = tandra_from_hi_lo(-dbl_max, -max_lo); break;
    case NPY_CONSTANT_inf: v = tandra_from_hi_lo(__builtin_inf(), 0.0); break;
    case NPY_CONSTANT_ninf: v = tandra_from_hi_lo(-__builtin_inf(), 0.0); break;
    case NPY_CONSTANT_nan: v = tandra_from_hi_lo(__builtin_nan(""), 0.0); break;
    case NPY_CONSTANT_finfo_radix: v = tandra_from_hi_lo(2.0, 0.0); break;
    case NPY_CONSTANT_finfo_eps: v = tandra_from_hi_lo(0x1p-104, 0.0); break;
    case NPY_CONSTANT_finfo_smallest_normal: v = tandra_from_hi_lo(0x1p-969, 0.0); break;
    case NPY_CONSTANT_finfo_smallest_subnormal: v = tandra_from_hi_lo(0x1p-1074, 0.0); break;
    default: {
        npy_intp n;
        switch (id) {
        case NPY_CONSTANT_finfo_nmant: n = 105; break;
        case NPY_CONSTANT_finfo_min_exp: n = -969; break;
        case NPY_CONSTANT_finfo_max_exp: n = 1024; break;
        case NPY_CONSTANT_finfo_decimal_digits: n = 31; break;
        default: return 0;
        }
        std::memcpy(data, &n, sizeof n);
        return 1;
    }
    }
    store((char *)data, v);
    return 1;
}

// ---- DType slots ------------------------------------------------------------

PyArray_Descr *discover_descr(PyArray_DTypeMeta *cls, PyObject *)
{
    return singleton_of(cls);
}

PyArray_Descr *default_descr(PyArray_DTypeMeta *cls)
{
    return singleton_of(cls);
}

// One instance per DType: it is canonical, and the common instance of two
// is that instance.
PyArray_Descr *ensure_canonical(PyArray_Descr *d)
{
    Py_INCREF(d);
    return d;
}

PyArray_Descr *common_instance(PyArray_Descr *a, PyArray_Descr *)
{
    Py_INCREF(a);
    return a;
}

enum Kind { OTHER, REAL, COMPLEX };

// Where another DType goes in promotion: NumPy's booleans, integers and
// floats (and Python ints and floats) promote to Float128; complex ones to
// Complex128.
Kind kind_of(PyArray_DTypeMeta *other)
{
    if (other == &Float128DType || other == &PyArray_PyLongDType || other == &PyArray_PyFloatDType)
        return REAL;
    if (other == &Complex128DType || other == &PyArray_PyComplexDType)
        return COMPLEX;
    int t = other->type_num;
    if (t < 0 || t >= NPY_NTYPES_LEGACY)
        return OTHER;
    if (PyTypeNum_ISBOOL(t) || PyTypeNum_ISINTEGER(t) || PyTypeNum_ISFLOAT(t))
        return REAL;
    if (PyTypeNum_ISCOMPLEX(t))
        return COMPLEX;
    return OTHER;
}

PyArray_DTypeMeta *float128_common_dtype(PyArray_DTypeMeta *, PyArray_DTypeMeta *other)
{
    switch (kind_of(other)) {
    case REAL: Py_INCREF(&Float128DType); return &Float128DType;
    case COMPLEX: Py_INCREF(&Complex128DType); return &Complex128DType;
    default: Py_INCREF(Py_NotImplemented); return (PyArray_DTypeMeta *)Py_NotImplemented;
    }
}

PyArray_DTypeMeta *complex128_common_dtype(PyArray_DTypeMeta *, PyArray_DTypeMeta *other)
{
    if (kind_of(other) == OTHER) {
        Py_INCREF(Py_NotImplemented);
        return (PyArray_DTypeMeta *)Py_NotImplemented;
    }
    Py_INCREF(&Complex128DType);
    return &Complex128DType;
}

// ---- the DType classes ------------------------------------------------------

PyObject *dtype_new(PyTypeObject *cls, PyObject *args, PyObject *kwds)
{
    if (PyTuple_GET_SIZE(args) != 0 || (kwds != nullptr && PyDict_GET_SIZE(kwds) != 0)) {
        PyErr_Format(PyExc_TypeError, "%s() takes no arguments", cls->tp_name);
        return nullptr;
    }
    return (PyObject *)singleton_of((PyArray_DTypeMeta *)cls);
}

PyObject *dtype_repr(PyObject *self)
{
    return PyUnicode_FromFormat("%s()", Py_TYPE(self) == (PyTypeObject *)&Complex128DType
                                            ? "Complex128DType" : "Float128DType");
}

// Pickles as a call of the class without arguments (the one instance).
PyObject *dtype_reduce(PyObject *self, PyObject *)
{
    return Py_BuildValue("(O())", (PyObject *)Py_TYPE(self));
}

// dtype.name: the DType's name with the bit size (what NumPy names a
// new-style DType).  NumPy's own getter would read the legacy flag the
// DTypes carry (mark_as_ufunc_dtype_argument) and name them by their kind,
// "void128"; array reprs show this name too.
PyObject *dtype_name(PyObject *self, void *)
{
    bool complex = Py_TYPE(self) == (PyTypeObject *)&Complex128DType;
    return PyUnicode_FromString(complex ? "Complex128DType256" : "Float128DType128");
}

PyGetSetDef dtype_getset[] = {
    {"name", dtype_name, nullptr, "The DType's name and its size in bits.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef dtype_methods[] = {
    {"__reduce__", dtype_reduce, METH_NOARGS, "Pickles as DType()."},
    {nullptr, nullptr, 0, nullptr},
};

// NumPy's ufuncs accept a descriptor as `dtype=`/`signature=` (np.add.reduce(x,
// dtype=x.dtype), which np.sum, np.average(weights=) and Dask's reductions
// pass) only when its DType carries the legacy flag and the descriptor is the
// DType's singleton; for any other new-style DType they raise "Cannot pass a
// new user DType instance".  Our DTypes have one instance and no parameters,
// which is what that check guards, so they take the flag (bit 0 of the
// public `flags`, NumPy's NPY_DT_LEGACY) and name their singleton.  What
// else the flag touches: when no loop matches, NumPy also tries its legacy
// type resolver, which looks loops up by type number; ours (2100/2101) is in
// none of its tables and casts from the dtypes to NumPy's types are not safe,
// so that search finds nothing and the ufunc raises as before
// (test_wrong_dtype_raises in tests/python/numpy/test_ufuncs.py).
void mark_as_ufunc_dtype_argument(PyArray_DTypeMeta *dt, PyArray_Descr *d)
{
    const npy_uint64 legacy_flag = 1; // NPY_DT_LEGACY (not in the public headers)
    Py_INCREF(d);
    dt->singleton = d;
    dt->type_num = d->type_num;
    dt->flags |= legacy_flag;
}

int init_one(PyObject *module, PyArray_DTypeMeta *dt, const char *name, const char *qualname,
             PyTypeObject *scalar, PyType_Slot *slots, PyArrayMethod_Spec **casts,
             PyArray_Descr **singleton, npy_intp elsize, int type_num)
{
    static const PyTypeObject head = {PyVarObject_HEAD_INIT(nullptr, 0)};
    std::memset(dt, 0, sizeof *dt);
    PyTypeObject *t = &dt->super.ht_type;
    std::memcpy(t, &head, sizeof head);
    Py_SET_TYPE(t, &PyArrayDTypeMeta_Type);
    t->tp_name = name;
    t->tp_basicsize = sizeof(PyArray_Descr);
    t->tp_flags = Py_TPFLAGS_DEFAULT;
    t->tp_new = dtype_new;
    t->tp_repr = dtype_repr;
    t->tp_str = dtype_repr;
    t->tp_methods = dtype_methods;
    t->tp_getset = dtype_getset;
    t->tp_base = &PyArrayDescr_Type;
    if (PyType_Ready(t) < 0)
        return -1;
    PyArrayDTypeMeta_Spec dtype_desc = {scalar, NPY_DT_NUMERIC, casts, slots, nullptr};
    if (PyArrayInitDTypeMeta_FromSpec(dt, &dtype_desc) < 0)
        return -1;
    // The one descriptor: NumPy's allocation for a new-style DType, then its
    // size and alignment (those of the class layer's value).
    PyObject *no_args = PyTuple_New(0);
    if (no_args == nullptr)
        return -1;
    PyArray_Descr *d = (PyArray_Descr *)PyArrayDescr_Type.tp_new(t, no_args, nullptr);
    Py_DECREF(no_args);
    if (d == nullptr)
        return -1;
    d->elsize = elsize;
    d->alignment = 16;
    // Kind 'V' (raw bytes of a fixed size): the kind that tools moving arrays
    // between processes (dask.distributed) recognise as "rebuild the dtype
    // by pickling it" rather than from a type string.
    d->kind = 'V';
    // A type number past NumPy's legacy ones (as its own StringDType has):
    // code that keeps per-type tables for the legacy types (einsum's inner
    // loops) then refuses the dtype with a TypeError, where the default -1
    // would index before those tables.
    d->type_num = type_num;
    *singleton = d;
    mark_as_ufunc_dtype_argument(dt, d);
    Py_INCREF(t);
    return PyModule_AddObject(module, qualname, (PyObject *)t);
}

// np.save writes a legacy-flagged dtype's `str` ("Float128DType()") into the
// file header and np.load reads it back with np.dtype(text), which looks the
// text up in NumPy's table of type names: entered there, saved arrays load
// with their bits and without pickling.
int register_type_strings()
{
    PyObject *nt = PyImport_ImportModule("numpy._core.numerictypes");
    if (nt == nullptr)
        return -1;
    PyObject *names = PyObject_GetAttrString(nt, "sctypeDict");
    Py_DECREF(nt);
    if (names == nullptr)
        return -1;
    int rc = PyDict_SetItemString(names, "Float128DType()", (PyObject *)float128_scalar_type()) < 0 ||
                     PyDict_SetItemString(names, "Complex128DType()", (PyObject *)complex128_scalar_type()) < 0
                 ? -1 : 0;
    Py_DECREF(names);
    return rc;
}

} // namespace

// The dtypes' type numbers: beyond every legacy number and clear of
// NumPy's own new-style one (StringDType, 2056).
enum { float128_type_num = 2100, complex128_type_num = 2101 };

int init_dtypes(PyObject *module)
{
    static PyType_Slot float128_slots[] = {
        {NPY_DT_discover_descr_from_pyobject, (void *)&discover_descr},
        {NPY_DT_default_descr, (void *)&default_descr},
        {NPY_DT_ensure_canonical, (void *)&ensure_canonical},
        {NPY_DT_common_instance, (void *)&common_instance},
        {NPY_DT_common_dtype, (void *)&float128_common_dtype},
        {NPY_DT_getitem, (void *)&float128_getitem},
        {NPY_DT_setitem, (void *)&float128_setitem},
        {NPY_DT_PyArray_ArrFuncs_dotfunc, (void *)&float128_dot},
        {NPY_DT_PyArray_ArrFuncs_nonzero, (void *)&float128_nonzero},
        {NPY_DT_PyArray_ArrFuncs_compare, (void *)&float128_compare},
        {NPY_DT_PyArray_ArrFuncs_argmax, (void *)&float128_argext<true>},
        {NPY_DT_PyArray_ArrFuncs_argmin, (void *)&float128_argext<false>},
        {NPY_DT_PyArray_ArrFuncs_fill, (void *)&float128_fill},
        {0, nullptr}, // NPY_DT_get_constant where NumPy has it (2.4 on)
        {0, nullptr},
    };
    if (PyArray_RUNTIME_VERSION >= 0x15) // NPY_2_4_API_VERSION
        float128_slots[sizeof float128_slots / sizeof *float128_slots - 2] =
            PyType_Slot{NPY_DT_get_constant, (void *)&float128_constant};
    static PyType_Slot complex128_slots[] = {
        {NPY_DT_discover_descr_from_pyobject, (void *)&discover_descr},
        {NPY_DT_default_descr, (void *)&default_descr},
        {NPY_DT_ensure_canonical, (void *)&ensure_canonical},
        {NPY_DT_common_instance, (void *)&common_instance},
        {NPY_DT_common_dtype, (void *)&complex128_common_dtype},
        {NPY_DT_getitem, (void *)&complex128_getitem},
        {NPY_DT_setitem, (void *)&complex128_setitem},
        {NPY_DT_PyArray_ArrFuncs_dotfunc, (void *)&complex128_dot},
        {NPY_DT_PyArray_ArrFuncs_nonzero, (void *)&complex128_nonzero},
        {0, nullptr},
    };
    if (init_one(module, &Float128DType, "tandra_numpy.Float128DType", "Float128DType",
                 float128_scalar_type(), float128_slots, float128_casts(), &float128_singleton, 16,
                 float128_type_num) < 0)
        return -1;
    if (init_one(module, &Complex128DType, "tandra_numpy.Complex128DType", "Complex128DType",
                 complex128_scalar_type(), complex128_slots, complex128_casts(), &complex128_singleton,
                 32, complex128_type_num) < 0)
        return -1;
    return register_type_strings();
}

} // namespace tandra_numpy
