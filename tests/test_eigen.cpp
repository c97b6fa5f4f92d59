// tnd::float128 as an Eigen scalar: the 12x12 Hilbert system, whose
// condition number (about 1.7e16 in the 2-norm) leaves nothing of a double
// solution, solved with Eigen's decompositions in double-double and
// checked against MPFR at 256 bits.
#include <Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <vector>

#include "test_util.hpp"
#include "tandra_eigen.hpp"

using tnd::complex128;
using tnd::float128;

namespace {

constexpr int n = 12;
using Mat = Eigen::Matrix<float128, Eigen::Dynamic, Eigen::Dynamic>;
using Vec = Eigen::Matrix<float128, Eigen::Dynamic, 1>;

// H(i, j) = 1 / (i + j + 1) in double-double, b = H * ones: the data every
// solver below receives.
Mat hilbert()
{
    Mat h(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            h(i, j) = float128(1.0) / float128(double(i + j + 1));
    return h;
}

// The exact solution of the double-double data (h, b), to 256 bits:
// Gaussian elimination with partial pivoting in MPFR.  The data enter
// exactly (each pair is hi + lo, summed at 256 bits).
std::vector<double> reference_solution(const Mat &h, const Vec &b, std::vector<__mpfr_struct> &x)
{
    const mpfr_prec_t prec = 256;
    std::vector<__mpfr_struct> a(n * (n + 1));
    for (auto &v : a)
        mpfr_init2(&v, prec);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            tt::set_dd(&a[i * (n + 1) + j], h(i, j).data);
        tt::set_dd(&a[i * (n + 1) + n], b(i).data);
    }
    mpfr_t t, m;
    mpfr_inits2(prec, t, m, (mpfr_ptr)0);
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (mpfr_cmpabs(&a[i * (n + 1) + k], &a[p * (n + 1) + k]) > 0)
                p = i;
        for (int j = 0; j <= n; ++j)
            mpfr_swap(&a[k * (n + 1) + j], &a[p * (n + 1) + j]);
        for (int i = k + 1; i < n; ++i) {
            mpfr_div(m, &a[i * (n + 1) + k], &a[k * (n + 1) + k], MPFR_RNDN);
            for (int j = k; j <= n; ++j) {
                mpfr_mul(t, m, &a[k * (n + 1) + j], MPFR_RNDN);
                mpfr_sub(&a[i * (n + 1) + j], &a[i * (n + 1) + j], t, MPFR_RNDN);
            }
        }
    }
    std::vector<double> approx(n);
    x.resize(n);
    for (int i = n - 1; i >= 0; --i) {
        mpfr_init2(&x[i], prec);
        mpfr_set(&x[i], &a[i * (n + 1) + n], MPFR_RNDN);
        for (int j = i + 1; j < n; ++j) {
            mpfr_mul(t, &a[i * (n + 1) + j], &x[j], MPFR_RNDN);
            mpfr_sub(&x[i], &x[i], t, MPFR_RNDN);
        }
        mpfr_div(&x[i], &x[i], &a[i * (n + 1) + i], MPFR_RNDN);
        approx[i] = mpfr_get_d(&x[i], MPFR_RNDN);
    }
    mpfr_clears(t, m, (mpfr_ptr)0);
    for (auto &v : a)
        mpfr_clear(&v);
    return approx;
}

// max_i |y_i - x_i| / max_i |x_i|, at 256 bits.
double forward_error(const Vec &y, const std::vector<__mpfr_struct> &x)
{
    mpfr_t d, worst, scale;
    mpfr_inits2(256, d, worst, scale, (mpfr_ptr)0);
    mpfr_set_zero(worst, 1);
    mpfr_set_zero(scale, 1);
    for (int i = 0; i < n; ++i) {
        tt::set_dd(d, y(i).data);
        mpfr_sub(d, d, &x[i], MPFR_RNDN);
        mpfr_abs(d, d, MPFR_RNDN);
        mpfr_max(worst, worst, d, MPFR_RNDN);
        mpfr_abs(d, &x[i], MPFR_RNDN);
        mpfr_max(scale, scale, d, MPFR_RNDN);
    }
    mpfr_div(worst, worst, scale, MPFR_RNDN);
    double r = mpfr_get_d(worst, MPFR_RNDN);
    mpfr_clears(d, worst, scale, (mpfr_ptr)0);
    return r;
}

