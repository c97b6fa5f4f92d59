// tandra_linalg.hpp -- dense linear algebra for the class layer:
// tnd::linalg::<routine> over tnd::float128 matrices (and complex128 for
// gemm, getrf, getrs), each a one-line call of tandra_<routine>
// (tandra_linalg.h, libtandra_ext, CMake target tandra::ext) with its
// contract, bits and error bound.  Matrices are pointers with a row and a
// column stride in elements, as there.  With tandra_eigen.hpp also
// included, the same names take Eigen matrices (the section at the end).
//
//   std::vector<tnd::float128> a(n * n), b(n);      // row-major A, b
//   std::vector<std::size_t> piv(n);
//   int info = tnd::linalg::getrf(n, n, a.data(), n, 1, piv.data());
//   if (info == 0)
//       tnd::linalg::getrs(n, 1, a.data(), n, 1, piv.data(), b.data(), 1, 1);
#ifndef TANDRA_LINALG_HPP
#define TANDRA_LINALG_HPP

#include <cstddef>
#include <type_traits>

#include "tandra_array.hpp" // float128 arrays are tandra arrays (checked there)
#include "tandra_complex.hpp"
#include "tandra_linalg.h"

namespace tnd {
namespace linalg {

using std::ptrdiff_t;
using std::size_t;

inline int gemm(size_t m, size_t n, size_t k, float128 alpha, const float128 *a, ptrdiff_t rsa,
                ptrdiff_t csa, const float128 *b, ptrdiff_t rsb, ptrdiff_t csb, float128 beta,
                float128 *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    return tandra_gemm(m, n, k, alpha.data, array::raw(a), rsa, csa, array::raw(b), rsb, csb,
                       beta.data, array::raw(c), rsc, csc);
}

inline int gemv(size_t m, size_t n, float128 alpha, const float128 *a, ptrdiff_t rsa,
                ptrdiff_t csa, const float128 *x, ptrdiff_t incx, float128 beta, float128 *y,
                ptrdiff_t incy)
{
    return tandra_gemv(m, n, alpha.data, array::raw(a), rsa, csa, array::raw(x), incx, beta.data,
                       array::raw(y), incy);
}

inline int trsm(int side, int uplo, int diag, size_t m, size_t n, float128 alpha,
                const float128 *a, ptrdiff_t rsa, ptrdiff_t csa, float128 *b, ptrdiff_t rsb,
                ptrdiff_t csb)
{
    return tandra_trsm(side, uplo, diag, m, n, alpha.data, array::raw(a), rsa, csa,
                       array::raw(b), rsb, csb);
}

inline int syrk(int uplo, size_t n, size_t k, float128 alpha, const float128 *a, ptrdiff_t rsa,
                ptrdiff_t csa, float128 beta, float128 *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    return tandra_syrk(uplo, n, k, alpha.data, array::raw(a), rsa, csa, beta.data, array::raw(c),
                       rsc, csc);
}

inline int getrf(size_t m, size_t n, float128 *a, ptrdiff_t rsa, ptrdiff_t csa, size_t *ipiv)
{
    return tandra_getrf(m, n, array::raw(a), rsa, csa, ipiv);
}

inline int getrs(size_t n, size_t nrhs, const float128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 const size_t *ipiv, float128 *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    return tandra_getrs(n, nrhs, array::raw(a), rsa, csa, ipiv, array::raw(b), rsb, csb);
}

inline int potrf(size_t n, float128 *a, ptrdiff_t rsa, ptrdiff_t csa)
{
    return tandra_potrf(n, array::raw(a), rsa, csa);
}

inline int potrs(size_t n, size_t nrhs, const float128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 float128 *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    return tandra_potrs(n, nrhs, array::raw(a), rsa, csa, array::raw(b), rsb, csb);
}

inline int geqrf(size_t m, size_t n, float128 *a, ptrdiff_t rsa, ptrdiff_t csa, float128 *tau)
{
    return tandra_geqrf(m, n, array::raw(a), rsa, csa, array::raw(tau));
}

inline int orgqr(size_t m, size_t n, size_t k, float128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 const float128 *tau)
{
    return tandra_orgqr(m, n, k, array::raw(a), rsa, csa, array::raw(tau));
}

inline int ormqr(int side, int trans, size_t m, size_t n, size_t k, const float128 *a,
                 ptrdiff_t rsa, ptrdiff_t csa, const float128 *tau, float128 *c, ptrdiff_t rsc,
                 ptrdiff_t csc)
{
    return tandra_ormqr(side, trans, m, n, k, array::raw(a), rsa, csa, array::raw(tau),
                        array::raw(c), rsc, csc);
}

inline int gels(size_t m, size_t n, size_t nrhs, float128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                float128 *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    return tandra_gels(m, n, nrhs, array::raw(a), rsa, csa, array::raw(b), rsb, csb);
}

// ---- complex matrices and the spectral routines: tnd::complex128 pointers,
// the same bytes as tandra_complex (checked here).  As tandra_syev,
// tandra_gesvd, tandra_complex_gemm, tandra_complex_getrf/getrs and the
// complex Householder QR; the complex forms are overloads on complex128.

static_assert(sizeof(complex128) == sizeof(tandra_complex) &&
                  alignof(complex128) == alignof(tandra_complex) &&
                  std::is_standard_layout<complex128>::value,
              "an array of complex128 must be an array of tandra_complex");

namespace detail {
inline const tandra_complex *raw(const complex128 *p) { return reinterpret_cast<const tandra_complex *>(p); }
inline tandra_complex *raw(complex128 *p) { return reinterpret_cast<tandra_complex *>(p); }
} // namespace detail

inline int syev(int uplo, size_t n, const float128 *a, ptrdiff_t rsa, ptrdiff_t csa, float128 *w,
                float128 *z, ptrdiff_t rsz, ptrdiff_t csz)
{
    return tandra_syev(uplo, n, array::raw(a), rsa, csa, array::raw(w), array::raw(z), rsz, csz);
}

inline int gesvd(int job, size_t m, size_t n, const float128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 float128 *s, float128 *u, ptrdiff_t rsu, ptrdiff_t csu, float128 *vt,
                 ptrdiff_t rsvt, ptrdiff_t csvt)
{
    return tandra_gesvd(job, m, n, array::raw(a), rsa, csa, array::raw(s), array::raw(u), rsu,
                        csu, array::raw(vt), rsvt, csvt);
}

inline int gemm(size_t m, size_t n, size_t k, const complex128 &alpha, const complex128 *a,
                ptrdiff_t rsa, ptrdiff_t csa, const complex128 *b, ptrdiff_t rsb, ptrdiff_t csb,
                const complex128 &beta, complex128 *c, ptrdiff_t rsc, ptrdiff_t csc)
{
    return tandra_complex_gemm(m, n, k, alpha.data, detail::raw(a), rsa, csa, detail::raw(b), rsb,
                               csb, beta.data, detail::raw(c), rsc, csc);
}

inline int getrf(size_t m, size_t n, complex128 *a, ptrdiff_t rsa, ptrdiff_t csa, size_t *ipiv)
{
    return tandra_complex_getrf(m, n, detail::raw(a), rsa, csa, ipiv);
}

inline int getrs(size_t n, size_t nrhs, const complex128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 const size_t *ipiv, complex128 *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    return tandra_complex_getrs(n, nrhs, detail::raw(a), rsa, csa, ipiv, detail::raw(b), rsb,
                                csb);
}


inline int geqrf(size_t m, size_t n, complex128 *a, ptrdiff_t rsa, ptrdiff_t csa, complex128 *tau)
{
    return tandra_complex_geqrf(m, n, detail::raw(a), rsa, csa, detail::raw(tau));
}

inline int ungqr(size_t m, size_t n, size_t k, complex128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 const complex128 *tau)
{
    return tandra_complex_ungqr(m, n, k, detail::raw(a), rsa, csa, detail::raw(tau));
}

inline int unmqr(int side, int trans, size_t m, size_t n, size_t k, const complex128 *a,
                 ptrdiff_t rsa, ptrdiff_t csa, const complex128 *tau, complex128 *c, ptrdiff_t rsc,
                 ptrdiff_t csc)
{
    return tandra_complex_unmqr(side, trans, m, n, k, detail::raw(a), rsa, csa, detail::raw(tau),
                                detail::raw(c), rsc, csc);
}

inline int gels(size_t m, size_t n, size_t nrhs, complex128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                complex128 *b, ptrdiff_t rsb, ptrdiff_t csb)
{
    return tandra_complex_gels(m, n, nrhs, detail::raw(a), rsa, csa, detail::raw(b), rsb, csb);
}

inline int heev(int uplo, size_t n, const complex128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                float128 *w, complex128 *z, ptrdiff_t rsz, ptrdiff_t csz)
{
    return tandra_complex_heev(uplo, n, detail::raw(a), rsa, csa, array::raw(w), detail::raw(z), rsz, csz);
}
inline int gesvd(int job, size_t m, size_t n, const complex128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 float128 *s, complex128 *u, ptrdiff_t rsu, ptrdiff_t csu, complex128 *vt,
                 ptrdiff_t rsvt, ptrdiff_t csvt)
{
    return tandra_complex_gesvd(job, m, n, detail::raw(a), rsa, csa, array::raw(s), detail::raw(u), rsu, csu,
                                detail::raw(vt), rsvt, csvt);
}
inline int set_threads(int n) { return tandra_linalg_set_threads(n); }
inline int threads() { return tandra_linalg_threads(); }

} // namespace linalg
} // namespace tnd

