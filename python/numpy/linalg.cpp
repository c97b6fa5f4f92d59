// linalg.cpp -- the C entry points under tandra_numpy.linalg: one matrix per
// call, on libtandra_ext's dense linear algebra (tandra_linalg.h).  The
// Python layer (tandra_numpy_linalg.py) checks shapes, broadcasts stacks and
// allocates results; these functions take 2-D Float128 arrays as they come,
// with NumPy's byte strides turned into the element strides tandra_linalg.h
// counts in, so views (transposed, sliced, reversed) need no copy.
//
//   _getrf(a) -> (info, ipiv)   LU in place; ipiv a list of 0-based rows
//   _getrs(lu, ipiv, b)   b <- A^-1 b from _getrf's factors
//   _potrf(a) -> info     lower Cholesky factor in place
//   _syev(a, lower, w, z) -> info    eigenvalues into w (n x 1), vectors into z
//                                    (n x n) unless z is None
//   _gesvd(a, job, s, u, vt) -> info singular values into s (k x 1), U and V^T
//                                    as job says (tandra_gesvd's codes)
//   _geqrf(a, tau)        Householder QR in place; tau a (1, min(M, N)) array
//   _orgqr(q, k, tau)     Q's first columns from k reflectors, in place
//   _gels(a, b) -> info   least squares in place, b of max(M, N) rows
//   _cgetrf, _cgetrs      as _getrf, _getrs for Complex128 arrays
//   _cgeqrf, _cungqr, _cgels    as _geqrf, _orgqr, _gels for Complex128 arrays
//   _cheev, _cgesvd       as _syev, _gesvd for Complex128 arrays (real values)
//
// info is the factorization's LAPACK-style status (0 or a 1-based index);
// scratch memory exhaustion raises MemoryError.  The GIL is released while
// the routines run.
#include "tandra_numpy.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tandra_linalg.h"