// The normwise backward error ||b - H y|| / (||H|| ||y||) in the max norm,
// the residual formed exactly at 256 bits from the double-double data.
double backward_error(const Mat &h, const Vec &b, const Vec &y)
{
    mpfr_t r, t, u, worst, hnorm, ynorm, row;
    mpfr_inits2(256, r, t, u, worst, hnorm, ynorm, row, (mpfr_ptr)0);
    mpfr_set_zero(worst, 1);
    mpfr_set_zero(hnorm, 1);
    mpfr_set_zero(ynorm, 1);
    for (int i = 0; i < n; ++i) {
        tt::set_dd(r, b(i).data);
        mpfr_set_zero(row, 1);
        for (int j = 0; j < n; ++j) {
            tt::set_dd(t, h(i, j).data);
            tt::set_dd(u, y(j).data);
            mpfr_abs(u, u, MPFR_RNDN);
            mpfr_max(ynorm, ynorm, u, MPFR_RNDN);
            tt::set_dd(u, y(j).data);
            mpfr_mul(u, u, t, MPFR_RNDN);
            mpfr_sub(r, r, u, MPFR_RNDN);
            mpfr_abs(t, t, MPFR_RNDN);
            mpfr_add(row, row, t, MPFR_RNDN);
        }
        mpfr_abs(r, r, MPFR_RNDN);
        mpfr_max(worst, worst, r, MPFR_RNDN);
        mpfr_max(hnorm, hnorm, row, MPFR_RNDN);
    }
    mpfr_mul(t, hnorm, ynorm, MPFR_RNDN);
    mpfr_div(worst, worst, t, MPFR_RNDN);
    double e = mpfr_get_d(worst, MPFR_RNDN);
    mpfr_clears(r, t, u, worst, hnorm, ynorm, row, (mpfr_ptr)0);
    return e;
}

} // namespace

TEST(Eigen, Hilbert12AgainstMpfr)
{
    const Mat h = hilbert();
    const Vec b = h * Vec::Ones(n);
    std::vector<__mpfr_struct> x;
    reference_solution(h, b, x);

    // Each solver's forward error is bounded by about cond(H) times its
    // backward error: cond(H12) ~ 1.7e16 and the backward errors are a few
    // units of 2^-104 (4.9e-32), so ~1e-15 at worst; the bounds leave a
    // factor of 10 to 100 over what the solvers reach.  A double solve of
    // the same problem is wrong in the first digit.
    const struct {
        const char *name;
        Vec y;
        double forward_bound, backward_bound;
    } solves[] = {
        {"partialPivLu", h.partialPivLu().solve(b), 1e-13, 1e-30},
        {"householderQr", h.householderQr().solve(b), 1e-13, 1e-30},
        {"llt", h.llt().solve(b), 1e-13, 1e-30},
        {"ldlt", h.ldlt().solve(b), 1e-13, 1e-30},
        {"jacobiSvd", h.jacobiSvd(Eigen::ComputeThinU | Eigen::ComputeThinV).solve(b), 1e-13, 1e-30},
    };
    for (const auto &s : solves) {
        double fwd = forward_error(s.y, x);
        double bwd = backward_error(h, b, s.y);
        EXPECT_LE(fwd, s.forward_bound) << s.name;
        EXPECT_LE(bwd, s.backward_bound) << s.name;
        std::printf("  %-14s forward error %.2e, backward error %.2e\n", s.name, fwd, bwd);
        // the true Hilbert solution is all ones; the double-double data sit
        // within 2^-104 of the rational matrix, so ones is as close
        for (int i = 0; i < n; ++i)
            EXPECT_LE(std::fabs(tt::hi_of(s.y(i).data) - 1.0), 1e-13) << s.name << " x[" << i << "]";
    }

    // double: the same decomposition on the rounded data
    Eigen::MatrixXd hd(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            hd(i, j) = 1.0 / double(i + j + 1);
    Eigen::VectorXd yd = hd.partialPivLu().solve(hd * Eigen::VectorXd::Ones(n));
    Vec yd_pairs(n);
    for (int i = 0; i < n; ++i)
        yd_pairs(i) = float128(yd(i));
    const double fwd_double = forward_error(yd_pairs, x);
    EXPECT_GT(fwd_double, 1e-2);
    std::printf("  double LU      forward error %.2e\n", fwd_double);

    for (auto &v : x)
        mpfr_clear(&v);
}

TEST(Eigen, ProductsAndNorms)
{
    Mat a(3, 3);
    a << float128(1.0), float128(2.0), float128(3.0), float128(0.1), float128(1.0) / 3.0, float128(-1.0),
        float128(0.0), float128(7.0), float128(2.0);
    Vec v(3);
    v << float128(1.0), float128(-1.0), float128(0.5);
    // a product entry is the class-layer sum of class-layer products
    Vec av = a * v;
    float128 row1 = a(1, 0) * v(0) + a(1, 1) * v(1) + a(1, 2) * v(2);
    EXPECT_EQ(tt::bits_str(av(1).data), tt::bits_str(row1.data));
    EXPECT_TRUE((a * Mat::Identity(3, 3)).isApprox(a));
    EXPECT_EQ(tt::bits_str(v.squaredNorm().data), tt::bits_str(float128(2.25).data));
    EXPECT_TRUE(tnd::abs(a.determinant() - (a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                                             a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                                             a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)))) <
                float128(1e-30));
}