#endif // TANDRA_LINALG_HPP

// ---- Eigen matrices ----------------------------------------------------------
// With tandra_eigen.hpp (in either order: that header includes this one
// again at its end when this one came first), tnd::linalg takes Eigen
// matrices of float128 (and of complex128 for gemm, solve and inv, the
// complex routines there are): Eigen::Matrix of either storage order, Map,
// Ref, blocks, transposes, any expression Eigen gives direct access to.
// Element (i, j) of such a matrix is at data() + i rs + j cs with (rs, cs)
// = (outerStride, innerStride) for row-major storage and (innerStride,
// outerStride) for column-major: those strides go to the C routines as
// they are.  An input without direct access (a sum, a product, ...) is
// evaluated first; a read-only input with direct access is never copied.
// A routine that overwrites its matrix (LU, Cholesky, QR, least squares)
// works on a column-major copy: the bits do not depend on the layout.
//
// Outputs: a Matrix is resized to the result's shape; a Map, Ref or block
// must have it (TANDRA_LINALG_EINVAL otherwise, nothing written).
//
// Status, as everywhere in tnd::linalg: each function returns the C
// routine's status (0; TANDRA_LINALG_ENOMEM or TANDRA_LINALG_EINVAL, the
// latter also for mismatched shapes; the 1-based index of a zero pivot, a
// failed leading minor or a zero diagonal element of R).  solve, inv,
// lstsq and cholesky write their result only for status 0: a singular
// system leaves x as it was.
//
//   Eigen::Matrix<tnd::float128, Eigen::Dynamic, Eigen::Dynamic> a = ..., x, c(n, n);
//   Eigen::Matrix<tnd::float128, Eigen::Dynamic, 1> b = ..., s;
//   int info = tnd::linalg::solve(a, b, x);  // i > 0: u_ii is zero, x untouched
//   info = tnd::linalg::svd(a, s);            // singular values, descending
//   info = tnd::linalg::gemm(1.0, a, a.transpose(), 0.0, c); // c <- a a^T, a not copied
#if defined(TANDRA_EIGEN_HPP) && !defined(TANDRA_LINALG_HPP_EIGEN)
#define TANDRA_LINALG_HPP_EIGEN

