// tnd::linalg on Eigen matrices: each call gives the bits of the pointer
// overloads on a compact row-major copy, for column- and row-major
// matrices, maps with inner and outer strides, blocks and transposes; a
// singular or indefinite matrix is reported by the status and leaves the
// output alone; shapes that do not fit give TANDRA_LINALG_EINVAL.
#include <Eigen/Core>

#include "tandra_eigen.hpp"
#include "tandra_linalg.hpp" // after tandra_eigen.hpp here; the other order in test_linalg_eigen_order.cpp

#include "linalg/linalg_util.hpp"

namespace {

using tnd::complex128;
using tnd::float128;
namespace la = tnd::linalg;
using Eigen::Dynamic;
template <class S>
using ColMajor = Eigen::Matrix<S, Dynamic, Dynamic>;
template <class S>
using RowMajor = Eigen::Matrix<S, Dynamic, Dynamic, Eigen::RowMajor>;
using Mat = ColMajor<float128>;
using CMat = ColMajor<complex128>;
using Stride = Eigen::Stride<Dynamic, Dynamic>;

float128 random_real(std::mt19937_64 &rng) { return float128(lt::random_entry(rng)); }

Mat random_mat(Eigen::Index rows, Eigen::Index cols, std::mt19937_64 &rng)
{
    Mat m(rows, cols);
    for (Eigen::Index j = 0; j < cols; ++j)
        for (Eigen::Index i = 0; i < rows; ++i)
            m(i, j) = random_real(rng);
    return m;
}

CMat random_cmat(Eigen::Index rows, Eigen::Index cols, std::mt19937_64 &rng)
{
    CMat m(rows, cols);
    for (Eigen::Index j = 0; j < cols; ++j)
        for (Eigen::Index i = 0; i < rows; ++i)
            m(i, j) = complex128(random_real(rng), random_real(rng));
    return m;
}

// Calls f with the matrix m as each form the C routines see through its
// strides: column- and row-major, column- and row-major maps with inner
// stride 2 and a padded outer stride, a block of a larger matrix, and the
// transpose of a row-major matrix holding m^T.
template <class S, class F>
void for_each_form(const ColMajor<S> &m, F &&f)
{
    // f gets lvalues for the matrices and maps but temporaries for the block and the transpose, so
    // callers pass lambdas taking auto &&. The storage behind each form lives until f returns.
    const Eigen::Index r = m.rows(), c = m.cols();
    {
        ColMajor<S> a = m;
        f(a);
    }
    {
        RowMajor<S> a = m;
        f(a);
    }
    {
        // Stride takes the outer step first. For 5x7 the last element lies at 1 + 6 * 13 + 4 * 2 =
        // 87, inside the 109 elements allocated. The gaps hold -7, so code that ignored a stride
        // would compute with wrong numbers.
        std::vector<S> store(size_t(2 * r * c + 3 * c + 2 * r + 8), S(-7.0));
        Eigen::Map<ColMajor<S>, 0, Stride> a(store.data() + 1, r, c, Stride(2 * r + 3, 2));
        a = m;
        f(a);
    }
    {
        std::vector<S> store(size_t(2 * r * c + 3 * r + 2 * c + 8), S(-7.0));
        Eigen::Map<RowMajor<S>, 0, Stride> a(store.data() + 1, r, c, Stride(2 * c + 3, 2));
        a = m;
        f(a);
    }
    {
        // The block leaves a border of -7, one row above, two below and two columns to the left,
        // so its outer stride is r + 3 and not r.
        ColMajor<S> big = ColMajor<S>::Constant(r + 3, c + 2, S(-7.0));
        big.block(1, 2, r, c) = m;
        f(big.block(1, 2, r, c));
    }
    {
        RowMajor<S> t = m.transpose();
        f(t.transpose());
    }
}

// x's elements in row-major order (the compact copy the references use).
template <class D>
std::vector<typename D::Scalar> rows_of(const Eigen::MatrixBase<D> &x)
{
    std::vector<typename D::Scalar> v;
    for (Eigen::Index i = 0; i < x.rows(); ++i)
        for (Eigen::Index j = 0; j < x.cols(); ++j)
            v.push_back(x(i, j));
    return v;
}

template <class D, class S>
testing::AssertionResult same(const Eigen::MatrixBase<D> &x, const std::vector<S> &want,
                              Eigen::Index rows, Eigen::Index cols)
{
    // The shape is compared first because the loops index x by rows and cols; want must hold rows
    // * cols elements in row-major order.
    if (x.rows() != rows || x.cols() != cols)
        return testing::AssertionFailure() << "shape " << x.rows() << " x " << x.cols();
    for (Eigen::Index i = 0; i < rows; ++i)
        for (Eigen::Index j = 0; j < cols; ++j)
            if (!lt::same_bits(x(i, j).data, want[size_t(i * cols + j)].data))
                return testing::AssertionFailure()
                       << "(" << i << ", " << j << "): " << lt::bits_of(x(i, j).data) << " != "
                       << lt::bits_of(want[size_t(i * cols + j)].data);
    return testing::AssertionSuccess();
}

// Read-only operands with direct access are read in place (the input
// holds a reference); other expressions are evaluated into a matrix.
template <class D>
constexpr bool read_in_place() { return std::is_reference<decltype(la::eigen_detail::Input<D>::x)>::value; }
// Checked at compile time, because a needless copy would give the same result bits and go
// unnoticed by the tests below.
static_assert(read_in_place<Eigen::Map<RowMajor<float128>, 0, Stride>>() &&
                  read_in_place<Eigen::Block<Mat>>() && read_in_place<Eigen::Transpose<const Mat>>() &&
                  read_in_place<Eigen::Ref<const Mat, 0, Stride>>() && read_in_place<CMat>(),
              "maps, blocks, transposes and Refs are not copied");
static_assert(!read_in_place<decltype(Mat() + Mat())>(), "a sum is evaluated");

TEST(LinalgEigen, GemmHasThePointerBitsInEveryForm)
{
    std::mt19937_64 rng(2401);
    const Mat a = random_mat(5, 7, rng), b = random_mat(7, 4, rng), c0 = random_mat(5, 4, rng);
    const float128 alpha = random_real(rng), beta = random_real(rng);
    // gemm updates C in place, so want begins as a copy of c0 and becomes the reference result.
    // The compact row strides are the column counts 7, 4 and 4.
    auto want = rows_of(c0), pa = rows_of(a), pb = rows_of(b);
    ASSERT_EQ(la::gemm(5, 4, 7, alpha, pa.data(), 7, 1, pb.data(), 4, 1, beta, want.data(), 4, 1), 0);
    for_each_form(a, [&](auto &&fa) {
        for_each_form(b, [&](auto &&fb) {
            // Elements of the map are two apart and its rows eleven: the last one, (4, 3), lies at
            // 2 + 4 * 11 + 3 * 2 = 52 of 64.
            std::vector<float128> store(64, float128(-7.0));
            Eigen::Map<RowMajor<float128>, 0, Stride> c(store.data() + 2, 5, 4, Stride(11, 2));
            c = c0;
            ASSERT_EQ(la::gemm(alpha, fa, fb, beta, c), 0);
            EXPECT_TRUE(same(c, want, 5, 4));
            EXPECT_EQ(store[0].data[0], -7.0); // nothing before the map
        });
        Mat c = c0; // an input without direct access is evaluated first
        ASSERT_EQ(la::gemm(alpha, fa, b + Mat::Zero(7, 4), beta, c), 0);
        EXPECT_TRUE(same(c, want, 5, 4));
    });
    Mat c = c0, wrong(4, 4);
    // a times a fails on the inner sizes 7 and 5. In the next call the product is 5x4, and the 4x4
    // output is refused, not resized.
    EXPECT_EQ(la::gemm(alpha, a, a, beta, c), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(la::gemm(alpha, a, b, beta, wrong), TANDRA_LINALG_EINVAL);
    EXPECT_TRUE(same(c, rows_of(c0), 5, 4));

    const CMat ca = random_cmat(3, 4, rng), cb = random_cmat(4, 2, rng);
    const complex128 calpha(random_real(rng), random_real(rng)), cbeta(0.0, 0.0);
    std::vector<complex128> cwant(6), pca = rows_of(ca), pcb = rows_of(cb);
    ASSERT_EQ(la::gemm(3, 2, 4, calpha, pca.data(), 4, 1, pcb.data(), 2, 1, cbeta, cwant.data(), 2, 1), 0);
    for_each_form(ca, [&](auto &&fa) {
        RowMajor<complex128> cc(3, 2);
        ASSERT_EQ(la::gemm(calpha, fa, cb, cbeta, cc), 0);
        EXPECT_TRUE(same(cc, cwant, 3, 2));
    });
}

TEST(LinalgEigen, SolveInvDetHaveThePointerBitsAndReportSingularMatrices)
{
    std::mt19937_64 rng(2402);
    const Eigen::Index n = 6;
    const Mat a = random_mat(n, n, rng), b = random_mat(n, 3, rng);
    // The factorisation and the solves work in place, so lu and x are copies. getrf has to come
    // first: getrs needs its factors and its pivots, and the same pair then serves the inverse and
    // the determinant.
    auto lu = rows_of(a), x = rows_of(b);
    std::vector<size_t> piv(n);
    ASSERT_EQ(la::getrf(n, n, lu.data(), n, 1, piv.data()), 0);
    ASSERT_EQ(la::getrs(n, 3, lu.data(), n, 1, piv.data(), x.data(), 3, 1), 0);
    std::vector<float128> inverse(n * n);
    // Solving against the identity turns it into the inverse, and inv has to match that result bit
    // for bit.
    for (Eigen::Index i = 0; i < n; ++i)
        inverse[size_t(i * n + i)] = 1.0;
    ASSERT_EQ(la::getrs(n, n, lu.data(), n, 1, piv.data(), inverse.data(), n, 1), 0);
    size_t exchanges = 0;
    for (size_t i = 0; i < size_t(n); ++i)
        exchanges += piv[i] != i;
    // The determinant is the product of the diagonal of U, whose elements lie n + 1 = 7 places of
    // 16 bytes apart, negated when an odd number of steps had piv[i] != i.
    float128 det_want(tandra_array_prod_strided(lu.data(), (n + 1) * 16, n));
    det_want = exchanges % 2 ? -det_want : det_want;

    for_each_form(a, [&](auto &&fa) {
        Mat xs;
        ASSERT_EQ(la::solve(fa, b, xs), 0);
        EXPECT_TRUE(same(xs, x, n, 3));
        RowMajor<float128> xi;
        ASSERT_EQ(la::inv(fa, xi), 0);
        EXPECT_TRUE(same(xi, inverse, n, n));
        float128 dv;
        ASSERT_EQ(la::det(fa, dv), 0);
        EXPECT_TRUE(lt::same_bits(dv.data, det_want.data));
    });
    // b a strided map, x a block of exactly its shape, a vector right-hand side
    for_each_form(b, [&](auto &&fb) {
        // A block cannot be resized, so as an output it must already have the shape of the
        // solution, 6x3.
        Mat big = Mat::Zero(n + 2, 5);
        ASSERT_EQ(la::solve(a, fb, big.block(1, 1, n, 3)), 0);
        EXPECT_TRUE(same(big.block(1, 1, n, 3), x, n, 3));
    });
    Eigen::Matrix<float128, Dynamic, 1> xv;
    ASSERT_EQ(la::solve(a, b.col(1), xv), 0);
    // A single right-hand side must give the same bits as column 1 of the three solved together,
    // found at x[i * 3 + 1].
    for (Eigen::Index i = 0; i < n; ++i)
        EXPECT_TRUE(lt::same_bits(xv(i).data, x[size_t(i * 3 + 1)].data));

    // singular: after two steps (pivots 2 and -1) the third pivot is zero
    Mat s(3, 3);
    // The second row supplies the pivot 2 and reduces the first row to zeros and the third to (0,
    // -1, -2). After the exchange that brings up -1, the last pivot is 0, and the status is its
    // position counted from one.
    s << 1, 2, 3, 2, 4, 6, 1, 1, 1;
    // kept_inv is 3x1 although an inverse would be 3x3, so comparing its shape later also shows
    // that a failed inv does not resize its output.
    Mat kept = Mat::Constant(3, 1, float128(42.0)), kept_inv = kept;
    EXPECT_EQ(la::solve(s, Mat::Ones(3, 1), kept), 3);
    EXPECT_EQ(la::inv(s, kept_inv), 3);
    EXPECT_TRUE(same(kept, std::vector<float128>(3, float128(42.0)), 3, 1));
    EXPECT_TRUE(same(kept_inv, std::vector<float128>(3, float128(42.0)), 3, 1));
    float128 ds = 1.0;
    EXPECT_EQ(la::det(s, ds), 0);
    EXPECT_EQ(ds.data[0], 0.0);
    Mat nan_matrix = a;
    nan_matrix(0, 0) = std::nan("");
    EXPECT_GT(la::solve(nan_matrix, b, kept), 0);
    // shapes
    Eigen::Matrix<float128, 2, 2> fixed;
    EXPECT_EQ(la::solve(a, b, fixed), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(la::solve(a.leftCols(5), b, kept), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(la::det(a.leftCols(5), ds), TANDRA_LINALG_EINVAL);

    // complex128
    const CMat ca = random_cmat(4, 4, rng), cb = random_cmat(4, 2, rng);
    auto clu = rows_of(ca), cx = rows_of(cb);
    ASSERT_EQ(la::getrf(4, 4, clu.data(), 4, 1, piv.data()), 0);
    ASSERT_EQ(la::getrs(4, 2, clu.data(), 4, 1, piv.data(), cx.data(), 2, 1), 0);
    for_each_form(ca, [&](auto &&fa) {
        RowMajor<complex128> xs;
        ASSERT_EQ(la::solve(fa, cb, xs), 0);
        EXPECT_TRUE(same(xs, cx, 4, 2));
    });
    CMat cs = CMat::Zero(2, 2), ckept = CMat::Constant(2, 1, complex128(5.0, 5.0));
    // The matrix is now (0, 0), (1, 0) by rows: an exchange brings up the pivot 1, then the second
    // column has nothing left, hence status 2.
    cs(1, 0) = 1.0;
    EXPECT_EQ(la::solve(cs, cb.topRows(2).leftCols(1), ckept), 2);
    EXPECT_EQ(ckept(0, 0).data.real[0], 5.0);
}

TEST(LinalgEigen, LstsqCholeskyQrHaveThePointerBits)
{
    std::mt19937_64 rng(2403);
    for (auto shape : {std::make_pair(7, 3), std::make_pair(3, 5)}) {
        const Eigen::Index m = shape.first, n = shape.second, rows = m > n ? m : n;
        const Mat a = random_mat(m, n, rng), b = random_mat(m, 2, rng);
        auto f = rows_of(a);
        // gels takes the right-hand sides and returns the solution in one array, so it needs
        // max(m, n) rows. For 3x5 the last two rows start as zeros; for 7x3 the solution is the
        // first three rows, and the resize below cuts off the rest.
        std::vector<float128> w(size_t(rows * 2));
        for (Eigen::Index i = 0; i < m; ++i)
            for (Eigen::Index j = 0; j < 2; ++j)
                w[size_t(i * 2 + j)] = b(i, j);
        ASSERT_EQ(la::gels(m, n, 2, f.data(), n, 1, w.data(), 2, 1), 0);
        w.resize(size_t(n * 2));
        for_each_form(a, [&](auto &&fa) {
            Mat x;
            ASSERT_EQ(la::lstsq(fa, b, x), 0);
            EXPECT_TRUE(same(x, w, n, 2));
        });

        // reduced QR: r is k x n upper triangular, q m x k
        const Eigen::Index k = m < n ? m : n;
        auto qf = rows_of(a);
        std::vector<float128> tau(k), r_want(size_t(k * n));
        ASSERT_EQ(la::geqrf(m, n, qf.data(), n, 1, tau.data()), 0);
        // R has to be copied out before orgqr, which overwrites the factored array with Q. Below
        // the diagonal r_want keeps its zeros.
        for (Eigen::Index i = 0; i < k; ++i)
            for (Eigen::Index j = i; j < n; ++j)
                r_want[size_t(i * n + j)] = qf[size_t(i * n + j)];
        ASSERT_EQ(la::orgqr(m, k, k, qf.data(), n, 1, tau.data()), 0);
        std::vector<float128> q_want;
        // Q is the first k columns of an array whose rows are still n long; for 3x5, columns 3 and
        // 4 are left out.
        for (Eigen::Index i = 0; i < m; ++i)
            for (Eigen::Index j = 0; j < k; ++j)
                q_want.push_back(qf[size_t(i * n + j)]);
        for_each_form(a, [&](auto &&fa) {
            Mat q;
            // Filled with 9 so that the zeros below the diagonal have to be written by qr and
            // cannot be there by chance.
            RowMajor<float128> r = RowMajor<float128>::Constant(k, n, float128(9.0));
            ASSERT_EQ(la::qr(fa, q, r), 0);
            EXPECT_TRUE(same(q, q_want, m, k));
            EXPECT_TRUE(same(r, r_want, k, n));
        });
    }
    // rank-deficient (a zero column): status 2, x untouched
    Mat z = random_mat(5, 3, rng), x = Mat::Constant(3, 1, float128(42.0));
    z.col(1).setZero();
    EXPECT_EQ(la::lstsq(z, Mat::Ones(5, 1), x), 2);
    EXPECT_EQ(x(0, 0).data[0], 42.0);

    // g times its transpose has no negative eigenvalues, and adding the identity moves them up to
    // at least about 1, so the factorisation exists.
    const Mat g = random_mat(5, 5, rng), spd = g * g.transpose() + Mat::Identity(5, 5);
    auto l_want = rows_of(spd);
    ASSERT_EQ(la::potrf(5, l_want.data(), 5, 1), 0);
    // The in-place factor leaves other elements above the diagonal, while cholesky returns zeros
    // there, so the reference is cleared to match.
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j)
            l_want[i * 5 + j] = 0.0;
    for_each_form(spd, [&](auto &&fa) {
        RowMajor<float128> l = RowMajor<float128>::Constant(5, 5, float128(9.0));
        ASSERT_EQ(la::cholesky(fa, l), 0);
        EXPECT_TRUE(same(l, l_want, 5, 5));
    });
    Mat indefinite(2, 2), l = Mat::Constant(2, 2, float128(42.0));
    // The first pivot is 1 and the element below it would become 2; the second pivot is 1 - 2 * 2
    // = -3, hence status 2 with l still holding 42.
    indefinite << 1, 2, 2, 1;
    EXPECT_EQ(la::cholesky(indefinite, l), 2);
    EXPECT_EQ(l(1, 0).data[0], 42.0);
}

TEST(LinalgEigen, SvdAndEighHaveThePointerBits)
{
    std::mt19937_64 rng(2404);
    const Mat a = random_mat(6, 4, rng);
    auto pa = rows_of(a);
    std::vector<float128> s_want(4), u_thin(24), vt_thin(16), u_full(36), vt_full(16), s_wide(4),
        u_wide(16), vt_wide(24);
    ASSERT_EQ(la::gesvd(TANDRA_SVD_THIN, 6, 4, pa.data(), 4, 1, s_want.data(), u_thin.data(), 4, 1,
                        vt_thin.data(), 4, 1), 0);
    // This overwrites the s_want of the thin call. The checks below compare it with svd without
    // vectors and with the thin form, so the singular values must agree between the jobs in each
    // bit.
    ASSERT_EQ(la::gesvd(TANDRA_SVD_FULL, 6, 4, pa.data(), 4, 1, s_want.data(), u_full.data(), 6, 1,
                        vt_full.data(), 4, 1), 0);
    // the transpose: the same elements with the strides exchanged
    ASSERT_EQ(la::gesvd(TANDRA_SVD_THIN, 4, 6, pa.data(), 1, 4, s_wide.data(), u_wide.data(), 4, 1,
                        vt_wide.data(), 6, 1), 0);
    for_each_form(a, [&](auto &&fa) {
        Eigen::Matrix<float128, Dynamic, 1> s;
        ASSERT_EQ(la::svd(fa, s), 0);
        EXPECT_TRUE(same(s, s_want, 4, 1));
        Eigen::Matrix<float128, 1, Dynamic> srow;
        // One call mixes kinds of output: a row vector for s, a block of exactly 6x4 for U, and an
        // empty row-major matrix for V^H that takes its shape from svd.
        Mat big = Mat::Zero(8, 9);
        RowMajor<float128> vt;
        ASSERT_EQ(la::svd(fa, srow, big.block(1, 2, 6, 4), vt), 0);
        EXPECT_TRUE(same(srow, s_want, 1, 4));
        EXPECT_TRUE(same(big.block(1, 2, 6, 4), u_thin, 6, 4));
        EXPECT_TRUE(same(vt, vt_thin, 4, 4));
        Mat u;
        ASSERT_EQ(la::svd(fa, s, u, vt, true), 0);
        EXPECT_TRUE(same(u, u_full, 6, 6));
        EXPECT_TRUE(same(vt, vt_full, 4, 4));
        // The transpose is 4x6 and the outputs are reused, so u has to shrink from 6x6 to 4x4 and
        // vt to grow from 4x4 to 4x6.
        ASSERT_EQ(la::svd(fa.transpose(), s, u, vt), 0);
        EXPECT_TRUE(same(s, s_wide, 4, 1));
        EXPECT_TRUE(same(u, u_wide, 4, 4));
        EXPECT_TRUE(same(vt, vt_wide, 4, 6));
    });
    Mat u(6, 6), vt;
    Eigen::Matrix<float128, Dynamic, 1> s;
    EXPECT_EQ(la::svd(a, s, u.leftCols(3), vt), TANDRA_LINALG_EINVAL);

    // symmetric: both triangles of a matrix whose other triangle is garbage
    Mat sym = random_mat(5, 5, rng);
    // eval() completes the sum before the assignment; without it sym would be overwritten while
    // its transpose is still being read.
    sym = (sym + sym.transpose()).eval();
    for (int uplo : {TANDRA_LOWER, TANDRA_UPPER}) {
        // The triangle opposite to uplo becomes NaN. Which one that is goes by (i, j) and not by
        // memory order, so uplo stays the same for the row-major and transposed forms.
        Mat half = sym;
        for (Eigen::Index i = 0; i < 5; ++i)
            for (Eigen::Index j = 0; j < 5; ++j)
                if (uplo == TANDRA_LOWER ? j > i : j < i)
                    half(i, j) = std::nan("");
        auto ph = rows_of(half);
        std::vector<float128> w_want(5), z_want(25);
        ASSERT_EQ(la::syev(uplo, 5, ph.data(), 5, 1, w_want.data(), z_want.data(), 5, 1), 0);
        for_each_form(half, [&](auto &&fa) {
            Eigen::Matrix<float128, Dynamic, 1> w;
            RowMajor<float128> z;
            ASSERT_EQ(la::eigh(fa, w, uplo), 0);
            EXPECT_TRUE(same(w, w_want, 5, 1));
            ASSERT_EQ(la::eigh(fa, w, z, uplo), 0);
            EXPECT_TRUE(same(w, w_want, 5, 1));
            EXPECT_TRUE(same(z, z_want, 5, 5));
        });
    }
    Eigen::Matrix<float128, Dynamic, 1> w = Eigen::Matrix<float128, Dynamic, 1>::Constant(5, float128(42.0));
    EXPECT_EQ(la::eigh(a, w), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(la::eigh(sym, w, 7), TANDRA_LINALG_EINVAL); // an unknown triangle: nothing written
    EXPECT_EQ(w(0).data[0], 42.0);
}

} // namespace