namespace tandra_numpy {

namespace {

// A 2-D Float128 (T = tandra) or Complex128 (T = tandra_complex) array whose
// element strides tandra_linalg.h can take: the data at least 8-byte aligned
// and both byte strides multiples of the element size.  writable: the
// routine writes into it.
template <class T>
struct MatrixOf {
    T *data;
    size_t rows, cols;
    ptrdiff_t rs, cs;
};
using Matrix = MatrixOf<tandra>;
using CMatrix = MatrixOf<tandra_complex>;

PyArray_DTypeMeta *dtype_of(const tandra *) { return &Float128DType; }
PyArray_DTypeMeta *dtype_of(const tandra_complex *) { return &Complex128DType; }
const char *dtype_name(const tandra *) { return "Float128DType"; }
const char *dtype_name(const tandra_complex *) { return "Complex128DType"; }

template <class T>
int as_matrix(PyObject *obj, bool writable, const char *what, MatrixOf<T> *out)
{
    if (!PyArray_Check(obj) || Py_TYPE(PyArray_DESCR((PyArrayObject *)obj)) != (PyTypeObject *)dtype_of((T *)nullptr)
        || PyArray_NDIM((PyArrayObject *)obj) != 2) {
        PyErr_Format(PyExc_TypeError, "%s: expected a 2-D array of %s", what, dtype_name((T *)nullptr));
        return -1;
    }
    PyArrayObject *a = (PyArrayObject *)obj;
    const npy_intp elsize = (npy_intp)sizeof(T);
    if ((uintptr_t)PyArray_BYTES(a) % alignof(double) != 0 || PyArray_STRIDE(a, 0) % elsize != 0
        || PyArray_STRIDE(a, 1) % elsize != 0) {
        PyErr_Format(PyExc_ValueError, "%s: the array's strides are not whole elements (copy it first)", what);
        return -1;
    }
    if (writable && PyArray_FailUnlessWriteable(a, what) < 0)
        return -1;
    out->data = (T *)PyArray_BYTES(a);
    out->rows = (size_t)PyArray_DIM(a, 0);
    out->cols = (size_t)PyArray_DIM(a, 1);
    out->rs = PyArray_STRIDE(a, 0) / elsize;
    out->cs = PyArray_STRIDE(a, 1) / elsize;
    return 0;
}

// Negative codes of tandra_linalg.h as Python exceptions; info >= 0 passes.
int check_status(int info, const char *what)
{
    if (info == TANDRA_LINALG_ENOMEM) {
        PyErr_NoMemory();
        return -1;
    }
    if (info < 0) {
        PyErr_Format(PyExc_SystemError, "%s: status %d", what, info);
        return -1;
    }
    return 0;
}

// (info, pivots as a list of 0-based rows), _getrf's result.
PyObject *info_and_pivots(int info, const std::vector<size_t> &ipiv)
{
    PyObject *pivots = PyList_New((Py_ssize_t)ipiv.size());
    if (pivots == nullptr)
        return nullptr;
    for (size_t i = 0; i < ipiv.size(); ++i) {
        PyObject *p = PyLong_FromSize_t(ipiv[i]);
        if (p == nullptr) {
            Py_DECREF(pivots);
            return nullptr;
        }
        PyList_SET_ITEM(pivots, (Py_ssize_t)i, p);
    }
    return Py_BuildValue("(iN)", info, pivots);
}

// The pivots of an n x n factorization, each checked, as getrs would read
// and write b out of bounds with a wrong one.  -1 with an exception set.
int parse_pivots(PyObject *ipiv_obj, size_t n, const char *what, std::vector<size_t> *ipiv)
{
    PyObject *seq = PySequence_Fast(ipiv_obj, "ipiv must be a sequence");
    if (seq == nullptr)
        return -1;
    ipiv->assign((size_t)PySequence_Fast_GET_SIZE(seq), 0);
    bool bad = ipiv->size() != n;
    for (size_t i = 0; i < ipiv->size() && !bad; ++i) {
        size_t p = PyLong_AsSize_t(PySequence_Fast_GET_ITEM(seq, (Py_ssize_t)i));
        if (p == (size_t)-1 && PyErr_Occurred()) {
            Py_DECREF(seq);
            return -1;
        }
        bad = p < i || p >= n;
        (*ipiv)[i] = p;
    }
    Py_DECREF(seq);
    if (bad) {
        PyErr_Format(PyExc_ValueError, "%s: ipiv is not a pivot sequence of this matrix", what);
        return -1;
    }
    return 0;
}

PyObject *getrf(PyObject *, PyObject *arg)
{
    Matrix a;
    if (as_matrix(arg, true, "_getrf", &a) < 0)
        return nullptr;
    std::vector<size_t> ipiv(a.rows < a.cols ? a.rows : a.cols);
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = tandra_getrf(a.rows, a.cols, a.data, a.rs, a.cs, ipiv.data());
    Py_END_ALLOW_THREADS
    if (check_status(info, "_getrf") < 0)
        return nullptr;
    return info_and_pivots(info, ipiv);
}

PyObject *getrs(PyObject *, PyObject *args)
{
    PyObject *lu_obj, *ipiv_obj, *b_obj;
    if (!PyArg_ParseTuple(args, "OOO:_getrs", &lu_obj, &ipiv_obj, &b_obj))
        return nullptr;
    Matrix lu, b;
    if (as_matrix(lu_obj, false, "_getrs", &lu) < 0 || as_matrix(b_obj, true, "_getrs", &b) < 0)
        return nullptr;
    if (lu.rows != lu.cols || b.rows != lu.rows) {
        PyErr_SetString(PyExc_ValueError, "_getrs: the shapes do not match");
        return nullptr;
    }
    const size_t n = lu.rows;
    std::vector<size_t> ipiv;
    if (parse_pivots(ipiv_obj, n, "_getrs", &ipiv) < 0)
        return nullptr;
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = tandra_getrs(n, b.cols, lu.data, lu.rs, lu.cs, ipiv.data(), b.data, b.rs, b.cs);
    Py_END_ALLOW_THREADS
    if (check_status(info, "_getrs") < 0)
        return nullptr;
    Py_RETURN_NONE;
}

PyObject *potrf(PyObject *, PyObject *arg)
{
    Matrix a;
    if (as_matrix(arg, true, "_potrf", &a) < 0)
        return nullptr;
    if (a.rows != a.cols) {
        PyErr_SetString(PyExc_ValueError, "_potrf: the matrix is not square");
        return nullptr;
    }
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = tandra_potrf(a.rows, a.data, a.rs, a.cs);
    Py_END_ALLOW_THREADS
    if (check_status(info, "_potrf") < 0)
        return nullptr;
    return PyLong_FromLong(info);
}

// A 2-D Float128 (or Complex128) array, or None (out->data null): an optional output.
template <class T>
int as_optional_matrix(PyObject *obj, const char *what, MatrixOf<T> *out)
{
    if (obj == Py_None) {
        *out = MatrixOf<T>{nullptr, 0, 0, 0, 0};
        return 0;
    }
    return as_matrix(obj, true, what, out);
}

// The words of the values a routine wrote contiguously (hi, lo per
// element), stored into the (count x 1) output matrix given from Python.
void store_column(const std::vector<double> &words, const Matrix &out)
{
    for (size_t i = 0; 2 * i < words.size(); ++i)
        _mm_storeu_pd((double *)(out.data + (ptrdiff_t)i * out.rs), _mm_loadu_pd(&words[2 * i]));
}

// The eigenvalue and singular value routines for each element type: values
// are Float128 for both.
int eigen_call(int uplo, const Matrix &a, tandra *w, const Matrix &z)
{
    return tandra_syev(uplo, a.rows, a.data, a.rs, a.cs, w, z.data, z.rs, z.cs);
}
int eigen_call(int uplo, const CMatrix &a, tandra *w, const CMatrix &z)
{
    return tandra_complex_heev(uplo, a.rows, a.data, a.rs, a.cs, w, z.data, z.rs, z.cs);
}
int svd_call(int job, const Matrix &a, tandra *s, const Matrix &u, const Matrix &vt)
{
    return tandra_gesvd(job, a.rows, a.cols, a.data, a.rs, a.cs, s, u.data, u.rs, u.cs, vt.data, vt.rs, vt.cs);
}
int svd_call(int job, const CMatrix &a, tandra *s, const CMatrix &u, const CMatrix &vt)
{
    return tandra_complex_gesvd(job, a.rows, a.cols, a.data, a.rs, a.cs, s, u.data, u.rs, u.cs, vt.data, vt.rs,
                                vt.cs);
}

// _syev / _cheev: format "OpOO:<name>", what the name.
template <class T>
PyObject *eigen(PyObject *args, const char *format, const char *what)
{
    PyObject *a_obj, *w_obj, *z_obj;
    int lower;
    if (!PyArg_ParseTuple(args, format, &a_obj, &lower, &w_obj, &z_obj))
        return nullptr;
    MatrixOf<T> a, z;
    Matrix w;
    if (as_matrix(a_obj, false, what, &a) < 0 || as_matrix(w_obj, true, what, &w) < 0
        || as_optional_matrix(z_obj, what, &z) < 0)
        return nullptr;
    const size_t n = a.rows;
    if (a.cols != n || w.rows != n || w.cols != 1 || (z.data && (z.rows != n || z.cols != n))) {
        PyErr_Format(PyExc_ValueError, "%s: the shapes do not match", what);
        return nullptr;
    }
    std::vector<double> values(2 * n);
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = eigen_call(lower ? TANDRA_LOWER : TANDRA_UPPER, a, (tandra *)values.data(), z);
    Py_END_ALLOW_THREADS
    if (check_status(info, what) < 0)
        return nullptr;
    store_column(values, w);
    return PyLong_FromLong(info);
}

// _gesvd / _cgesvd: format "OiOOO:<name>".
template <class T>
PyObject *singular_values(PyObject *args, const char *format, const char *what)
{
    PyObject *a_obj, *s_obj, *u_obj, *vt_obj;
    int job;
    if (!PyArg_ParseTuple(args, format, &a_obj, &job, &s_obj, &u_obj, &vt_obj))
        return nullptr;
    MatrixOf<T> a, u, vt;
    Matrix s;
    if (as_matrix(a_obj, false, what, &a) < 0 || as_matrix(s_obj, true, what, &s) < 0
        || as_optional_matrix(u_obj, what, &u) < 0 || as_optional_matrix(vt_obj, what, &vt) < 0)
        return nullptr;
    const size_t m = a.rows, n = a.cols, k = m < n ? m : n;
    const bool vectors = job != TANDRA_SVD_VALUES, full = job == TANDRA_SVD_FULL;
    if (s.rows != k || s.cols != 1
        || (vectors && (!u.data || !vt.data || u.rows != m || u.cols != (full ? m : k)
                        || vt.rows != (full ? n : k) || vt.cols != n))) {
        PyErr_Format(PyExc_ValueError, "%s: the shapes do not match", what);
        return nullptr;
    }
    std::vector<double> values(2 * k);
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = svd_call(job, a, (tandra *)values.data(), u, vt);
    Py_END_ALLOW_THREADS
    if (check_status(info, what) < 0)
        return nullptr;
    store_column(values, s);
    return PyLong_FromLong(info);
}

PyObject *syev(PyObject *, PyObject *args) { return eigen<tandra>(args, "OpOO:_syev", "_syev"); }
PyObject *cheev(PyObject *, PyObject *args) { return eigen<tandra_complex>(args, "OpOO:_cheev", "_cheev"); }
PyObject *gesvd(PyObject *, PyObject *args) { return singular_values<tandra>(args, "OiOOO:_gesvd", "_gesvd"); }
PyObject *cgesvd(PyObject *, PyObject *args)
{
    return singular_values<tandra_complex>(args, "OiOOO:_cgesvd", "_cgesvd");
}

// tau as tandra_linalg.h takes it: a (1, k) matrix of contiguous elements.
template <class T>
int as_tau(PyObject *obj, bool writable, size_t k, const char *what, MatrixOf<T> *out)
{
    if (as_matrix(obj, writable, what, out) < 0)
        return -1;
    if (out->rows != 1 || out->cols != k || (k > 1 && out->cs != 1)) {
        PyErr_Format(PyExc_ValueError, "%s: tau must be a contiguous (1, %zu) array", what, k);
        return -1;
    }
    return 0;
}

// The Householder routines of one element type, with the names (and
// argument formats) their Python entry points carry.
struct RealQr {
    using T = tandra;
    static constexpr const char *geqrf_name = "_geqrf", *geqrf_args = "OO:_geqrf";
    static constexpr const char *orgqr_name = "_orgqr", *orgqr_args = "OnO:_orgqr";
    static constexpr const char *gels_name = "_gels", *gels_args = "OO:_gels";
    static int geqrf(size_t m, size_t n, T *a, ptrdiff_t rsa, ptrdiff_t csa, T *tau)
    {
        return tandra_geqrf(m, n, a, rsa, csa, tau);
    }
    static int orgqr(size_t m, size_t n, size_t k, T *a, ptrdiff_t rsa, ptrdiff_t csa, const T *tau)
    {
        return tandra_orgqr(m, n, k, a, rsa, csa, tau);
    }
    static int gels(size_t m, size_t n, size_t nrhs, T *a, ptrdiff_t rsa, ptrdiff_t csa, T *b, ptrdiff_t rsb,
                    ptrdiff_t csb)
    {
        return tandra_gels(m, n, nrhs, a, rsa, csa, b, rsb, csb);
    }
};

struct ComplexQr {
    using T = tandra_complex;
    static constexpr const char *geqrf_name = "_cgeqrf", *geqrf_args = "OO:_cgeqrf";
    static constexpr const char *orgqr_name = "_cungqr", *orgqr_args = "OnO:_cungqr";
    static constexpr const char *gels_name = "_cgels", *gels_args = "OO:_cgels";
    static int geqrf(size_t m, size_t n, T *a, ptrdiff_t rsa, ptrdiff_t csa, T *tau)
    {
        return tandra_complex_geqrf(m, n, a, rsa, csa, tau);
    }
    static int orgqr(size_t m, size_t n, size_t k, T *a, ptrdiff_t rsa, ptrdiff_t csa, const T *tau)
    {
        return tandra_complex_ungqr(m, n, k, a, rsa, csa, tau);
    }
    static int gels(size_t m, size_t n, size_t nrhs, T *a, ptrdiff_t rsa, ptrdiff_t csa, T *b, ptrdiff_t rsb,
                    ptrdiff_t csb)
    {
        return tandra_complex_gels(m, n, nrhs, a, rsa, csa, b, rsb, csb);
    }
};

template <class Qr>
PyObject *geqrf(PyObject *, PyObject *args)
{
    PyObject *a_obj, *tau_obj;
    if (!PyArg_ParseTuple(args, Qr::geqrf_args, &a_obj, &tau_obj))
        return nullptr;
    MatrixOf<typename Qr::T> a, tau;
    if (as_matrix(a_obj, true, Qr::geqrf_name, &a) < 0
        || as_tau(tau_obj, true, a.rows < a.cols ? a.rows : a.cols, Qr::geqrf_name, &tau) < 0)
        return nullptr;
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = Qr::geqrf(a.rows, a.cols, a.data, a.rs, a.cs, tau.data);
    Py_END_ALLOW_THREADS
    if (check_status(info, Qr::geqrf_name) < 0)
        return nullptr;
    Py_RETURN_NONE;
}

template <class Qr>
PyObject *orgqr(PyObject *, PyObject *args)
{
    PyObject *q_obj, *tau_obj;
    Py_ssize_t k;
    if (!PyArg_ParseTuple(args, Qr::orgqr_args, &q_obj, &k, &tau_obj))
        return nullptr;
    MatrixOf<typename Qr::T> q, tau;
    if (as_matrix(q_obj, true, Qr::orgqr_name, &q) < 0)
        return nullptr;
    if (k < 0 || (size_t)k > q.cols || q.cols > q.rows) {
        PyErr_Format(PyExc_ValueError, "%s: needs rows >= columns >= k >= 0", Qr::orgqr_name);
        return nullptr;
    }
    if (as_tau(tau_obj, false, (size_t)k, Qr::orgqr_name, &tau) < 0)
        return nullptr;
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = Qr::orgqr(q.rows, q.cols, (size_t)k, q.data, q.rs, q.cs, tau.data);
    Py_END_ALLOW_THREADS
    if (check_status(info, Qr::orgqr_name) < 0)
        return nullptr;
    Py_RETURN_NONE;
}

template <class Qr>
PyObject *gels(PyObject *, PyObject *args)
{
    PyObject *a_obj, *b_obj;
    if (!PyArg_ParseTuple(args, Qr::gels_args, &a_obj, &b_obj))
        return nullptr;
    MatrixOf<typename Qr::T> a, b;
    if (as_matrix(a_obj, true, Qr::gels_name, &a) < 0 || as_matrix(b_obj, true, Qr::gels_name, &b) < 0)
        return nullptr;
    if (b.rows != (a.rows > a.cols ? a.rows : a.cols)) {
        PyErr_Format(PyExc_ValueError, "%s: b must have max(M, N) rows", Qr::gels_name);
        return nullptr;
    }
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = Qr::gels(a.rows, a.cols, b.cols, a.data, a.rs, a.cs, b.data, b.rs, b.cs);
    Py_END_ALLOW_THREADS
    if (check_status(info, Qr::gels_name) < 0)
        return nullptr;
    return PyLong_FromLong(info);
}

PyObject *cgetrf(PyObject *, PyObject *arg)
{
    CMatrix a;
    if (as_matrix(arg, true, "_cgetrf", &a) < 0)
        return nullptr;
    std::vector<size_t> ipiv(a.rows < a.cols ? a.rows : a.cols);
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = tandra_complex_getrf(a.rows, a.cols, a.data, a.rs, a.cs, ipiv.data());
    Py_END_ALLOW_THREADS
    if (check_status(info, "_cgetrf") < 0)
        return nullptr;
    return info_and_pivots(info, ipiv);
}

PyObject *cgetrs(PyObject *, PyObject *args)
{
    PyObject *lu_obj, *ipiv_obj, *b_obj;
    if (!PyArg_ParseTuple(args, "OOO:_cgetrs", &lu_obj, &ipiv_obj, &b_obj))
        return nullptr;
    CMatrix lu, b;
    if (as_matrix(lu_obj, false, "_cgetrs", &lu) < 0 || as_matrix(b_obj, true, "_cgetrs", &b) < 0)
        return nullptr;
    if (lu.rows != lu.cols || b.rows != lu.rows) {
        PyErr_SetString(PyExc_ValueError, "_cgetrs: the shapes do not match");
        return nullptr;
    }
    std::vector<size_t> ipiv;
    if (parse_pivots(ipiv_obj, lu.rows, "_cgetrs", &ipiv) < 0)
        return nullptr;
    int info;
    Py_BEGIN_ALLOW_THREADS
    info = tandra_complex_getrs(lu.rows, b.cols, lu.data, lu.rs, lu.cs, ipiv.data(), b.data, b.rs, b.cs);
    Py_END_ALLOW_THREADS
    if (check_status(info, "_cgetrs") < 0)
        return nullptr;
    Py_RETURN_NONE;
}

} // namespace

PyMethodDef linalg_methods[] = {
    {"_getrf", getrf, METH_O,
     "_getrf(a) -> (info, ipiv): LU with partial pivoting in place (tandra_getrf); ipiv 0-based."},
    {"_getrs", getrs, METH_VARARGS, "_getrs(lu, ipiv, b): b <- A^-1 b from _getrf's factors (tandra_getrs)."},
    {"_potrf", potrf, METH_O, "_potrf(a) -> info: the lower Cholesky factor in place (tandra_potrf)."},
    {"_syev", syev, METH_VARARGS,
     "_syev(a, lower, w, z) -> info: eigenvalues ascending into w (n x 1), orthonormal vectors into z "
     "(n x n) unless None (tandra_syev)."},
    {"_gesvd", gesvd, METH_VARARGS,
     "_gesvd(a, job, s, u, vt) -> info: singular values descending into s (k x 1), U and V^T as job "
     "says: 0 none, 1 thin, 2 full (tandra_gesvd)."},
    {"_cheev", cheev, METH_VARARGS,
     "_cheev(a, lower, w, z) -> info: as _syev for a Hermitian Complex128 a; w Float128, z Complex128 "
     "(tandra_complex_heev)."},
    {"_cgesvd", cgesvd, METH_VARARGS,
     "_cgesvd(a, job, s, u, vt) -> info: as _gesvd for a Complex128 a; s Float128, U and V^H Complex128 "
     "(tandra_complex_gesvd)."},
    {"_geqrf", geqrf<RealQr>, METH_VARARGS,
     "_geqrf(a, tau): Householder QR in place (tandra_geqrf); tau a (1, min(M, N)) array."},
    {"_orgqr", orgqr<RealQr>, METH_VARARGS, "_orgqr(q, k, tau): Q's first columns from k reflectors in place (tandra_orgqr)."},
    {"_cgetrf", cgetrf, METH_O,
     "_cgetrf(a) -> (info, ipiv): complex LU with partial pivoting in place (tandra_complex_getrf)."},
    {"_cgetrs", cgetrs, METH_VARARGS, "_cgetrs(lu, ipiv, b): b <- A^-1 b from _cgetrf's factors (tandra_complex_getrs)."},
    {"_gels", gels<RealQr>, METH_VARARGS, "_gels(a, b) -> info: least squares in place (tandra_gels)."},
    {"_cgeqrf", geqrf<ComplexQr>, METH_VARARGS,
     "_cgeqrf(a, tau): complex Householder QR in place (tandra_complex_geqrf); tau a (1, min(M, N)) array."},
    {"_cungqr", orgqr<ComplexQr>, METH_VARARGS,
     "_cungqr(q, k, tau): Q's first columns from k complex reflectors in place (tandra_complex_ungqr)."},
    {"_cgels", gels<ComplexQr>, METH_VARARGS, "_cgels(a, b) -> info: complex least squares in place (tandra_complex_gels)."},
    {nullptr, nullptr, 0, nullptr},
};

// ---- products for np.matmul / @ and np.dot -----------------------------------------
//
// The matmul loops (umath.cpp) and the descriptors' dot functions (dtype.cpp)
// hand their operands over as NumPy lays them out: pointers and byte strides.
// Byte strides that are whole elements, on data at least 8-byte aligned (every
// array NumPy allocates, and its views), pass to tandra_gemm as element
// strides; an operand of other strides (a field of a structured array, a view
// at an odd byte offset) is copied to a compact row-major matrix first, the
// output computed there and copied out.  The copies move bits only, so the
// product's bits are tandra_gemm's either way.  A size-1 dimension's stride is
// never used and counts as 0.
namespace {

template <class T>
class ProductOperand {
public:
    ProductOperand(const char *data, size_t rows, size_t cols, npy_intp rs, npy_intp cs)
        : data_(data), rows_(rows), cols_(cols), rs_(rows > 1 ? rs : 0), cs_(cols > 1 ? cs : 0)
    {
    }
    ProductOperand(const ProductOperand &) = delete;
    ProductOperand &operator=(const ProductOperand &) = delete;
    ~ProductOperand() { std::free(copy_); }

