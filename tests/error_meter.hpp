// The error meter of the tests and of the accuracy benchmark: the error of a
// double-double result against an MPFR reference in units of 2^-106, and
// max/median statistics over many arguments.  No test framework here.
#ifndef TANDRA_ERROR_METER_HPP
#define TANDRA_ERROR_METER_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <mpfr.h>

#include "pair_util.hpp"
#include "tandra.h"

namespace tt {

// An MPFR number that clears itself; 256 bits unless asked.
struct Mp {
    mpfr_t v;
    explicit Mp(mpfr_prec_t prec = 256) { mpfr_init2(v, prec); }
    ~Mp() { mpfr_clear(v); }
    Mp(const Mp &) = delete;
    Mp &operator=(const Mp &) = delete;
};

// v = hi + lo: exact when v has at least 2200 bits (any two finite doubles),
// otherwise rounded once.
inline void set_dd(mpfr_t v, tandra x)
{
    mpfr_set_d(v, hi_of(x), MPFR_RNDN);
    // a zero low word is not added: -0 + 0 would give +0, and atan2 and the
    // other functions that read the sign of a zero would get the wrong one
    if (lo_of(x) != 0.0)
        mpfr_add_d(v, v, lo_of(x), MPFR_RNDN);
}

// r = a op b, correctly rounded to the precision of r: the reference of a
// core operation.
inline void mp_apply(ArithOp op, mpfr_t r, const mpfr_t a, const mpfr_t b)
{
    switch (op) {
    case ADD: mpfr_add(r, a, b, MPFR_RNDN); break;
    case SUB: mpfr_sub(r, a, b, MPFR_RNDN); break;
    case MUL: mpfr_mul(r, a, b, MPFR_RNDN); break;
    case DIV: mpfr_div(r, a, b, MPFR_RNDN); break;
    }
}

// |got - ref| / |ref| in units of 2^-106, rounded up, where got = hi + lo is
// summed exactly.  A non-finite got counts as exact when ref is the same
// infinity and as an infinite error otherwise; so does any nonzero got
// against a zero ref.
inline double rel_err_ulps106(double hi, double lo, const mpfr_t ref)
{
    if (!std::isfinite(hi) || !std::isfinite(lo))
        return mpfr_inf_p(ref) && std::isinf(hi) && (hi > 0) == (mpfr_sgn(ref) > 0) ? 0.0 : INFINITY;
    Mp g(2200), d(2200);
    mpfr_set_d(g.v, hi, MPFR_RNDN);
    mpfr_add_d(g.v, g.v, lo, MPFR_RNDN);
    mpfr_sub(d.v, g.v, ref, MPFR_RNDN);
    if (mpfr_zero_p(ref))
        return mpfr_zero_p(d.v) ? 0.0 : INFINITY;
    mpfr_div(d.v, d.v, ref, MPFR_RNDN);
    mpfr_abs(d.v, d.v, MPFR_RNDN);
    mpfr_mul_2si(d.v, d.v, 106, MPFR_RNDN);
    return mpfr_get_d(d.v, MPFR_RNDU);
}

inline double rel_err_ulps106(tandra got, const mpfr_t ref) { return rel_err_ulps106(hi_of(got), lo_of(got), ref); }

// |got - ref| in units of 2^-106 (an absolute error), rounded up: for results
// that pass through zero, where only an absolute bound holds.
inline double abs_err_ulps106(tandra got, const mpfr_t ref)
{
    Mp g(2200), e(2200);
    set_dd(g.v, got);
    mpfr_sub(e.v, g.v, ref, MPFR_RNDN);
    mpfr_abs(e.v, e.v, MPFR_RNDN);
    mpfr_mul_2si(e.v, e.v, 106, MPFR_RNDN);
    return mpfr_get_d(e.v, MPFR_RNDU);
}

// Errors collected over many arguments.  max() of no errors is 0; an
// infinite error (a NaN or infinite result where the true value is finite)
// stays infinite in both statistics.
struct ErrorStats {
    std::vector<double> errs;

    void add(double e) { errs.push_back(e); }
    std::size_t count() const { return errs.size(); }
    double max() const { return errs.empty() ? 0.0 : *std::max_element(errs.begin(), errs.end()); }
    // The upper median (element n/2 in sorted order).
    double median() const
    {
        if (errs.empty())
            return 0.0;
        std::vector<double> v = errs;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
};

} // namespace tt

#endif
