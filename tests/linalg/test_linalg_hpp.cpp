// tnd::linalg: the class-layer calls are the C routines on the same bytes
// (the header's own example, run).
#include <vector>

#include "linalg/linalg_util.hpp"
#include "tandra_linalg.hpp"

namespace {

using namespace lt;

// Three independent parts: an LU solve judged by its known answer, then a product and a
// least-squares fit that must match the C routines bit for bit. A matrix is passed as a pointer
// followed by its row stride and column stride, so (n, 1) means row-major.
TEST(LinalgHpp, HeaderExampleSolvesAndGemmMatchesTheCCall)
{
    const std::size_t n = 3;
    // A = [[4, 1, 0], [1, 3, 1], [0, 1, 2]] row-major, b = A (1, 2, 3)^T
    std::vector<tnd::float128> a = {4, 1, 0, 1, 3, 1, 0, 1, 2}, b = {6, 10, 8};
    std::vector<std::size_t> piv(n);
    // Factors a in place and fills piv; getrs below needs both exactly as left here.
    int info = tnd::linalg::getrf(n, n, a.data(), n, 1, piv.data());
    ASSERT_EQ(info, 0);
    tnd::linalg::getrs(n, 1, a.data(), n, 1, piv.data(), b.data(), 1, 1);
    // b now holds the solution (1, 2, 3). The subtraction is done on pairs because a result good
    // only to double precision, about 1e-16, must fail the 1e-30 limit.
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(b[i].data, d((double)(i + 1)))) ), 1e-30);

    std::vector<tnd::float128> x = {1.5, -2, 0.25, 7}, y = {3, 1, -1, 2}, z(4);
    std::vector<tandra> zc(4);
    // The strides (1, 2) make y column-major, so it reads as [[3, -1], [1, 2]] and z[0] = 1.5 * 3
    // - 2 * 1 = 2.5. Swapping the strides would give 6.5.
    ASSERT_EQ(tnd::linalg::gemm(2, 2, 2, 1.0, x.data(), 2, 1, y.data(), 1, 2, 0.0, z.data(), 2, 1), 0);
    // &x[0].data is walked as a tandra array, which relies on float128 holding nothing but its
    // pair.
    ASSERT_EQ(tandra_gemm(2, 2, 2, d(1.0), &x[0].data, 2, 1, &y[0].data, 1, 2, d(0.0), zc.data(),
                          2, 1), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(same_bits(z[i].data, zc[i]));

    // least squares: the line through (0, 1), (1, 2), (2, 4) is 5/6 + 3/2 t
    std::vector<tnd::float128> m = {1, 0, 1, 1, 1, 2}, rhs = {1, 2, 4};
    // Separate copies, since gels overwrites the right-hand side and the C call must start from
    // the same values.
    std::vector<tandra> mc = {d(1), d(0), d(1), d(1), d(1), d(2)}, rhsc = {d(1), d(2), d(4)};
    ASSERT_EQ(tnd::linalg::gels(3, 2, 1, m.data(), 2, 1, rhs.data(), 1, 1), 0);
    ASSERT_EQ(tandra_gels(3, 2, 1, mc.data(), 2, 1, rhsc.data(), 1, 1), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(same_bits(rhs[i].data, rhsc[i]));
    // The coefficients replace the first entries of rhs: intercept 5/6 in rhs[0], slope 3/2 in
    // rhs[1].
    EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(rhs[1].data, d(1.5)))), 1e-31);
}