    // Makes the copy if the strides need one (read: copy the elements in).
    // false: no memory.
    bool prepare(bool read)
    {
        const npy_intp el = (npy_intp)sizeof(T);
        if ((uintptr_t)data_ % alignof(double) == 0 && rs_ % el == 0 && cs_ % el == 0)
            return true;
        copy_ = (T *)std::malloc(sizeof(T) * (rows_ * cols_ ? rows_ * cols_ : 1));
        if (copy_ == nullptr)
            return false;
        if (read)
            for (size_t i = 0; i < rows_; ++i)
                for (size_t j = 0; j < cols_; ++j)
                    std::memcpy(copy_ + i * cols_ + j, element(i, j), sizeof(T));
        return true;
    }
    // The output's copy back into NumPy's memory.
    void write_back()
    {
        if (copy_ != nullptr)
            for (size_t i = 0; i < rows_; ++i)
                for (size_t j = 0; j < cols_; ++j)
                    std::memcpy(const_cast<char *>(element(i, j)), copy_ + i * cols_ + j, sizeof(T));
    }
    T *data() const { return copy_ != nullptr ? copy_ : (T *)const_cast<char *>(data_); }
    ptrdiff_t rs() const { return copy_ != nullptr ? (ptrdiff_t)cols_ : rs_ / (npy_intp)sizeof(T); }
    ptrdiff_t cs() const { return copy_ != nullptr ? 1 : cs_ / (npy_intp)sizeof(T); }

private:
    const char *element(size_t i, size_t j) const { return data_ + (npy_intp)i * rs_ + (npy_intp)j * cs_; }

