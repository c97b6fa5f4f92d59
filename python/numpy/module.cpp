// module.cpp -- the module tandra_numpy: NumPy dtypes for tandra's Float128
// and Complex128.
//
//   Float128DType(), Complex128DType()   the dtypes (one instance each)
//   float128, complex128                 their scalar types (numpy.floating,
//                                        numpy.complexfloating)
//   set_isa(name), get_isa()             the array kernels' instruction-set
//                                        level: "sse2", "avx2", "avx512"
//   real(z), imag(z)                     views of a Complex128 array's parts
//   sum_accurate(x), dot_accurate(a, b)  compensated reductions of vectors
//   pandas_dtype()                       the pandas column type (tandra_pandas.py)
//   linalg                               matrix functions as np.linalg's
//                                        (tandra_numpy_linalg.py, on linalg.cpp)
//
// Importing it imports numpy and tandra, registers the dtypes, their casts
// and their ufunc loops, and the array formatting under NumPy's print options
// (tandra_numpy_print.py).
#define TANDRA_NUMPY_MAIN
#include "tandra_numpy.hpp"

#include <cstring>

#include "tandra_array.h"

namespace tandra_numpy {
namespace {

struct Level {
    const char *name;
    int level;
};
const Level levels[] = {
    {"sse2", TANDRA_LEVEL_SSE2},
    {"avx2", TANDRA_LEVEL_AVX2},
    {"avx512", TANDRA_LEVEL_AVX512},
};

PyObject *get_isa(PyObject *, PyObject *)
{
    int now = tandra_array_level();
    for (const Level &l : levels)
        if (l.level == now)
            return PyUnicode_FromString(l.name);
    return PyUnicode_FromString("unknown");
}

PyObject *set_isa(PyObject *, PyObject *arg)
{
    const char *name = PyUnicode_AsUTF8(arg);
    if (name == nullptr)
        return nullptr;
    for (const Level &l : levels) {
        if (std::strcmp(l.name, name) != 0)
            continue;
        if (tandra_array_set_level(l.level) < 0) {
            PyErr_Format(PyExc_ValueError, "this processor does not support '%s'", name);
            return nullptr;
        }
        Py_RETURN_NONE;
    }
    PyErr_Format(PyExc_ValueError, "unknown instruction set '%s' (expected 'sse2', 'avx2' or 'avx512')",
                 name);
    return nullptr;
}

// A Float128 view of one part of a Complex128 array: the same shape and
// strides, the data pointer moved to the part, the array as its base.
PyObject *part_view(PyObject *arg, npy_intp offset)
{
    if (!PyArray_Check(arg) || PyArray_DESCR((PyArrayObject *)arg)->typeobj != complex128_scalar_type()
        || Py_TYPE(PyArray_DESCR((PyArrayObject *)arg)) != (PyTypeObject *)&Complex128DType) {
        PyErr_SetString(PyExc_TypeError, "expected an array of Complex128DType");
        return nullptr;
    }
    PyArrayObject *z = (PyArrayObject *)arg;
    PyObject *view = PyArray_NewFromDescr(&PyArray_Type, float128_descr(), PyArray_NDIM(z),
                                          PyArray_DIMS(z), PyArray_STRIDES(z), PyArray_BYTES(z) + offset,
                                          PyArray_FLAGS(z) & NPY_ARRAY_WRITEABLE, nullptr);
    if (view == nullptr)
        return nullptr;
    Py_INCREF(arg);
    if (PyArray_SetBaseObject((PyArrayObject *)view, arg) < 0) {
        Py_DECREF(view);
        return nullptr;
    }
    return view;
}

// A Float128 vector (1-D, any strides) from arg, or null with TypeError.
PyArrayObject *float128_vector(PyObject *arg)
{
    if (!PyArray_Check(arg) || Py_TYPE(PyArray_DESCR((PyArrayObject *)arg)) != (PyTypeObject *)&Float128DType
        || PyArray_NDIM((PyArrayObject *)arg) != 1) {
        PyErr_SetString(PyExc_TypeError, "expected a 1-D array of Float128DType");
        return nullptr;
    }
    return (PyArrayObject *)arg;
}

// The array layer's compensated reductions, which the ufuncs do not reach.
PyObject *sum_accurate(PyObject *, PyObject *arg)
{
    PyArrayObject *x = float128_vector(arg);
    if (x == nullptr)
        return nullptr;
    tandra s;
    Py_BEGIN_ALLOW_THREADS
    s = tandra_array_sum_accurate_strided(PyArray_BYTES(x), PyArray_STRIDE(x, 0), (size_t)PyArray_DIM(x, 0));
    Py_END_ALLOW_THREADS
    return float128_scalar_new(s);
}

PyObject *dot_accurate(PyObject *, PyObject *args)
{
    PyObject *a_obj, *b_obj;
    if (!PyArg_ParseTuple(args, "OO:dot_accurate", &a_obj, &b_obj))
        return nullptr;
    PyArrayObject *a = float128_vector(a_obj), *b = a == nullptr ? nullptr : float128_vector(b_obj);
    if (b == nullptr)
        return nullptr;
    if (PyArray_DIM(a, 0) != PyArray_DIM(b, 0)) {
        PyErr_SetString(PyExc_ValueError, "dot_accurate: the vectors differ in length");
        return nullptr;
    }
    tandra s;
    Py_BEGIN_ALLOW_THREADS
    s = tandra_array_dot_accurate_strided(PyArray_BYTES(a), PyArray_STRIDE(a, 0), PyArray_BYTES(b),
                                          PyArray_STRIDE(b, 0), (size_t)PyArray_DIM(a, 0));
    Py_END_ALLOW_THREADS
    return float128_scalar_new(s);
}

// The unpickling functions of the scalars: a scalar of exactly these words.
PyObject *float128_from_words(PyObject *, PyObject *args)
{
    double hi, lo;
    if (!PyArg_ParseTuple(args, "dd:_float128_from_words", &hi, &lo))
        return nullptr;
    return float128_scalar_new(tandra_from_hi_lo(hi, lo));
}

PyObject *complex128_from_words(PyObject *, PyObject *args)
{
    double w[4];
    if (!PyArg_ParseTuple(args, "dddd:_complex128_from_words", &w[0], &w[1], &w[2], &w[3]))
        return nullptr;
    tandra_complex z;
    z.real = tandra_from_hi_lo(w[0], w[1]);
    z.imag = tandra_from_hi_lo(w[2], w[3]);
    return complex128_scalar_new(z);
}

// The pandas extension dtype of Float128 columns, from the module
// tandra_pandas beside this one (imported here, so that pandas is imported
// only when asked for).
PyObject *pandas_dtype(PyObject *, PyObject *)
{
    PyObject *m = PyImport_ImportModule("tandra_pandas");
    if (m == nullptr)
        return nullptr;
    PyObject *r = PyObject_CallMethod(m, "Float128PandasDtype", nullptr);
    Py_DECREF(m);
    return r;
}

PyObject *real(PyObject *, PyObject *arg) { return part_view(arg, 0); }
PyObject *imag(PyObject *, PyObject *arg) { return part_view(arg, 16); }

PyMethodDef methods[] = {
    {"get_isa", get_isa, METH_NOARGS, "get_isa() -> str: the array kernels' instruction set in use."},
    {"set_isa", set_isa, METH_O,
     "set_isa(name): selects the array kernels' instruction set ('sse2', 'avx2', 'avx512') for the "
     "whole process; ValueError when this processor lacks it.  Every level gives the same bits."},
    {"sum_accurate", sum_accurate, METH_O,
     "sum_accurate(x) -> float128: the compensated sum of a 1-D Float128 array (tandra_array_sum_accurate)."},
    {"dot_accurate", dot_accurate, METH_VARARGS,
     "dot_accurate(a, b) -> float128: the compensated dot product of two 1-D Float128 arrays."},
    {"_float128_from_words", float128_from_words, METH_VARARGS, "float128 of the words (hi, lo), for pickling."},
    {"_complex128_from_words", complex128_from_words, METH_VARARGS,
     "complex128 of the words (re.hi, re.lo, im.hi, im.lo), for pickling."},
    {"pandas_dtype", pandas_dtype, METH_NOARGS,
     "pandas_dtype(): the pandas ExtensionDtype of Float128 columns (tandra_pandas.Float128PandasDtype):\n"
     "pd.Series(values, dtype=tandra_numpy.pandas_dtype())."},
    {"real", real, METH_O, "real(z): the real parts of a Complex128 array, as a Float128 view."},
    {"imag", imag, METH_O, "imag(z): the imaginary parts of a Complex128 array, as a Float128 view."},
    {nullptr, nullptr, 0, nullptr},
};

// The submodule linalg: the C entry points first, then the Python part,
// which reads them from this module (already in sys.modules while it runs)
// and is made importable as tandra_numpy.linalg.
int init_linalg(PyObject *m)
{
    if (PyModule_AddFunctions(m, linalg_methods) < 0)
        return -1;
    PyObject *linalg = PyImport_ImportModule("tandra_numpy_linalg");
    if (linalg == nullptr)
        return -1;
    PyObject *name = PyUnicode_FromString("tandra_numpy.linalg");
    int rc = name == nullptr ? -1 : PyObject_SetAttrString(linalg, "__name__", name);
    Py_XDECREF(name);
    if (rc < 0 || PyDict_SetItemString(PyImport_GetModuleDict(), "tandra_numpy.linalg", linalg) < 0
        || PyModule_AddObjectRef(m, "linalg", linalg) < 0) {
        Py_DECREF(linalg);
        return -1;
    }
    Py_DECREF(linalg);
    return 0;
}

int exec_module(PyObject *m)
{
    if (PyArray_ImportNumPyAPI() < 0)
        return -1;
    import_umath1(-1);
    api = tandra_import_c_api();
    if (api == nullptr)
        return -1;
    PyObject *numpy = PyImport_ImportModule("numpy");
    if (numpy == nullptr)
        return -1;
    int rc = init_scalars(m, numpy) < 0 || init_dtypes(m) < 0 || init_ufuncs(numpy) < 0
                     || init_special_ufuncs(m) < 0 ? -1 : 0;
    Py_DECREF(numpy);
    if (rc < 0 || init_linalg(m) < 0)
        return -1;
    // Array printing under NumPy's print options (tandra_numpy_print.py, which
    // reads the DTypes from this module).
    PyObject *printing = PyImport_ImportModule("tandra_numpy_print");
    Py_XDECREF(printing);
    return printing == nullptr ? -1 : 0;
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, (void *)exec_module},
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tandra_numpy",
    "NumPy dtypes for tandra's Float128 and Complex128 (double-double) values.",
    0,
    methods,
    slots,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace
} // namespace tandra_numpy

PyMODINIT_FUNC PyInit_tandra_numpy(void)
{
    return PyModuleDef_Init(&tandra_numpy::module_def);
}