TEST(LinalgHpp, ComplexQrOverloadsAreTheCCalls)
{
    // the least-squares line through (0, 1), (1, 2i), (2, 4): slope 3/2, intercept (1 + 4i) / 6;
    // then Q formed, and applied to I
    std::vector<tnd::complex128> a = {{1, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}}, b = {{1, 0}, {0, 2}, {4, 0}};
    // Copied before the first gels call, which works in place.
    std::vector<tandra_complex> ac(6), bc(3);
    for (int i = 0; i < 6; ++i)
        ac[i] = a[i].data;
    for (int i = 0; i < 3; ++i)
        bc[i] = b[i].data;
    ASSERT_EQ(tnd::linalg::gels(3, 2, 1, a.data(), 2, 1, b.data(), 1, 1), 0);
    ASSERT_EQ(tandra_complex_gels(3, 2, 1, ac.data(), 2, 1, bc.data(), 1, 1), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(same_bits(b[i].data, bc[i]));
    EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(b[1].data.real, d(1.5)))), 1e-31);

    std::vector<tnd::complex128> f = {{3, 4}, {1, -1}, {0, 2}, {5, 0}}, tau(2), q;
    ASSERT_EQ(tnd::linalg::geqrf(2, 2, f.data(), 2, 1, tau.data()), 0);
    // ungqr replaces the reflectors with Q itself, while unmqr further down still needs them, so Q
    // is formed in a copy of f.
    q = f;
    ASSERT_EQ(tnd::linalg::ungqr(2, 2, 2, q.data(), 2, 1, tau.data()), 0);
    std::vector<tnd::complex128> c = {{1, 0}, {0, 0}, {0, 0}, {1, 0}};
    ASSERT_EQ(tnd::linalg::unmqr(TANDRA_LEFT, TANDRA_NOTRANS, 2, 2, 2, f.data(), 2, 1, tau.data(), c.data(), 2, 1), 0);
    // Forming Q and applying it are different computations that may round differently, hence a
    // tolerance and not same_bits.
    for (int i = 0; i < 4; ++i) { // Q I = Q
        tandra_complex e = tandra_complex_sub(c[i].data, q[i].data);
        EXPECT_LT(std::fabs(tt::hi_of(e.real)) + std::fabs(tt::hi_of(e.imag)), 1e-31) << i;
    }
}

// The overloads on the eigenvalue and singular value routines and on
// complex128 (gemm, getrf, getrs) are the C calls on the same bytes.
TEST(LinalgHpp, SpectralAndComplexOverloadsAreTheCCalls)
{
    // Rows 0 to 2 form a symmetric 3 x 3 matrix for syev; gesvd takes all four rows as a 4 x 3
    // matrix. Being const, the array serves both calls unchanged.
    const std::vector<tnd::float128> a = {4, 1, -2, 1, 3, 0.5, -2, 0.5, 5, 1, 1, 1};
    std::vector<tandra> ac(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        ac[i] = a[i].data;
    std::vector<tnd::float128> w(3), z(9), s(3), u(12), vt(9);
    std::vector<tandra> wc(3), zc(9), sc(3), uc(12), vtc(9);
    // z has strides (1, 3), so column j lies contiguously in z[3j] to z[3j + 2].
    ASSERT_EQ(tnd::linalg::syev(TANDRA_UPPER, 3, a.data(), 3, 1, w.data(), z.data(), 1, 3), 0);
    ASSERT_EQ(tandra_syev(TANDRA_UPPER, 3, ac.data(), 3, 1, wc.data(), zc.data(), 1, 3), 0);
    ASSERT_EQ(tnd::linalg::gesvd(TANDRA_SVD_THIN, 4, 3, a.data(), 3, 1, s.data(), u.data(), 3, 1,
                                 vt.data(), 3, 1), 0);
    ASSERT_EQ(tandra_gesvd(TANDRA_SVD_THIN, 4, 3, ac.data(), 3, 1, sc.data(), uc.data(), 3, 1,
                           vtc.data(), 3, 1), 0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(same_bits(w[i].data, wc[i]) && same_bits(s[i].data, sc[i]));
    for (size_t i = 0; i < 9; ++i)
        EXPECT_TRUE(same_bits(z[i].data, zc[i]) && same_bits(vt[i].data, vtc[i]));
    for (size_t i = 0; i < 12; ++i)
        EXPECT_TRUE(same_bits(u[i].data, uc[i]));

    // complex: A = [[1+i, 2], [3, 4-i]] (row-major), the product A A^T and the solve A x = A e_0
    std::vector<tnd::complex128> ca = {{1, 1}, {2, 0}, {3, 0}, {4, -1}}, cc(4), x = {{1, 1}, {3, 0}};
    std::vector<tandra_complex> cac(4), ccc(4), xc(2);
    for (size_t i = 0; i < 4; ++i)
        cac[i] = ca[i].data;
    // x starts as column 0 of A, so the solution is e_0 = (1, 0).
    xc[0] = x[0].data, xc[1] = x[1].data;
    const tnd::complex128 alpha(0.5, -2.0), beta(0.0, 0.0);
    // Passing ca again with swapped strides gives A^T without a copy and without conjugation.
    // Entry (0, 0) is (0.5 - 2i)((1 + i)^2 + 4) = 6 - 7i. This has to run before getrf overwrites
    // ca.
    ASSERT_EQ(tnd::linalg::gemm(2, 2, 2, alpha, ca.data(), 2, 1, ca.data(), 1, 2, beta, cc.data(), 2, 1), 0);
    ASSERT_EQ(tandra_complex_gemm(2, 2, 2, alpha.data, cac.data(), 2, 1, cac.data(), 1, 2, beta.data,
                                  ccc.data(), 2, 1), 0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(same_bits(cc[i].data, ccc[i]));
    std::vector<size_t> piv(2), pivc(2);
    ASSERT_EQ(tnd::linalg::getrf(2, 2, ca.data(), 2, 1, piv.data()), 0);
    ASSERT_EQ(tandra_complex_getrf(2, 2, cac.data(), 2, 1, pivc.data()), 0);
    ASSERT_EQ(tnd::linalg::getrs(2, 1, ca.data(), 2, 1, piv.data(), x.data(), 1, 1), 0);
    ASSERT_EQ(tandra_complex_getrs(2, 1, cac.data(), 2, 1, pivc.data(), xc.data(), 1, 1), 0);
    EXPECT_EQ(piv, pivc);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(same_bits(x[i].data, xc[i]));
    EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(x[0].data.real, d(1.0)))), 1e-30);
    EXPECT_LT(std::fabs(tt::hi_of(x[1].data.real)), 1e-30);
}

