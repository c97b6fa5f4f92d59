// What the linear-algebra tests share: strided views with padding around the
// matrix (to see writes past it), bitwise comparison, and the level and
// thread-count settings every test runs under.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <mpfr.h>

#include "tandra.h"
#include "tandra_array.h"
#include "tandra_linalg.h"
#include "test_util.hpp"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace lt {

using tt::to_bits;

inline bool same_word(double a, double b) { return (a != a && b != b) || to_bits(a) == to_bits(b); }
inline bool same_bits(tandra a, tandra b)
{
    double ah, al, bh, bl;
    tandra_extract(a, &ah, &al);
    tandra_extract(b, &bh, &bl);
    return same_word(ah, bh) && same_word(al, bl);
}
inline bool same_bits(tandra_complex a, tandra_complex b)
{
    return same_bits(a.real, b.real) && same_bits(a.imag, b.imag);
}
inline bool is_zero(tandra x) { return tt::hi_of(x) == 0.0 && tt::lo_of(x) == 0.0; }
inline bool is_one(tandra x) { return tt::hi_of(x) == 1.0 && tt::lo_of(x) == 0.0; }

// A strided view of real or complex elements: element (i, j) at
// base[off + i*rs + j*cs].
template <class T>
struct BasicView {
    std::vector<T> store;
    ptrdiff_t off = 0, rs = 0, cs = 0;
    size_t rows = 0, cols = 0;
    T *p() { return store.data() + off; }
    T &at(size_t i, size_t j) { return p()[(ptrdiff_t)i * rs + (ptrdiff_t)j * cs]; }
};
using View = BasicView<tandra>;
using CView = BasicView<tandra_complex>;

// The value make_view puts outside the matrix, never to change.
inline tandra filler(const tandra *) { return d(-7.0, 0.0); }
inline tandra_complex filler(const tandra_complex *)
{
    tandra_complex z;
    z.real = d(-7.0, 0.0), z.imag = d(-7.0, 0.0);
    return z;
}

enum Layout { ROW, COL, GENERAL, REVERSED };

// A rows x cols view in the given layout, filled by `fill`; GENERAL pads
// both strides, REVERSED walks rows and columns backwards.
template <class F, class T = decltype(std::declval<F &>()(size_t(), size_t()))>
BasicView<T> make_view(size_t rows, size_t cols, Layout layout, F fill)
{
    BasicView<T> v;
    v.rows = rows, v.cols = cols;
    size_t r = rows ? rows : 1, c = cols ? cols : 1;
    switch (layout) {
    case ROW: v.rs = (ptrdiff_t)c, v.cs = 1; break;
    case COL: v.rs = 1, v.cs = (ptrdiff_t)r; break;
    case GENERAL: v.rs = 3, v.cs = (ptrdiff_t)(3 * r + 2); break;
    case REVERSED: v.rs = -(ptrdiff_t)c, v.cs = -1; break;
    }
    size_t span = (size_t)(std::abs(v.rs) * (ptrdiff_t)(r - 1) + std::abs(v.cs) * (ptrdiff_t)(c - 1) + 1);
    v.store.assign(span, filler((const T *)nullptr));
    v.off = layout == REVERSED ? (ptrdiff_t)span - 1 : 0;
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < cols; ++j)
            v.at(i, j) = fill(i, j);
    return v;
}

// Every element, and every padding element, of two views' storage.
inline std::string bits_of(tandra x) { return tt::bits_str(x); }
inline std::string bits_of(tandra_complex x) { return bits_of(x.real) + " " + bits_of(x.imag); }

template <class T>
::testing::AssertionResult same_storage(const BasicView<T> &x, const BasicView<T> &y)
{
    for (size_t i = 0; i < x.store.size(); ++i)
        if (!same_bits(x.store[i], y.store[i]))
            return ::testing::AssertionFailure()
                   << "storage element " << i << ": " << bits_of(x.store[i]) << " vs "
                   << bits_of(y.store[i]);
    return ::testing::AssertionSuccess();
}

inline std::vector<int> levels()
{
    std::vector<int> v;
    for (int l = TANDRA_LEVEL_SSE2; l <= tandra_array_max_level(); ++l)
        v.push_back(l);
    return v;
}

struct Setting {
    Setting(int level, int threads)
    {
        EXPECT_EQ(tandra_array_set_level(level), level);
        EXPECT_EQ(tandra_linalg_set_threads(threads), threads);
    }
    ~Setting()
    {
        tandra_array_set_level(tandra_array_max_level());
        tandra_linalg_set_threads(0);
    }
};

// Random entries with exponents spread over [-20, 20): products and sums
// cancel and round in every lane.
// Whether every storage element outside the matrix still holds the filler
// make_view put there: nothing was written past the matrix.
template <class T>
bool padding_intact(BasicView<T> &v)
{
    std::vector<char> inside(v.store.size(), 0);
    for (size_t i = 0; i < v.rows; ++i)
        for (size_t j = 0; j < v.cols; ++j)
            inside[(size_t)(&v.at(i, j) - v.store.data())] = 1;
    for (size_t e = 0; e < v.store.size(); ++e)
        if (!inside[e] && !same_bits(v.store[e], filler((const T *)nullptr)))
            return false;
    return true;
}

// MPFR sums for residuals, 400 bits: a product of two or three pairs is
// exact, and a sum of a few hundred of them is far inside 2^-104.
struct Mp {
    mpfr_t v;
    Mp() { mpfr_init2(v, 400), mpfr_set_zero(v, 1); }
    explicit Mp(tandra x) : Mp() { add(x); }
    ~Mp() { mpfr_clear(v); }
    Mp(const Mp &) = delete;
    void add(tandra x) { mpfr_add_d(v, v, tt::hi_of(x), MPFR_RNDN), mpfr_add_d(v, v, tt::lo_of(x), MPFR_RNDN); }
    void set(tandra x) { mpfr_set_d(v, tt::hi_of(x), MPFR_RNDN), mpfr_add_d(v, v, tt::lo_of(x), MPFR_RNDN); }
    // v += sign * x * y (exact: 400 bits hold the product of two pairs)
    void add_product(tandra x, tandra y, int sign) { add_product3(x, y, d(1.0), sign); }
    // v += sign * x * y * z (exact: 318 bits)
    void add_product3(tandra x, tandra y, tandra z, int sign)
    {
        static thread_local Mp px, py;
        px.set(x), py.set(y);
        mpfr_mul(px.v, px.v, py.v, MPFR_RNDN);
        py.set(z);
        mpfr_mul(px.v, px.v, py.v, MPFR_RNDN);
        if (sign < 0)
            mpfr_sub(v, v, px.v, MPFR_RNDN);
        else
            mpfr_add(v, v, px.v, MPFR_RNDN);
    }
    double abs() const { return std::fabs(mpfr_get_d(v, MPFR_RNDN)); }
};


inline tandra random_entry(std::mt19937_64 &rng) { return tt::random_dd(rng, -20, 20); }

} // namespace lt
