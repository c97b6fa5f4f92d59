// The 12x12 Hilbert system H x = b, b = H * ones, solved with Eigen in
// double and in double-double.  cond(H) is about 1.7e16: double keeps no
// correct digit of x, double-double keeps about 15.
#include <Eigen/Dense>
#include <iomanip>
#include <iostream>

#include "tandra_eigen.hpp"

int main()
{
    using tnd::float128;
    using Mat = Eigen::Matrix<float128, Eigen::Dynamic, Eigen::Dynamic>;
    using Vec = Eigen::Matrix<float128, Eigen::Dynamic, 1>;
    const int n = 12;

    Mat h(n, n);
    Eigen::MatrixXd hd(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            h(i, j) = float128(1.0) / float128(double(i + j + 1));
            hd(i, j) = 1.0 / double(i + j + 1);
        }
    const Vec ones = Vec::Ones(n);
    const Eigen::VectorXd ones_d = Eigen::VectorXd::Ones(n);

    const Vec x = h.partialPivLu().solve(h * ones);
    const Eigen::VectorXd xd = hd.partialPivLu().solve(hd * ones_d);

    std::cout << std::scientific << std::setprecision(3);
    std::cout << "max |x - 1|, float128 partialPivLu: " << (x - ones).cwiseAbs().maxCoeff() << '\n';
    std::cout << "max |x - 1|, float128 householderQr: "
              << (Vec(h.householderQr().solve(h * ones)) - ones).cwiseAbs().maxCoeff() << '\n';
    std::cout << "max |x - 1|, float128 llt:           "
              << (Vec(h.llt().solve(h * ones)) - ones).cwiseAbs().maxCoeff() << '\n';
    std::cout << "max |x - 1|, double   partialPivLu: " << (xd - ones_d).cwiseAbs().maxCoeff() << '\n';
    std::cout << std::setprecision(20) << "x[5] = " << x(5) << " (float128), " << xd(5) << " (double)\n";
    return 0;
}