TEST(Eigen, ComplexSolve)
{
    using CMat = Eigen::Matrix<complex128, Eigen::Dynamic, Eigen::Dynamic>;
    using CVec = Eigen::Matrix<complex128, Eigen::Dynamic, 1>;
    const int m = 4;
    CMat a(m, m);
    CVec x(m);
    for (int i = 0; i < m; ++i) {
        x(i) = complex128(float128(1.0) / double(i + 1), float128(double(i) - 1.5));
        for (int j = 0; j < m; ++j)
            a(i, j) = complex128(float128(1.0) / double(i + j + 1), float128(i == j ? 2.0 : 0.25 * (j - i)));
    }
    const CVec b = a * x;
    const CVec y = a.partialPivLu().solve(b);
    EXPECT_LT((y - x).norm() / x.norm(), float128(1e-29));
}

TEST(Eigen, CastsToDoubleAndComplex)
{
    Mat a(2, 2);
    a << float128(1.0) / 3.0, float128(2.0), float128(-0.1), float128(tandra_from_hi_lo(1.0, 0x1p-60));
    const Eigen::MatrixXd ad = a.cast<double>();
    const Eigen::Matrix<complex128, Eigen::Dynamic, Eigen::Dynamic> ac = a.cast<complex128>();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(ad(i, j), static_cast<double>(a(i, j)));
            EXPECT_EQ(tt::bits_str(ac(i, j).data.real), tt::bits_str(a(i, j).data));
            EXPECT_EQ(tt::bits_str(ac(i, j).data.imag), tt::bits_str(tandra_from_double(0.0)));
        }
}