#include <Eigen/Core>
#include <utility>
#include <vector>

namespace tnd {
namespace linalg {
namespace eigen_detail {

template <class X>
using bare = typename std::remove_cv<typename std::remove_reference<X>::type>::type;

template <class D>
constexpr bool is_direct() { return (int(bare<D>::Flags) & Eigen::DirectAccessBit) != 0; }

template <class D>
constexpr bool is_writable()
{
    return is_direct<D>() && (int(bare<D>::Flags) & Eigen::LvalueBit) != 0;
}

// Whether each matrix type D has the scalar S.
template <class S, class... D>
constexpr bool all_of_scalar() { return (std::is_same<typename bare<D>::Scalar, S>::value && ...); }

template <class S>
constexpr bool is_scalar() { return std::is_same<S, float128>::value || std::is_same<S, complex128>::value; }

// The row and the column stride of a matrix with direct access.
template <class D>
ptrdiff_t row_stride(const D &x) { return D::IsRowMajor ? x.outerStride() : x.innerStride(); }
template <class D>
ptrdiff_t col_stride(const D &x) { return D::IsRowMajor ? x.innerStride() : x.outerStride(); }

// A read-only operand: the expression itself when it has direct access,
// else its evaluation.
template <class D, bool Direct = is_direct<D>()>
struct Input {
    const D &x;
    explicit Input(const D &e) : x(e) {}
};
template <class D>
struct Input<D, false> {
    const typename D::PlainObject x;
    explicit Input(const D &e) : x(e) {}
};
template <class D>
const typename D::Scalar *data(const Input<D> &in) { return in.x.data(); }
template <class D>
ptrdiff_t rs(const Input<D> &in) { return row_stride(in.x); }
template <class D>
ptrdiff_t cs(const Input<D> &in) { return col_stride(in.x); }

template <class D>
constexpr bool is_plain()
{
    return std::is_base_of<Eigen::PlainObjectBase<D>, D>::value;
}

// Gives an output the shape rows x cols: a resizable Matrix is resized
// (Dynamic in that direction, or already of that size), anything else
// must already have the shape.
template <class D>
bool fit(D &x, Eigen::Index rows, Eigen::Index cols, std::true_type /* plain */)
{
    if ((D::RowsAtCompileTime != Eigen::Dynamic && D::RowsAtCompileTime != rows) ||
        (D::ColsAtCompileTime != Eigen::Dynamic && D::ColsAtCompileTime != cols) ||
        (D::MaxRowsAtCompileTime != Eigen::Dynamic && D::MaxRowsAtCompileTime < rows) ||
        (D::MaxColsAtCompileTime != Eigen::Dynamic && D::MaxColsAtCompileTime < cols))
        return false;
    x.resize(rows, cols);
    return true;
}
template <class D>
bool fit(D &x, Eigen::Index rows, Eigen::Index cols, std::false_type)
{
    return x.rows() == rows && x.cols() == cols;
}
template <class D>
bool fit(D &x, Eigen::Index rows, Eigen::Index cols)
{
    return fit(x, rows, cols, std::integral_constant<bool, is_plain<D>()>());
}

template <class S>
using Dense = Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic>;

template <class D>
void check_output()
{
    static_assert(is_writable<D>(),
                  "tnd::linalg: an output must be a writable Matrix, Map, Ref or block");
    static_assert(is_scalar<typename bare<D>::Scalar>(),
                  "tnd::linalg: matrices of tnd::float128 or tnd::complex128");
}

inline size_t sz(Eigen::Index i) { return static_cast<size_t>(i); }

// Copies values into the vector (a column or a row) x.
template <class D>
void put_vector(D &x, const std::vector<float128> &values)
{
    for (Eigen::Index j = 0; j < Eigen::Index(values.size()); ++j)
        x(x.rows() == 1 ? 0 : j, x.rows() == 1 ? j : 0) = values[sz(j)];
}

// The LU factors of a square matrix in a column-major copy, and the pivots.
template <class S>
struct Lu {
    Dense<S> f;
    std::vector<size_t> piv;
    int info;
    template <class DA>
    explicit Lu(const Eigen::MatrixBase<DA> &a) : f(a), piv(sz(a.rows()))
    {
        info = getrf(sz(f.rows()), sz(f.cols()), f.data(), 1, f.outerStride(), piv.data());
    }
};

} // namespace eigen_detail

// c <- alpha a b + beta c (tandra_gemm, or tandra_complex_gemm for complex128:
// every element the written-out loop of the C header, bit for bit).  c must
// be a x b's shape already (it is read unless beta is zero).
template <class DA, class DB, class DC>
int gemm(const typename eigen_detail::bare<DC>::Scalar &alpha, const Eigen::MatrixBase<DA> &a,
         const Eigen::MatrixBase<DB> &b, const typename eigen_detail::bare<DC>::Scalar &beta,
         DC &&c)
{
    using namespace eigen_detail;
    using S = typename bare<DC>::Scalar;
    check_output<DC>();
    static_assert(all_of_scalar<S, DA, DB>(), "tnd::linalg::gemm: a, b and c of one scalar type");
    if (a.cols() != b.rows() || c.rows() != a.rows() || c.cols() != b.cols())
        return TANDRA_LINALG_EINVAL;
    const Input<DA> ia(a.derived());
    const Input<DB> ib(b.derived());
    return gemm(sz(a.rows()), sz(b.cols()), sz(a.cols()), alpha, data(ia), rs(ia), cs(ia),
                data(ib), rs(ib), cs(ib), beta, c.data(), row_stride(c), col_stride(c));
}

// x = a^-1 b for the square a (b a vector or a matrix of right-hand sides):
// LU with partial pivoting (getrf on a copy of a), then getrs on x.  Status:
// 0, ENOMEM, EINVAL (a not square, b of other rows, x of the wrong shape),
// or i > 0 when u_ii (1-based) is the first zero or NaN pivot: a is
// singular and x is not written.
template <class DA, class DB, class DX>
int solve(const Eigen::MatrixBase<DA> &a, const Eigen::MatrixBase<DB> &b, DX &&x)
{
    using namespace eigen_detail;
    using S = typename bare<DX>::Scalar;
    check_output<DX>();
    static_assert(all_of_scalar<S, DA, DB>(), "tnd::linalg::solve: a, b and x of one scalar type");
    if (a.rows() != a.cols() || b.rows() != a.rows())
        return TANDRA_LINALG_EINVAL;
    Lu<S> lu(a);
    if (lu.info != 0)
        return lu.info;
    if (!fit(x, b.rows(), b.cols()))
        return TANDRA_LINALG_EINVAL;
    x = b;
    return getrs(sz(lu.f.rows()), sz(x.cols()), lu.f.data(), 1, lu.f.outerStride(),
                 lu.piv.data(), x.data(), row_stride(x), col_stride(x));
}

// x = a^-1: solve with b the identity (the same status; x not written for
// a singular a).
template <class DA, class DX>
int inv(const Eigen::MatrixBase<DA> &a, DX &&x)
{
    using S = typename eigen_detail::bare<DX>::Scalar;
    return solve(a, eigen_detail::Dense<S>::Identity(a.rows(), a.cols()), std::forward<DX>(x));
}

// d = det a for the square float128 a: the product of U's diagonal from
// getrf (tandra_array_prod's order, as tandra_numpy.linalg.det), negated
// for an odd number of row exchanges.  A singular a gives d = 0 (or NaN for
// a NaN pivot), status 0; ENOMEM, or EINVAL when a is not square.
template <class DA>
int det(const Eigen::MatrixBase<DA> &a, float128 &d)
{
    using namespace eigen_detail;
    static_assert(all_of_scalar<float128, DA>(), "tnd::linalg::det: float128 matrices");
    if (a.rows() != a.cols())
        return TANDRA_LINALG_EINVAL;
    Lu<float128> lu(a);
    if (lu.info < 0)
        return lu.info;
    size_t exchanges = 0;
    for (size_t i = 0; i < lu.piv.size(); ++i)
        exchanges += lu.piv[i] != i;
    const ptrdiff_t diagonal_bytes = (1 + lu.f.outerStride()) * ptrdiff_t(sizeof(float128));
    const float128 p(tandra_array_prod_strided(lu.f.data(), diagonal_bytes, lu.piv.size()));
    d = exchanges % 2 ? -p : p;
    return TANDRA_LINALG_OK;
}

// x minimising ||a x - b||_2 per column for the m x n float128 a of full
// rank (m >= n), or the least-norm solution of a x = b (m < n): tandra_gels
// on copies of a and b (b's m rows, then zeros, in a max(m, n) x nrhs
// work array); x is its first n rows.  Status: 0, ENOMEM, EINVAL, or i > 0
// when R's i-th diagonal element is zero or NaN (a not of full rank; x not
// written).
template <class DA, class DB, class DX>
int lstsq(const Eigen::MatrixBase<DA> &a, const Eigen::MatrixBase<DB> &b, DX &&x)
{
    using namespace eigen_detail;
    check_output<DX>();
    static_assert(all_of_scalar<float128, DA, DB, DX>(), "tnd::linalg::lstsq: float128 matrices");
    const Eigen::Index m = a.rows(), n = a.cols(), nrhs = b.cols();
    if (b.rows() != m)
        return TANDRA_LINALG_EINVAL;
    Dense<float128> f(a), w = Dense<float128>::Zero(m > n ? m : n, nrhs);
    w.topRows(m) = b;
    const int info = gels(sz(m), sz(n), sz(nrhs), f.data(), 1, f.outerStride(), w.data(), 1,
                          w.outerStride());
    if (info != 0)
        return info;
    if (!fit(x, n, nrhs))
        return TANDRA_LINALG_EINVAL;
    x = w.topRows(n);
    return TANDRA_LINALG_OK;
}

// l with a = l l^T for the symmetric positive definite float128 a (only its
// lower triangle read): tandra_potrf on a copy; l's strict upper triangle is
// zero.  Status: 0, ENOMEM, EINVAL (a not square), or j > 0 when the j-th
// leading minor is not positive definite (l not written).
template <class DA, class DL>
int cholesky(const Eigen::MatrixBase<DA> &a, DL &&l)
{
    using namespace eigen_detail;
    check_output<DL>();
    static_assert(all_of_scalar<float128, DA, DL>(), "tnd::linalg::cholesky: float128 matrices");
    if (a.rows() != a.cols())
        return TANDRA_LINALG_EINVAL;
    Dense<float128> f(a);
    const int info = potrf(sz(f.rows()), f.data(), 1, f.outerStride());
    if (info != 0)
        return info;
    if (!fit(l, f.rows(), f.cols()))
        return TANDRA_LINALG_EINVAL;
    l = f.triangularView<Eigen::Lower>();
    return TANDRA_LINALG_OK;
}

// a = q r, reduced, for the m x n float128 a (k = min(m, n)): q m x k with
// orthonormal columns, r k x n upper triangular.  tandra_geqrf on a copy of
// a, r its upper triangle, then tandra_orgqr on the reflectors.  Status of
// the C routines (0, ENOMEM; EINVAL for an output of the wrong shape).
template <class DA, class DQ, class DR>
int qr(const Eigen::MatrixBase<DA> &a, DQ &&q, DR &&r)
{
    using namespace eigen_detail;
    check_output<DQ>();
    check_output<DR>();
    static_assert(all_of_scalar<float128, DA, DQ, DR>(), "tnd::linalg::qr: float128 matrices");
    const Eigen::Index m = a.rows(), n = a.cols(), k = m < n ? m : n;
    if (!fit(q, m, k) || !fit(r, k, n))
        return TANDRA_LINALG_EINVAL;
    Dense<float128> f(a);
    std::vector<float128> tau(sz(k));
    int info = geqrf(sz(m), sz(n), f.data(), 1, f.outerStride(), tau.data());
    if (info != 0)
        return info;
    r = f.topRows(k).triangularView<Eigen::Upper>();
    info = orgqr(sz(m), sz(k), sz(k), f.data(), 1, f.outerStride(), tau.data());
    if (info != 0)
        return info;
    q = f.leftCols(k);
    return TANDRA_LINALG_OK;
}

// The singular values s (k = min(m, n) of them, descending) of the m x n
// float128 a, and with u and vt the thin (full = false: u m x k, vt k x n)
// or full (u m x m, vt n x n) factors a = u diag(s) vt: tandra_gesvd with
// a's strides and u's and vt's, s through a contiguous vector.  Status: the
// C routine's (0, ENOMEM, EINVAL, a positive count for no convergence, k
// for a NaN or infinity in a).
template <class DA, class DS>
int svd(const Eigen::MatrixBase<DA> &a, DS &&s)
{
    using namespace eigen_detail;
    check_output<DS>();
    static_assert(all_of_scalar<float128, DA, DS>(), "tnd::linalg::svd: float128 matrices");
    const Eigen::Index k = a.rows() < a.cols() ? a.rows() : a.cols();
    if (!fit(s, k, 1) && !fit(s, 1, k))
        return TANDRA_LINALG_EINVAL;
    const Input<DA> ia(a.derived());
    std::vector<float128> values(sz(k));
    const int info = gesvd(TANDRA_SVD_VALUES, sz(a.rows()), sz(a.cols()), data(ia), rs(ia),
                           cs(ia), values.data(), nullptr, 0, 0, nullptr, 0, 0);
    if (info >= 0) // ENOMEM, EINVAL: nothing written
        put_vector(s, values);
    return info;
}

template <class DA, class DS, class DU, class DV>
int svd(const Eigen::MatrixBase<DA> &a, DS &&s, DU &&u, DV &&vt, bool full = false)
{
    using namespace eigen_detail;
    check_output<DS>();
    check_output<DU>();
    check_output<DV>();
    static_assert(all_of_scalar<float128, DA, DS, DU, DV>(), "tnd::linalg::svd: float128 matrices");
    const Eigen::Index m = a.rows(), n = a.cols(), k = m < n ? m : n;
    if ((!fit(s, k, 1) && !fit(s, 1, k)) || !fit(u, m, full ? m : k) || !fit(vt, full ? n : k, n))
        return TANDRA_LINALG_EINVAL;
    const Input<DA> ia(a.derived());
    std::vector<float128> values(sz(k));
    const int info = gesvd(full ? TANDRA_SVD_FULL : TANDRA_SVD_THIN, sz(m), sz(n), data(ia),
                           rs(ia), cs(ia), values.data(), u.data(), row_stride(u), col_stride(u),
                           vt.data(), row_stride(vt), col_stride(vt));
    if (info >= 0) // ENOMEM, EINVAL: nothing written
        put_vector(s, values);
    return info;
}

// The eigenvalues w (ascending) of the symmetric float128 a, of which only
// the lower (TANDRA_LOWER) or upper triangle is read, and with z the
// orthonormal eigenvectors as its columns: tandra_syev with a's and z's
// strides.  Status: the C routine's (0, ENOMEM, EINVAL also for a not
// square, a positive count for no convergence, n for a NaN or infinity).
template <class DA, class DW>
int eigh(const Eigen::MatrixBase<DA> &a, DW &&w, int uplo = TANDRA_LOWER)
{
    using namespace eigen_detail;
    check_output<DW>();
    static_assert(all_of_scalar<float128, DA, DW>(), "tnd::linalg::eigh: float128 matrices");
    const Eigen::Index n = a.rows();
    if (a.cols() != n || (!fit(w, n, 1) && !fit(w, 1, n)))
        return TANDRA_LINALG_EINVAL;
    const Input<DA> ia(a.derived());
    std::vector<float128> values(sz(n));
    const int info = syev(uplo, sz(n), data(ia), rs(ia), cs(ia), values.data(), nullptr, 0, 0);
    if (info >= 0)
        put_vector(w, values);
    return info;
}

template <class DA, class DW, class DZ>
int eigh(const Eigen::MatrixBase<DA> &a, DW &&w, DZ &&z, int uplo = TANDRA_LOWER)
{
    using namespace eigen_detail;
    check_output<DW>();
    check_output<DZ>();
    static_assert(all_of_scalar<float128, DA, DW, DZ>(), "tnd::linalg::eigh: float128 matrices");
    const Eigen::Index n = a.rows();
    if (a.cols() != n || (!fit(w, n, 1) && !fit(w, 1, n)) || !fit(z, n, n))
        return TANDRA_LINALG_EINVAL;
    const Input<DA> ia(a.derived());
    std::vector<float128> values(sz(n));
    const int info = syev(uplo, sz(n), data(ia), rs(ia), cs(ia), values.data(), z.data(),
                          row_stride(z), col_stride(z));
    if (info >= 0)
        put_vector(w, values);
    return info;
}

} // namespace linalg
} // namespace tnd

#endif // TANDRA_LINALG_HPP_EIGEN
