// tandra_eigen.hpp -- tnd::float128 and tnd::complex128 as Eigen scalars.
//
// Optional: include it after Eigen's own headers are reachable (Debian's
// libeigen3-dev, Eigen 3.4); the library itself does not need Eigen.  It
// needs only the text library (tandra::tandra).  With it,
// Eigen::Matrix<tnd::float128, Eigen::Dynamic, Eigen::Dynamic> works with the
// products and the dense decompositions (tested: partialPivLu,
// householderQr, llt, ldlt, jacobiSvd, cast<double>() and cast<complex128>());
// complex128 matrices with the products, partialPivLu, llt, ldlt,
// SelfAdjointEigenSolver, ComplexSchur and ComplexEigenSolver.  complex128
// and float128 scalars mix as std::complex<T> and T do, matrix products
// included (A * B with a complex128 A and a float128 B, or the reverse: each
// entry sums the mixed complex-real products).  ComplexSchur and
// ComplexEigenSolver give their results in std::complex<float128> as Eigen
// defines them; cast<complex128>() converts exactly.  Eigen finds the elementary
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

// Assignment between complex128 and std::complex<float128> matrices, both
// ways: the parts are copied unchanged (the implicit conversions of
// tandra_complex.hpp).  ComplexSchur, and so ComplexEigenSolver, keeps its
// triangular factor in std::complex<RealScalar> and fills it from the
// complex128 Hessenberg reduction and Householder sequence.  Only assignment
// mixes the two: arithmetic between them would pick one type's rules
// (<complex>'s formulas or the class layer's) silently.
template <>
struct ScalarBinaryOpTraits<std::complex<tnd::float128>, tnd::complex128,
                            internal::assign_op<std::complex<tnd::float128>, tnd::complex128>> {
    typedef std::complex<tnd::float128> ReturnType;
};
template <>
struct ScalarBinaryOpTraits<tnd::complex128, std::complex<tnd::float128>,
                            internal::assign_op<tnd::complex128, std::complex<tnd::float128>>> {
    typedef tnd::complex128 ReturnType;
};

namespace internal {

// The block-panel kernel's traits for a product of a complex128 and a
// float128 operand (either order), as Eigen has them for std::complex<T>
// and T.  Eigen's generic traits keep a product of the two in a temporary
// of the right-hand operand's type, which cannot hold a complex value.
// Here nothing is vectorised (packets are single scalars, as for every
// tandra scalar): madd accumulates c = c + op(a) * op(b), the mixed
// complex-real product of tandra_complex.hpp (part by part, no imaginary
// zero multiplied), op the conjugation the product asks for; acc forms
// r = c * alpha + r.  So each entry of A * B is the class-layer sum, in
// Eigen's order over the depth, of the class-layer mixed products.
template <class Lhs, class Rhs, bool ConjLhsArg, bool ConjRhsArg>
class tandra_mixed_gebp_traits {
public:
    typedef Lhs LhsScalar;
    typedef Rhs RhsScalar;
    typedef typename ScalarBinaryOpTraits<Lhs, Rhs>::ReturnType ResScalar;
    typedef Lhs LhsPacket;
    typedef Rhs RhsPacket;
    typedef ResScalar ResPacket;
    typedef Lhs LhsPacket4Packing;
    typedef QuadPacket<Rhs> RhsPacketx4;
    typedef ResScalar AccPacket;
    enum {
        ConjLhs = ConjLhsArg,
        ConjRhs = ConjRhsArg,
        Vectorizable = 0,
        LhsPacketSize = 1,
        RhsPacketSize = 1,
        ResPacketSize = 1,
        NumberOfRegisters = EIGEN_ARCH_DEFAULT_NUMBER_OF_REGISTERS,
        nr = 4, // Eigen's kernel takes 1 or 4 columns of the right operand
        mr = (EIGEN_PLAIN_ENUM_MIN(16, NumberOfRegisters) / 2 / nr) * LhsPacketSize,
        LhsProgress = 1,
        RhsProgress = 1
    };

