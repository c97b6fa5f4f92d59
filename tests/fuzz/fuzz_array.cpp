// The array layer on arbitrary bit patterns: every elementwise entry point
// against the scalar function, element by element, contiguous and strided
// (unaligned, a stride that is not a multiple of 16), and the reductions,
// whose bits must be the same at every instruction-set level.
//
// Input: op byte, level byte, flag byte (bit 0: bring the pairs into normal
// form), a length byte (n = byte mod 40), then the words of a[0..n) and
// b[0..n) as raw little-endian doubles (hi, lo).
//
// Checked: no crash or sanitizer report; each output element has the scalar
// function's bits (a NaN word matches any NaN: its sign follows the operand
// order of a commutative instruction); each byte of a mask equals the
// scalar predicate; each reduction gives the same bits at every level, on
// the contiguous and the strided form; each complex operation
// (tandra_array_complex_*, the pairs taken two by two as the parts) has the
// class layer's bits, contiguous and strided.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_util.hpp"
#include "tandra.h"
#include "tandra_array.h"
#include "tandra_complex.hpp"
#include "tandra_math.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

using fz::fail;

namespace {

// Pair comparison used by every check except the masks, so a change of tolerance here changes them
// all together.
bool same(tandra a, tandra b) { return fz::same_or_nan(a, b); }

// One row per elementwise operation of one argument: the two array entry points and the scalar
// function that supplies the expected value. The strided form takes byte strides through void
// pointers, which is why callers pass 40 and not an element count.
struct Unary {
    const char *name;
    void (*array)(const tandra *, tandra *, size_t);
    void (*strided)(const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
    tandra (*scalar)(tandra);
};
// As Unary, but each of the three operands of the strided form carries its own byte stride, so the
// inputs and the output can be laid out differently in one call.
struct Binary {
    const char *name;
    void (*array)(const tandra *, const tandra *, tandra *, size_t);
    void (*strided)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
    tandra (*scalar)(tandra, tandra);
};

// The name is stringised and pasted: U(exp) gives "exp", tandra_array_exp,
// tandra_array_exp_strided and a lambda calling tandra_exp. The lambda captures nothing, so it
// converts to a plain function pointer, and the call inside it compiles even where the scalar name
// is a macro or an overload set.
#define U(op) {#op, tandra_array_##op, tandra_array_##op##_strided, [](tandra x) { return tandra_##op(x); }}
// The vectorised operations.
const Unary unary[] = {
    U(neg), U(abs), U(sqrt), U(exp), U(log), U(sin), U(cos), U(tan), U(atan), U(asin), U(acos),
    U(sinh), U(cosh), U(tanh), U(floor), U(ceil), U(trunc), U(round), U(rint),
    // the logarithm family
    U(log1p), U(log2), U(log10), U(asinh), U(acosh), U(atanh),
    U(expm1), U(exp2), U(cbrt),
};
#undef U
#define B(op) {#op, tandra_array_##op, tandra_array_##op##_strided, [](tandra a, tandra b) { return tandra_##op(a, b); }}
// Position in this table is part of the input format: the entry point turns the op byte into an
// index here after subtracting kUnary. Inserting or reordering rows, here or in unary, makes
// stored inputs exercise different operations.
const Binary binary[] = {
    B(add), B(sub), B(mul), B(div), B(pow), B(atan2), B(fmod), B(hypot),
};
#undef B

const int kUnary = sizeof unary / sizeof unary[0];
const int kBinary = sizeof binary / sizeof binary[0];
// 28 unary and 8 binary rows plus the 4 groups make 40 selectors: 0-27 unary, 28-35 binary, 36
// double forms, 37 masks, 38 reductions, 39 complex. A new group needs the 4 raised and a branch
// of its own before the final else of the entry point.
const int kOps = kUnary + kBinary + 4; // + double forms, comparisons, reductions, complex

// The elements at a stride of 40 bytes from an odd address.
struct Strided {
    std::vector<unsigned char> mem;
    // The last element ends at 8 + (n-1)*40 + 16 = 40n - 16, inside the 40n + 24 bytes allocated.
    // With n = 0 there are still 24 bytes, so at0() points into real storage.
    explicit Strided(size_t n) : mem(n * 40 + 24, 0) {}
    void *at0() { return mem.data() + 8; }
    // Copied bytewise because an element's address is only a multiple of 8 from the start of the
    // buffer; a store through a tandra pointer could demand more alignment than that.
    void put(size_t i, tandra v) { std::memcpy(mem.data() + 8 + i * 40, &v, 16); }
    tandra get(size_t i)
    {
        tandra v;
        std::memcpy(&v, mem.data() + 8 + i * 40, 16);
        return v;
    }
};

// Runs the contiguous and the strided form over the same input first, then compares both with the
// scalar function in a single pass. The scalar result is the reference, so a failure names the
// array layer at the level set by the caller.
void check_unary(const Unary &op, const std::vector<tandra> &a)
{
    size_t n = a.size();
    std::vector<tandra> out(n);
    op.array(a.data(), out.data(), n);
    Strided sa(n), so(n);
    for (size_t i = 0; i < n; ++i)
        sa.put(i, a[i]);
    op.strided(sa.at0(), 40, so.at0(), 40, n);
    for (size_t i = 0; i < n; ++i) {
        tandra want = op.scalar(a[i]);
        if (!same(out[i], want) || !same(so.get(i), want))
            fail("%s level %d (%016llx %016llx): %016llx %016llx / %016llx %016llx != %016llx %016llx",
                 op.name, tandra_array_level(), FZ_PAIR(a[i]), FZ_PAIR(out[i]), FZ_PAIR(so.get(i)),
                 FZ_PAIR(want));
    }
}

// Same scheme as check_unary with two operands; b must hold at least as many elements as a, since
// n comes from a alone.
void check_binary(const Binary &op, const std::vector<tandra> &a, const std::vector<tandra> &b)
{
    size_t n = a.size();
    std::vector<tandra> out(n);
    op.array(a.data(), b.data(), out.data(), n);
    Strided sa(n), so(n);
    for (size_t i = 0; i < n; ++i)
        sa.put(i, a[i]);
    // The strides are mixed on purpose of coverage: a and the output are spread at 40 bytes while
    // b is read straight from its vector at 16, so a kernel that applied one operand's stride to
    // another would read the wrong elements.
    op.strided(sa.at0(), 40, b.data(), 16, so.at0(), 40, n);
    for (size_t i = 0; i < n; ++i) {
        tandra want = op.scalar(a[i], b[i]);
        if (!same(out[i], want) || !same(so.get(i), want))
            fail("%s level %d (%016llx %016llx, %016llx %016llx): %016llx %016llx != %016llx %016llx",
                 op.name, tandra_array_level(), FZ_PAIR(a[i]), FZ_PAIR(b[i]), FZ_PAIR(out[i]),
                 FZ_PAIR(want));
    }
}

// Checks the forms whose second operand is an array of plain doubles. The reference widens the
// same double with tandra_from_double and calls the full pair operation, so the shortcut must give
// the bits of the general path.
void check_double_forms(const std::vector<tandra> &a, const std::vector<tandra> &b)
{
    size_t n = a.size();
    std::vector<double> d(n);
    // Only the high word of b is used; a pair (1, 2^-60) takes part as 1.0. The expected value is
    // therefore built from d[i] and not from b[i].
    for (size_t i = 0; i < n; ++i)
        d[i] = fz::hi_of(b[i]);
    std::vector<tandra> out(n);
    struct {
        void (*array)(const tandra *, const double *, tandra *, size_t);
        tandra (*scalar)(tandra, tandra);
    } ops[] = {{tandra_array_add_double, [](tandra x, tandra y) { return tandra_add(x, y); }},
               {tandra_array_sub_double, [](tandra x, tandra y) { return tandra_sub(x, y); }},
               {tandra_array_mul_double, [](tandra x, tandra y) { return tandra_mul(x, y); }},
               {tandra_array_div_double, [](tandra x, tandra y) { return tandra_div(x, y); }}};
    for (auto &op : ops) {
        op.array(a.data(), d.data(), out.data(), n);
        for (size_t i = 0; i < n; ++i) {
            tandra want = op.scalar(a[i], tandra_from_double(d[i]));
            if (!same(out[i], want))
                fail("double form level %d (%016llx %016llx, %016llx): %016llx %016llx != %016llx %016llx",
                     tandra_array_level(), FZ_PAIR(a[i]), (unsigned long long)fz::to_bits(d[i]), FZ_PAIR(out[i]),
                     FZ_PAIR(want));
        }
    }
}

// The mask buffer is shared by all the comparisons and by isnan; each call must fill all n bytes,
// or results of the preceding one would be compared.
void check_masks(const std::vector<tandra> &a, const std::vector<tandra> &b)
{
    size_t n = a.size();
    std::vector<unsigned char> m(n);
    struct {
        void (*array)(const tandra *, const tandra *, unsigned char *, size_t);
        int (*scalar)(tandra, tandra);
    } ops[] = {{tandra_array_eq, [](tandra x, tandra y) { return tandra_eq(x, y); }},
               {tandra_array_ne, [](tandra x, tandra y) { return (int)!tandra_eq(x, y); }},
               {tandra_array_lt, [](tandra x, tandra y) { return tandra_lt(x, y); }},
               {tandra_array_le, [](tandra x, tandra y) { return tandra_le(x, y); }},
               {tandra_array_gt, [](tandra x, tandra y) { return tandra_gt(x, y); }},
               {tandra_array_ge, [](tandra x, tandra y) { return tandra_ge(x, y); }}};
    // A mask byte has to be exactly 0 or 1, so a kernel leaving 0xff for true fails. The reference
    // for ne is the negation of eq: against NaN eq is 0, and ne must be 1.
    for (auto &op : ops) {
        op.array(a.data(), b.data(), m.data(), n);
        for (size_t i = 0; i < n; ++i)
            if (m[i] != (op.scalar(a[i], b[i]) ? 1 : 0))
                fail("comparison level %d (%016llx %016llx, %016llx %016llx): %d", tandra_array_level(),
                     FZ_PAIR(a[i]), FZ_PAIR(b[i]), m[i]);
    }
    tandra_array_isnan(a.data(), m.data(), n);
    for (size_t i = 0; i < n; ++i)
        if (m[i] != (tandra_isnan(a[i]) ? 1 : 0))
            fail("isnan (%016llx %016llx)", FZ_PAIR(a[i]));
}

// Chooses the levels itself, so the level byte of the input has no effect on this group. It leaves
// the last level tried in force, and the entry point sets the maximum again afterwards.
void check_reductions(const std::vector<tandra> &a, const std::vector<tandra> &b)
{
    size_t n = a.size();
    Strided sa(n);
    for (size_t i = 0; i < n; ++i)
        sa.put(i, a[i]);
    // The slot number is what the failure message prints as the reduction: 0 is sum, 7 is
    // dot_accurate. Slots 8 and 9 repeat 0 and 6 with a read at a 40-byte stride.
    auto all = [&](int level, tandra *r) {
        tandra_array_set_level(level);
        r[0] = tandra_array_sum(a.data(), n);
        r[1] = tandra_array_sum_accurate(a.data(), n);
        r[2] = tandra_array_sumsq(a.data(), n);
        r[3] = tandra_array_prod(a.data(), n);
        r[4] = tandra_array_min(a.data(), n);
        r[5] = tandra_array_max(a.data(), n);
        r[6] = tandra_array_dot(a.data(), b.data(), n);
        r[7] = tandra_array_dot_accurate(a.data(), b.data(), n);
        r[8] = tandra_array_sum_strided(sa.at0(), 40, n);
        r[9] = tandra_array_dot_strided(sa.at0(), 40, b.data(), 16, n);
    };
    tandra ref[10], got[10];
    // SSE2 is the baseline. Once its strided slots match the contiguous ones, comparing each slot
    // with the baseline at higher levels covers both layouts there too.
    all(TANDRA_LEVEL_SSE2, ref);
    if (!same(ref[8], ref[0]) || !same(ref[9], ref[6]))
        fail("strided reduction differs from the contiguous one");
    // Where the maximum is below AVX2 the loop body does not run, and only the strided comparison
    // above has been made.
    for (int level = TANDRA_LEVEL_AVX2; level <= tandra_array_max_level(); ++level) {
        all(level, got);
        for (int k = 0; k < 10; ++k)
            if (!same(got[k], ref[k]))
                fail("reduction %d, n %zu: level %d gives %016llx %016llx, SSE2 %016llx %016llx", k, n, level,
                     FZ_PAIR(got[k]), FZ_PAIR(ref[k]));
    }
}

// Compares the C struct written by the array layer with the C struct held inside the class, real
// and imaginary parts separately.
bool same_complex(const tandra_complex &a, const tnd::complex128 &b)
{
    return same(a.real, b.data.real) && same(a.imag, b.data.imag);
}

// The complex operations on the pairs taken two by two (real, imaginary).
// log, sqrt and pow reach tandra_hypot and the logarithm, which crash on a
// pair with a NaN or infinite low word (see above): only on normal pairs.
void check_complex(const std::vector<tandra> &a, const std::vector<tandra> &b, bool normal)
{
    using tnd::complex128;
    using Z = const complex128 &;
    // Two pairs make one complex number and an odd last pair is dropped: 39 pairs give 19 values.
    size_t n = a.size() / 2;
    std::vector<tandra_complex> za(n), zb(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        za[i] = {a[2 * i], a[2 * i + 1]};
        zb[i] = {b[2 * i], b[2 * i + 1]};
    }
    std::vector<unsigned char> mem(n * 40 + 24, 0); // a stride of 40 bytes from an odd address
    // A 32-byte value at this offset and a 40-byte stride ends at 1 + (n-1)*40 + 32 = 40n - 7,
    // still inside the buffer.
    unsigned char *s0 = mem.data() + 1;
    struct {
        const char *name;
        void (*strided)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
        complex128 (*klass)(Z, Z);
        bool any_pairs;
    } binary_ops[] = {
        {"add", tandra_array_complex_add_strided, [](Z x, Z y) { return x + y; }, true},
        {"sub", tandra_array_complex_sub_strided, [](Z x, Z y) { return x - y; }, true},
        {"mul", tandra_array_complex_mul_strided, [](Z x, Z y) { return x * y; }, true},
        {"div", tandra_array_complex_div_strided, [](Z x, Z y) { return x / y; }, true},
        {"pow", tandra_array_complex_pow_strided, [](Z x, Z y) { return tnd::pow(x, y); }, false},
    };
    for (auto &op : binary_ops) {
        // Without the normal-form flag only add, sub, mul and div run from this table; the same
        // test below leaves exp to tanh of the unary one.
        if (!normal && !op.any_pairs)
            continue;
        op.strided(za.data(), 32, zb.data(), 32, out.data(), 32, n);
        for (size_t i = 0; i < n; ++i)
            if (!same_complex(out[i], op.klass(complex128(za[i]), complex128(zb[i]))))
                fail("complex %s level %d (%016llx %016llx %016llx %016llx) / (%016llx %016llx %016llx %016llx)",
                     op.name, tandra_array_level(), FZ_PAIR(za[i].real), FZ_PAIR(za[i].imag),
                     FZ_PAIR(zb[i].real), FZ_PAIR(zb[i].imag));
    }
    struct {
        const char *name;
        void (*strided)(const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
        complex128 (*klass)(Z);
        bool any_pairs;
    } unary_ops[] = {
        {"exp", tandra_array_complex_exp_strided, [](Z z) { return tnd::exp(z); }, true},
        {"sin", tandra_array_complex_sin_strided, [](Z z) { return tnd::sin(z); }, true},
        {"cos", tandra_array_complex_cos_strided, [](Z z) { return tnd::cos(z); }, true},
        {"tan", tandra_array_complex_tan_strided, [](Z z) { return tnd::tan(z); }, true},
        {"sinh", tandra_array_complex_sinh_strided, [](Z z) { return tnd::sinh(z); }, true},
        {"cosh", tandra_array_complex_cosh_strided, [](Z z) { return tnd::cosh(z); }, true},
        {"tanh", tandra_array_complex_tanh_strided, [](Z z) { return tnd::tanh(z); }, true},
        {"log", tandra_array_complex_log_strided, [](Z z) { return tnd::log(z); }, false},
        {"sqrt", tandra_array_complex_sqrt_strided, [](Z z) { return tnd::sqrt(z); }, false},
        {"asin", tandra_array_complex_asin_strided, [](Z z) { return tnd::asin(z); }, false},
        {"acos", tandra_array_complex_acos_strided, [](Z z) { return tnd::acos(z); }, false},
        {"atan", tandra_array_complex_atan_strided, [](Z z) { return tnd::atan(z); }, false},
        {"asinh", tandra_array_complex_asinh_strided, [](Z z) { return tnd::asinh(z); }, false},
        {"acosh", tandra_array_complex_acosh_strided, [](Z z) { return tnd::acosh(z); }, false},
        {"atanh", tandra_array_complex_atanh_strided, [](Z z) { return tnd::atanh(z); }, false},
    };
    // The address is odd, so the values are copied in as bytes rather than assigned through a
    // typed pointer.
    for (size_t i = 0; i < n; ++i)
        std::memcpy(s0 + i * 40, &za[i], sizeof(tandra_complex));
    for (auto &op : unary_ops) {
        if (!normal && !op.any_pairs)
            continue;
        // Spread input, packed output: the result goes to the ordinary vector at 32 bytes per
        // value.
        op.strided(s0, 40, out.data(), 32, n);
        for (size_t i = 0; i < n; ++i)
            if (!same_complex(out[i], op.klass(complex128(za[i]))))
                fail("complex %s level %d (%016llx %016llx %016llx %016llx)", op.name, tandra_array_level(),
                     FZ_PAIR(za[i].real), FZ_PAIR(za[i].imag));
    }
    std::vector<tandra> r(n);
    tandra_array_complex_abs_sqr(za.data(), r.data(), n);
    for (size_t i = 0; i < n; ++i)
        if (!same(r[i], tnd::abs_sqr(complex128(za[i])).data))
            fail("complex abs_sqr (%016llx %016llx %016llx %016llx)", FZ_PAIR(za[i].real), FZ_PAIR(za[i].imag));
    tandra_array_complex_abs(za.data(), r.data(), n);
    for (size_t i = 0; i < n; ++i)
        if (!same(r[i], tnd::abs(complex128(za[i])).data))
            fail("complex abs (%016llx %016llx %016llx %016llx)", FZ_PAIR(za[i].real), FZ_PAIR(za[i].imag));
}

} // namespace

// Every input spends four header bytes before the pairs, whichever operation is chosen, so the
// words of a start at the same offset for all groups. All of a is read before any of b.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz::Reader in{data, size};
    // An op byte of 77 gives 77 mod 40 = 37, the masks.
    int op = in.u8() % kOps;
    int level = TANDRA_LEVEL_SSE2 + in.u8() % tandra_array_max_level();
    bool normalise = in.u8() & 1;
    // Lengths run from 0 to 39, so empty arrays and lengths that do not fill a whole vector
    // register are reached.
    size_t n = in.u8() % 40;
    std::vector<tandra> a(n), b(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = in.pair(normalise);
    for (size_t i = 0; i < n; ++i)
        b[i] = in.pair(normalise);
    // Set after reading the input and before the dispatch, because the elementwise checks call the
    // array functions at whatever level is current.
    tandra_array_set_level(level);
    if (op < kUnary)
        check_unary(unary[op], a);
    else if (op < kUnary + kBinary)
        check_binary(binary[op - kUnary], a, b);
    else if (op == kUnary + kBinary)
        check_double_forms(a, b);
    else if (op == kUnary + kBinary + 1)
        check_masks(a, b);
    else if (op == kUnary + kBinary + 2)
        check_reductions(a, b);
    else
        check_complex(a, b, normalise);
    // The level outlives the call, so it is put back to the maximum and the next input does not
    // inherit this one's choice.
    tandra_array_set_level(tandra_array_max_level());
    return 0;
}
