// tandra_eigen.hpp -- tnd::float128 and tnd::complex128 as Eigen scalars.
//
// Optional: include it after Eigen's own headers are reachable (Debian's
// libeigen3-dev, Eigen 3.4); the library itself does not need Eigen.  It
// needs only the text library (tandra::tandra).  With it,
// Eigen::Matrix<tnd::float128, Eigen::Dynamic, Eigen::Dynamic> works with the
// products and the dense decompositions (tested: partialPivLu,
// householderQr, llt, ldlt, jacobiSvd, cast<double>() and cast<complex128>());
// complex128 matrices with the products, partialPivLu, llt, ldlt and
// SelfAdjointEigenSolver.  ComplexEigenSolver does not compile: its
// ComplexSchur computes in std::complex<RealScalar> and applies complex128
// Householder reflections to it.  complex128 and float128 scalars mix as
// std::complex<T> and T do;
// a product of a complex128 matrix with a float128 matrix does not compile
// (Eigen's matrix-product kernel needs one operand type per packet): cast
// the real one with cast<complex128>() first.  Eigen finds the elementary
// functions (sqrt, abs, isfinite, ...) by argument-dependent lookup in
// namespace tnd.  No operation is vectorised by Eigen: each scalar operation
// is one call of the class layer, so results are those of the class layer
// bit for bit, in the order Eigen's algorithms perform them.
#ifndef TANDRA_EIGEN_HPP
#define TANDRA_EIGEN_HPP

#include <Eigen/Core>

#include "tandra.hpp"
#include "tandra_complex.hpp"

namespace Eigen {

template <>
struct NumTraits<tnd::float128> : GenericNumTraits<tnd::float128> {
    typedef tnd::float128 Real;
    typedef tnd::float128 NonInteger;
    typedef tnd::float128 Nested;
    typedef tnd::float128 Literal;
    enum {
        IsComplex = 0,
        IsInteger = 0,
        IsSigned = 1,
        // the default constructor writes the zero pair
        RequireInitialization = 1,
        // one 16-byte load; the operations' double-precision flop counts
        // (about 11 for a sum, 25 for a product with Dekker's split)
        ReadCost = 1,
        AddCost = 11,
        MulCost = 25
    };
    static inline Real epsilon() { return std::numeric_limits<tnd::float128>::epsilon(); }
    // The tolerance of isApprox and of rank decisions: about 2000 epsilon,
    // the ratio Eigen keeps for double (1e-12 against 2.2e-16).
    static inline Real dummy_precision() { return tnd::float128(1e-28); }
    static inline int digits10() { return std::numeric_limits<tnd::float128>::digits10; }
    static inline int digits() { return std::numeric_limits<tnd::float128>::digits; }
    static inline Real highest() { return std::numeric_limits<tnd::float128>::max(); }
    static inline Real lowest() { return std::numeric_limits<tnd::float128>::lowest(); }
};

template <>
struct NumTraits<tnd::complex128> : GenericNumTraits<tnd::complex128> {
    typedef tnd::float128 Real;
    typedef tnd::complex128 NonInteger;
    typedef tnd::complex128 Nested;
    typedef tnd::float128 Literal;
    enum {
        IsComplex = 1,
        IsInteger = 0,
        IsSigned = 1,
        RequireInitialization = 1,
        ReadCost = 2,
        AddCost = 2 * NumTraits<tnd::float128>::AddCost,
        MulCost = 4 * NumTraits<tnd::float128>::MulCost + 2 * NumTraits<tnd::float128>::AddCost
    };
    static inline Real epsilon() { return NumTraits<tnd::float128>::epsilon(); }
    static inline Real dummy_precision() { return NumTraits<tnd::float128>::dummy_precision(); }
    static inline int digits10() { return NumTraits<tnd::float128>::digits10(); }
    static inline int digits() { return NumTraits<tnd::float128>::digits(); }
};

// A complex and a real operand combine to a complex result (the mixed
// operators of tandra_complex.hpp), as std::complex<T> and T do.
template <typename BinaryOp>
struct ScalarBinaryOpTraits<tnd::complex128, tnd::float128, BinaryOp> {
    typedef tnd::complex128 ReturnType;
};
template <typename BinaryOp>
struct ScalarBinaryOpTraits<tnd::float128, tnd::complex128, BinaryOp> {
    typedef tnd::complex128 ReturnType;
};

} // namespace Eigen

#endif // TANDRA_EIGEN_HPP