    void initAcc(AccPacket &p) const { p = ResScalar(0); }
    void loadRhs(const Rhs *b, RhsPacket &dest) const { dest = *b; }
    void loadRhs(const Rhs *b, RhsPacketx4 &dest) const { broadcastRhs(b, dest.B_0, dest.B1, dest.B2, dest.B3); }
    void updateRhs(const Rhs *b, RhsPacket &dest) const { dest = *b; }
    void updateRhs(const Rhs *, RhsPacketx4 &) const {}
    void loadRhsQuad(const Rhs *b, RhsPacket &dest) const { dest = *b; }
    void broadcastRhs(const Rhs *b, RhsPacket &b0, RhsPacket &b1, RhsPacket &b2, RhsPacket &b3) const
    {
        b0 = b[0];
        b1 = b[1];
        b2 = b[2];
        b3 = b[3];
    }
    void loadLhs(const Lhs *a, LhsPacket &dest) const { dest = *a; }
    void loadLhsUnaligned(const Lhs *a, LhsPacket &dest) const { dest = *a; }

    template <class Lane>
    void madd(const LhsPacket &a, const RhsPacket &b, AccPacket &c, RhsPacket &, const Lane &) const
    {
        madd(a, b, c);
    }
    template <class Lane>
    void madd(const LhsPacket &a, const RhsPacketx4 &b, AccPacket &c, RhsPacket &, const Lane &lane) const
    {
        madd(a, b.get(lane), c);
    }
    void madd(const LhsPacket &a, const RhsPacket &b, AccPacket &c, RhsPacket &) const { madd(a, b, c); }
    void acc(const AccPacket &c, const ResPacket &alpha, ResPacket &r) const { r = c * alpha + r; }

private:
    void madd(const LhsPacket &a, const RhsPacket &b, AccPacket &c) const
    {
        const Lhs lhs = ConjLhsArg ? numext::conj(a) : a;
        const Rhs rhs = ConjRhsArg ? numext::conj(b) : b;
        c = c + lhs * rhs;
    }
};

// ComplexSchur's first step for a complex128 matrix: the Hessenberg
// reduction in complex128, then T = H and U = Q copied part for part into
// its std::complex<float128> factors.  Eigen's own step evaluates the
// Householder sequence Q straight into U, which needs a workspace of U's
// scalar type; Q is formed in complex128 first here.  The QR iteration that
// follows runs in std::complex<float128> (<complex>'s formulas on the class
// layer's operations).
template <typename MatrixType, bool IsComplex>
struct complex_schur_reduce_to_hessenberg;

template <int Rows, int Cols, int Options, int MaxRows, int MaxCols>
struct complex_schur_reduce_to_hessenberg<Matrix<tnd::complex128, Rows, Cols, Options, MaxRows, MaxCols>, true> {
    typedef Matrix<tnd::complex128, Rows, Cols, Options, MaxRows, MaxCols> MatrixType;
    template <class Schur>
    static void run(Schur &schur, const MatrixType &matrix, bool computeU)
    {
        schur.m_hess.compute(matrix);
        schur.m_matT = schur.m_hess.matrixH();
        if (computeU) {
            const MatrixType q = schur.m_hess.matrixQ();
            schur.m_matU = q;
        }
    }
};

template <bool ConjLhs, bool ConjRhs, int Arch, int PacketSize>
class gebp_traits<tnd::complex128, tnd::float128, ConjLhs, ConjRhs, Arch, PacketSize>
    : public tandra_mixed_gebp_traits<tnd::complex128, tnd::float128, ConjLhs, ConjRhs> {
};
template <bool ConjLhs, bool ConjRhs, int Arch, int PacketSize>
class gebp_traits<tnd::float128, tnd::complex128, ConjLhs, ConjRhs, Arch, PacketSize>
    : public tandra_mixed_gebp_traits<tnd::float128, tnd::complex128, ConjLhs, ConjRhs> {
};

} // namespace internal

} // namespace Eigen

// tnd::linalg on Eigen matrices: tandra_linalg.hpp defines them when it
// finds this header; included before this one, it is read again here.
#ifdef TANDRA_LINALG_HPP
#include "tandra_linalg.hpp"
#endif

#endif // TANDRA_EIGEN_HPP
