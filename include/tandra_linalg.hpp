// tandra_linalg.hpp -- dense linear algebra for the class layer:
// tnd::linalg::<routine> over tnd::float128 matrices, each a one-line call of
// tandra_<routine> (tandra_linalg.h, libtandra_ext, CMake target tandra::ext)
// with its contract, bits and error bound.  Matrices are pointers with a
// row and a column stride in elements, as there.
//
//   std::vector<tnd::float128> a(n * n), b(n);      // row-major A, b
//   std::vector<std::size_t> piv(n);
//   int info = tnd::linalg::getrf(n, n, a.data(), n, 1, piv.data());
//   if (info == 0)
//       tnd::linalg::getrs(n, 1, a.data(), n, 1, piv.data(), b.data(), 1, 1);
#ifndef TANDRA_LINALG_HPP
#define TANDRA_LINALG_HPP

#include <cstddef>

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

// ---- eigenvalues and singular values -------------------------------------
// Real: tandra_syev, tandra_gesvd; complex128: tandra_complex_heev and
// tandra_complex_gesvd (eigenvalues and singular values are float128).
static_assert(sizeof(complex128) == sizeof(tandra_complex) &&
                  alignof(complex128) == alignof(tandra_complex) &&
                  std::is_standard_layout<complex128>::value,
              "an array of complex128 must be an array of tandra_complex");
inline const tandra_complex *craw(const complex128 *p)
{
    return reinterpret_cast<const tandra_complex *>(p);
}
inline tandra_complex *craw(complex128 *p) { return reinterpret_cast<tandra_complex *>(p); }
inline int syev(int uplo, size_t n, const float128 *a, ptrdiff_t rsa, ptrdiff_t csa, float128 *w,
                float128 *z, ptrdiff_t rsz, ptrdiff_t csz)
{
    return tandra_syev(uplo, n, array::raw(a), rsa, csa, array::raw(w), array::raw(z), rsz, csz);
}
inline int gesvd(int job, size_t m, size_t n, const float128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 float128 *s, float128 *u, ptrdiff_t rsu, ptrdiff_t csu, float128 *vt,
                 ptrdiff_t rsvt, ptrdiff_t csvt)
{
    return tandra_gesvd(job, m, n, array::raw(a), rsa, csa, array::raw(s), array::raw(u), rsu, csu,
                        array::raw(vt), rsvt, csvt);
}
inline int heev(int uplo, size_t n, const complex128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                float128 *w, complex128 *z, ptrdiff_t rsz, ptrdiff_t csz)
{
    return tandra_complex_heev(uplo, n, craw(a), rsa, csa, array::raw(w), craw(z), rsz, csz);
}
inline int gesvd(int job, size_t m, size_t n, const complex128 *a, ptrdiff_t rsa, ptrdiff_t csa,
                 float128 *s, complex128 *u, ptrdiff_t rsu, ptrdiff_t csu, complex128 *vt,
                 ptrdiff_t rsvt, ptrdiff_t csvt)
{
    return tandra_complex_gesvd(job, m, n, craw(a), rsa, csa, array::raw(s), craw(u), rsu, csu,
                                craw(vt), rsvt, csvt);
}
inline int set_threads(int n) { return tandra_linalg_set_threads(n); }
inline int threads() { return tandra_linalg_threads(); }

} // namespace linalg
} // namespace tnd

#endif // TANDRA_LINALG_HPP