// A Hermitian positive definite complex matrix: Cholesky (llt, ldlt) solves
// and the Hermitian eigensolver, checked by their residuals.
TEST(Eigen, ComplexDecompositionsAndEigensolvers)
{
    using CMat = Eigen::Matrix<complex128, Eigen::Dynamic, Eigen::Dynamic>;
    using CVec = Eigen::Matrix<complex128, Eigen::Dynamic, 1>;
    const int m = 5;
    CMat g(m, m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            g(i, j) = complex128(float128(1.0) / double(i + j + 1), float128(0.125 * (i - 2 * j)));
    const CMat h = g * g.adjoint() + CMat::Identity(m, m);
    CVec x(m);
    for (int i = 0; i < m; ++i)
        x(i) = complex128(float128(i) - 1.5, float128(1.0) / double(i + 2));
    const CVec b = h * x;
    EXPECT_LT((h.llt().solve(b) - x).norm() / x.norm(), float128(1e-29));
    EXPECT_LT((h.ldlt().solve(b) - x).norm() / x.norm(), float128(1e-29));

    Eigen::SelfAdjointEigenSolver<CMat> hermitian(h);
    ASSERT_EQ(hermitian.info(), Eigen::Success);
    const CMat v = hermitian.eigenvectors();
    const CMat rebuilt = v * hermitian.eigenvalues().cast<complex128>().asDiagonal() * v.adjoint();
    EXPECT_LT((rebuilt - h).norm() / h.norm(), float128(1e-29));
    EXPECT_GT(hermitian.eigenvalues().minCoeff(), float128(1.0) - float128(1e-29)); // h >= I
}

// complex128 times float128 matrices, both orders, through Eigen's blocked
// product (the sizes pass its small-product threshold): each entry is the
// class-layer sum, in order over the depth, of the mixed products a * b.
TEST(Eigen, MixedComplexRealProducts)
{
    using CMat = Eigen::Matrix<complex128, Eigen::Dynamic, Eigen::Dynamic>;
    const int m = 9, k = 7, p = 5;
    CMat a(m, k);
    Mat b(k, p);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < k; ++j)
            a(i, j) = complex128(float128(1.0) / double(i + j + 1), float128(0.125 * (i - 2 * j)) / 3);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < p; ++j)
            b(i, j) = float128(double(i - j)) / 7 + float128(1.0) / double(j + 2);
    const CMat ab = a * b, ba = b.transpose() * a.transpose(), conj_ab = a.conjugate() * b;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < p; ++j) {
            complex128 sum = 0.0, conj_sum = 0.0;
            for (int l = 0; l < k; ++l) {
                sum = sum + a(i, l) * b(l, j);
                conj_sum = conj_sum + tnd::conj(a(i, l)) * b(l, j);
            }
            EXPECT_TRUE(ab(i, j) == sum && ba(j, i) == sum && conj_ab(i, j) == conj_sum) << i << ", " << j;
        }
}

// ComplexEigenSolver (and its ComplexSchur) on a non-normal complex128
// matrix: H V = V D and H = U T U* to within a few units of 2^-104
// (measured 2.3e-32 and 1.9e-31 in the Frobenius norm).
TEST(Eigen, ComplexEigenSolver)
{
    using CMat = Eigen::Matrix<complex128, Eigen::Dynamic, Eigen::Dynamic>;
    const int m = 6;
    CMat h(m, m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            h(i, j) = complex128(float128(1.0) / double(i + 2 * j + 1), float128(0.25 * (i - j * j)) / 3);
    const Eigen::ComplexEigenSolver<CMat> solver(h);
    ASSERT_EQ(solver.info(), Eigen::Success);
    const CMat v = solver.eigenvectors().cast<complex128>();
    const CMat d = solver.eigenvalues().cast<complex128>().asDiagonal();
    const double eigen_residual = static_cast<double>((h * v - v * d).norm() / (h.norm() * v.norm()));
    const Eigen::ComplexSchur<CMat> schur(h);
    const CMat u = schur.matrixU().cast<complex128>(), t = schur.matrixT().cast<complex128>();
    const double schur_residual = static_cast<double>((h - u * t * u.adjoint()).norm() / h.norm());
    std::printf("  ComplexEigenSolver ||HV - VD|| / (||H|| ||V||) %.2e, ComplexSchur ||H - UTU*|| / ||H|| %.2e\n",
                eigen_residual, schur_residual);
    EXPECT_LT(eigen_residual, 1e-30);
    EXPECT_LT(schur_residual, 1e-30);
    EXPECT_LT(static_cast<double>((u.adjoint() * u - CMat::Identity(m, m)).norm()), 1e-30);
}