// The complex overloads: the C calls on the same bytes.
TEST(LinalgHpp, ComplexHeevAndGesvdMatchTheCCalls)
{
    // [[2, 1 - i], [1 + i, 3]]: eigenvalues 1 and 4
    std::vector<tnd::complex128> a = {tnd::complex128(2.0, 0.0), tnd::complex128(1.0, -1.0),
                                      tnd::complex128(1.0, 1.0), tnd::complex128(3.0, 0.0)};
    std::vector<tnd::float128> w(2), s(2);
    std::vector<tnd::complex128> z(4), u(4), vt(4);
    std::vector<tandra> wc(2), sc(2);
    std::vector<tandra_complex> zc(4), uc(4), vtc(4);
    // Both layers read the same storage here, so the comparison holds only while heev and gesvd
    // leave A unmodified.
    const tandra_complex *ac = &a[0].data;
    ASSERT_EQ(tnd::linalg::heev(TANDRA_LOWER, 2, a.data(), 2, 1, w.data(), z.data(), 2, 1), 0);
    ASSERT_EQ(tandra_complex_heev(TANDRA_LOWER, 2, ac, 2, 1, wc.data(), zc.data(), 2, 1), 0);
    ASSERT_EQ(tnd::linalg::gesvd(TANDRA_SVD_FULL, 2, 2, a.data(), 2, 1, s.data(), u.data(), 2, 1,
                                 vt.data(), 2, 1), 0);
    ASSERT_EQ(tandra_complex_gesvd(TANDRA_SVD_FULL, 2, 2, ac, 2, 1, sc.data(), uc.data(), 2, 1,
                                   vtc.data(), 2, 1), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(same_bits(w[i].data, wc[i]) && same_bits(s[i].data, sc[i]));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(same_bits(z[i].data, zc[i]) && same_bits(u[i].data, uc[i]) &&
                    same_bits(vt[i].data, vtc[i]));
    // The trace 5 and determinant 6 - 2 = 4 give eigenvalues 1 and 4, in ascending order in w. A
    // is Hermitian positive definite, so its singular values are the same numbers, but s has the
    // largest first.
    EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(w[0].data, d(1.0)))), 1e-31);
    EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(w[1].data, d(4.0)))), 1e-31);
    EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(s[0].data, d(4.0)))), 1e-31);
}

} // namespace