    const char *data_;
    size_t rows_, cols_;
    npy_intp rs_, cs_;
    T *copy_ = nullptr;
};

int run_product(size_t m, size_t n, size_t k, const tandra *a, ptrdiff_t rsa, ptrdiff_t csa,
                const tandra *b, ptrdiff_t rsb, ptrdiff_t csb, tandra *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    const tandra one = tandra_from_hi_lo(1.0, 0.0), zero = tandra_from_hi_lo(0.0, 0.0);
    return tandra_gemm(m, n, k, one, a, rsa, csa, b, rsb, csb, zero, c, rsc, csc);
}

int run_product(size_t m, size_t n, size_t k, const tandra_complex *a, ptrdiff_t rsa, ptrdiff_t csa,
                const tandra_complex *b, ptrdiff_t rsb, ptrdiff_t csb, tandra_complex *c, ptrdiff_t rsc,
                ptrdiff_t csc)
{
    const tandra zero = tandra_from_hi_lo(0.0, 0.0);
    const tandra_complex one = {tandra_from_hi_lo(1.0, 0.0), zero}, czero = {zero, zero};
    return tandra_complex_gemm(m, n, k, one, a, rsa, csa, b, rsb, csb, czero, c, rsc, csc);
}

template <class T>
int strided_product(size_t m, size_t n, size_t k, const char *a, npy_intp rsa, npy_intp csa, const char *b,
                    npy_intp rsb, npy_intp csb, char *c, npy_intp rsc, npy_intp csc)
{
    if (m == 0 || n == 0)
        return 0;
    ProductOperand<T> ma(a, m, k, rsa, csa), mb(b, k, n, rsb, csb), mc(c, m, n, rsc, csc);
    int info = TANDRA_LINALG_ENOMEM;
    if (ma.prepare(true) && mb.prepare(true) && mc.prepare(false)) {
        info = run_product(m, n, k, ma.data(), ma.rs(), ma.cs(), mb.data(), mb.rs(), mb.cs(), mc.data(), mc.rs(),
                           mc.cs());
        if (info == TANDRA_LINALG_OK)
            mc.write_back();
    }
    if (info == TANDRA_LINALG_OK)
        return 0;
    PyGILState_STATE gil = PyGILState_Ensure();
    PyErr_NoMemory();
    PyGILState_Release(gil);
    return -1;
}

} // namespace

int float128_product(size_t m, size_t n, size_t k, const char *a, npy_intp rsa, npy_intp csa, const char *b,
                     npy_intp rsb, npy_intp csb, char *c, npy_intp rsc, npy_intp csc)
{
    return strided_product<tandra>(m, n, k, a, rsa, csa, b, rsb, csb, c, rsc, csc);
}

int complex128_product(size_t m, size_t n, size_t k, const char *a, npy_intp rsa, npy_intp csa, const char *b,
                       npy_intp rsb, npy_intp csb, char *c, npy_intp rsc, npy_intp csc)
{
    return strided_product<tandra_complex>(m, n, k, a, rsa, csa, b, rsb, csb, c, rsc, csc);
}

} // namespace tandra_numpy
