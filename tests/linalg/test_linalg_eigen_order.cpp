// tandra_linalg.hpp before tandra_eigen.hpp: the Eigen overloads are there
// all the same (the other order is test_linalg_eigen.cpp's).
#include "tandra_linalg.hpp"
#include "tandra_eigen.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LinalgEigen, OverloadsFollowTandraEigenIncludedSecond)
{
    Eigen::Matrix<tnd::float128, 2, 2> a, c;
    Eigen::Matrix<tnd::float128, 2, 1> b, x;
    a << 4, 1, 2, 3;
    b << 5, 5;
    ASSERT_EQ(tnd::linalg::solve(a, b, x), 0); // x = (1, 1)
    EXPECT_EQ(x(0).data[0], 1.0);
    EXPECT_EQ(x(1).data[0], 1.0);
    ASSERT_EQ(tnd::linalg::gemm(1.0, a, a, 0.0, c), 0);
    EXPECT_EQ(c(1, 0).data[0], 14.0);
}

} // namespace
