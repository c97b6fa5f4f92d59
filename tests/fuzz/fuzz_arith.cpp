// Core arithmetic on arbitrary bit patterns: negation, the four operations,
// comparison, absolute value and square root.
//
// Input: one flag byte (bit 0 / bit 1: bring a / b into normal form first),
// then the four words a.hi, a.lo, b.hi, b.lo as raw little-endian doubles.
//
// Checked for every input: no crash or sanitizer report; a NaN high word in
// gives a NaN high word out; negation flips exactly the two sign bits; the
// predicates agree with each other and are all false against NaN.
// Checked for finite operands in normal form: the four operations give
// normal-form results that are never NaN (0/0 apart) and never overflow below
// 2^1023; their error against an exact MPFR result is within 2^-100 relative
// (plus an absolute 2^-1060 for results near the subnormals); comparison
// orders as the exact values do; add and mul are commutative bit for bit
// while every word stays far from overflow and underflow.
#include <cmath>
#include <cstdint>

#include "fuzz_util.hpp"
#include "tandra.h"
#include "tandra_utils.h"

using fz::Big;
using fz::fail;
using tt::ADD;
using tt::DIV;
using tt::MUL;
using tt::SUB;
using Op = tt::ArithOp;

namespace {

// TANDRA_FUZZ_SKIP_KNOWN=1 in the environment steps around faults already
// reported, so that a long run can look past them: operations whose double
// product (ahi*bhi, or q1*bhi in a division) reaches 2^1023, where the
// split halves' product in the exact product error overflows; sums with an
// operand from 2^1023 up, where v = s - ahi of the two-sum can overflow.
bool skip_known(Op op, tandra a, tandra b)
{
    static const bool on = std::getenv("TANDRA_FUZZ_SKIP_KNOWN") != nullptr;
    if (!on)
        return false;
    double ah = std::fabs(fz::hi_of(a)), bh = std::fabs(fz::hi_of(b));
    if (op == MUL)
        return ah * bh >= 0x1p1023;
    if (op == DIV)
        return ah >= 0x1p1022;
    return ah >= 0x1p1023 || bh >= 0x1p1023;
}

bool finite_normal(tandra x) { return fz::finite_pair(x) && fz::normal_form(x); }

// Every nonzero word within [2^-lim, 2^lim].
bool words_in(tandra x, int lim)
{
    const double w[2] = {fz::hi_of(x), fz::lo_of(x)};
    for (double d : w)
        if (d != 0.0 && (std::fabs(d) < std::ldexp(1.0, -lim) || std::fabs(d) > std::ldexp(1.0, lim)))
            return false;
    return true;
}

void check_op(Op op, tandra a, tandra b)
{
    if (skip_known(op, a, b))
        return;
    tandra r = tt::apply(op, a, b);
    const char *nm = tt::op_name(op);
    if ((fz::is_nan_hi(a) || fz::is_nan_hi(b)) && !fz::is_nan_hi(r))
        fail("%s: NaN operand, result not NaN: a=%016llx %016llx b=%016llx %016llx r=%016llx %016llx", nm,
             FZ_PAIR(a), FZ_PAIR(b), FZ_PAIR(r));
    if (!finite_normal(a) || !finite_normal(b))
        return;

    double rh = fz::hi_of(r), rl = fz::lo_of(r);
    bool zero_by_zero = op == DIV && fz::hi_of(a) == 0.0 && fz::hi_of(b) == 0.0;
    if (std::isnan(rh) || std::isnan(rl)) {
        if (!zero_by_zero)
            fail("%s: finite operands, NaN result: a=%016llx %016llx b=%016llx %016llx r=%016llx %016llx", nm,
                 FZ_PAIR(a), FZ_PAIR(b), FZ_PAIR(r));
        return;
    }
    if (op == DIV && fz::hi_of(b) == 0.0)
        return; // +-inf by the zero-divisor rule

    Big A(a), B(b), exact;
    tt::mp_apply(op, exact.v, A.v, B.v);
    bool representable = fz::cmpabs_2exp(exact.v, 1023) <= 0;

    if (std::isinf(rh)) {
        if (representable)
            fail("%s: overflow below 2^1023: a=%016llx %016llx b=%016llx %016llx r=%016llx %016llx", nm,
                 FZ_PAIR(a), FZ_PAIR(b), FZ_PAIR(r));
        return;
    }
    if (std::isinf(rl))
        fail("%s: finite hi with infinite lo: a=%016llx %016llx b=%016llx %016llx r=%016llx %016llx", nm,
             FZ_PAIR(a), FZ_PAIR(b), FZ_PAIR(r));
    if (!fz::normal_form(r))
        fail("%s: result not in normal form: a=%016llx %016llx b=%016llx %016llx r=%016llx %016llx", nm,
             FZ_PAIR(a), FZ_PAIR(b), FZ_PAIR(r));

    // Error bound.  add/sub: relative to the larger operand (cancellation
    // is exact in the high words, the low words are summed once).  mul/div:
    // relative to the exact result.  Division loses digits when its
    // remainder runs into the subnormals, so it is held to the bound only
    // while the operands and the quotient stay above 2^-800.
    Big R(r), bound;
    if (op == ADD || op == SUB) {
        if (mpfr_cmpabs(A.v, B.v) >= 0)
            mpfr_abs(bound.v, A.v, MPFR_RNDN);
        else
            mpfr_abs(bound.v, B.v, MPFR_RNDN);
    } else {
        if (op == DIV && (!words_in(a, 800) || !words_in(b, 800) ||
                          fz::cmpabs_2exp(exact.v, -800) < 0))
            return;
        mpfr_abs(bound.v, exact.v, MPFR_RNDN);
    }
    mpfr_mul_2si(bound.v, bound.v, -100, MPFR_RNDN);
    {
        Big tiny;
        mpfr_set_ui_2exp(tiny.v, 1, -1060, MPFR_RNDN);
        mpfr_add(bound.v, bound.v, tiny.v, MPFR_RNDN);
    }
    Big err;
    mpfr_sub(err.v, R.v, exact.v, MPFR_RNDN);
    if (mpfr_cmpabs(err.v, bound.v) > 0)
        fail("%s: error %.3g units of 2^-100: a=%016llx %016llx b=%016llx %016llx r=%016llx %016llx", nm,
             fz::diff_in(R.v, exact.v, mpfr_get_exp(exact.v) - 100), FZ_PAIR(a), FZ_PAIR(b), FZ_PAIR(r));
}

void check_commutative(tandra a, tandra b)
{
    if (!finite_normal(a) || !finite_normal(b) || !words_in(a, 400) || !words_in(b, 400))
        return;
    tandra x = tandra_add(a, b), y = tandra_add(b, a);
    if (tt::to_bits(fz::hi_of(x)) != tt::to_bits(fz::hi_of(y)) || tt::to_bits(fz::lo_of(x)) != tt::to_bits(fz::lo_of(y)))
        fail("add not commutative: a=%016llx %016llx b=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(b));
    x = tandra_mul(a, b);
    y = tandra_mul(b, a);
    if (tt::to_bits(fz::hi_of(x)) != tt::to_bits(fz::hi_of(y)) || tt::to_bits(fz::lo_of(x)) != tt::to_bits(fz::lo_of(y)))
        fail("mul not commutative: a=%016llx %016llx b=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(b));
}

void check_compare(tandra a, tandra b)
{
    int lt = tandra_lt(a, b), le = tandra_le(a, b), eq = tandra_eq(a, b), gt = tandra_gt(a, b),
        ge = tandra_ge(a, b);
    int c = tandra_cmp(a, b);
    if (fz::is_nan_hi(a) || fz::is_nan_hi(b)) {
        if (lt | le | eq | gt | ge)
            fail("predicate true against NaN: a=%016llx %016llx b=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(b));
        return;
    }
    if (lt != (c < 0) || eq != (c == 0) || gt != (c > 0) || le != (lt || eq) || ge != (gt || eq))
        fail("predicates disagree with cmp %d: a=%016llx %016llx b=%016llx %016llx", c, FZ_PAIR(a), FZ_PAIR(b));
    if (tandra_cmp(b, a) != 0 ? ((tandra_cmp(b, a) < 0) != (c > 0)) : c != 0)
        fail("cmp not antisymmetric: a=%016llx %016llx b=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(b));
    if (!finite_normal(a) || !finite_normal(b))
        return;
    Big A(a), B(b);
    int m = mpfr_cmp(A.v, B.v);
    if ((m > 0) != (c > 0) || (m < 0) != (c < 0))
        fail("cmp %d but exact order %d: a=%016llx %016llx b=%016llx %016llx", c, m, FZ_PAIR(a), FZ_PAIR(b));
}

void check_unary(tandra a)
{
    tandra n = tandra_neg(a);
    if ((tt::to_bits(fz::hi_of(n)) ^ tt::to_bits(fz::hi_of(a))) != 0x8000000000000000ull ||
        (tt::to_bits(fz::lo_of(n)) ^ tt::to_bits(fz::lo_of(a))) != 0x8000000000000000ull)
        fail("neg flips more than the signs: a=%016llx %016llx n=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(n));

    tandra ab = tandra_abs(a);
    if (!fz::is_nan_hi(a) && std::signbit(fz::hi_of(ab)))
        fail("abs with a negative hi: a=%016llx %016llx r=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(ab));

    tandra s = tandra_sqrt(a);
    double ah = fz::hi_of(a), sh = fz::hi_of(s);
    if (std::isnan(ah) && !std::isnan(sh))
        fail("sqrt: NaN in, not NaN out: a=%016llx %016llx r=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(s));
    if (ah < 0.0 && (tt::to_bits(sh) != 0x7ff8000000000000ull || tt::to_bits(fz::lo_of(s)) != 0))
        fail("sqrt: negative in, not (NaN, 0): a=%016llx %016llx r=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(s));
    if (!finite_normal(a) || ah <= 0.0)
        return;
    if (!finite_normal(s))
        fail("sqrt: result not finite in normal form: a=%016llx %016llx r=%016llx %016llx", FZ_PAIR(a),
             FZ_PAIR(s));
    Big A(a), S(s), exact;
    mpfr_sqrt(exact.v, A.v, MPFR_RNDN);
    if (fz::diff_in(S.v, exact.v, mpfr_get_exp(exact.v) - 100) > 1.0)
        fail("sqrt: error above 2^-100: a=%016llx %016llx r=%016llx %016llx", FZ_PAIR(a), FZ_PAIR(s));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz::Reader in{data, size};
    uint8_t flags = in.u8();
    tandra a = in.pair(flags & 1);
    tandra b = in.pair(flags & 2);
    for (int op = ADD; op <= DIV; op++) {
        check_op(Op(op), a, b);
        check_op(Op(op), b, a);
    }
    check_commutative(a, b);
    check_compare(a, b);
    check_unary(a);
    check_unary(b);
    return 0;
}
