// The words of a pair as doubles and bit patterns, and the four core
// operations by name: shared by the unit tests (test_util.hpp), the fuzz
// targets (fuzz/fuzz_util.hpp) and the benchmarks.  No test framework here.
#ifndef TANDRA_PAIR_UTIL_HPP
#define TANDRA_PAIR_UTIL_HPP

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tandra.h"

namespace tt {

inline double from_bits(uint64_t b)
{
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

inline uint64_t to_bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// A pair given as the bit patterns of its two words.
inline tandra dd_bits(uint64_t hi, uint64_t lo) { return tandra_from_hi_lo(from_bits(hi), from_bits(lo)); }

inline double hi_of(tandra x)
{
    double h, l;
    tandra_extract(x, &h, &l);
    return h;
}

inline double lo_of(tandra x)
{
    double h, l;
    tandra_extract(x, &h, &l);
    return l;
}

inline std::string bits_str(uint64_t hi, uint64_t lo)
{
    char s[64];
    std::snprintf(s, sizeof s, "%016llx %016llx", (unsigned long long)hi, (unsigned long long)lo);
    return s;
}

inline std::string bits_str(tandra x) { return bits_str(to_bits(hi_of(x)), to_bits(lo_of(x))); }

// The four core operations, for tables of cases and for loops over them.
enum ArithOp { ADD, SUB, MUL, DIV };

inline const char *op_name(ArithOp op)
{
    static const char *const names[] = {"add", "sub", "mul", "div"};
    return names[op];
}

inline tandra apply(ArithOp op, tandra a, tandra b)
{
    switch (op) {
    case ADD: return tandra_add(a, b);
    case SUB: return tandra_sub(a, b);
    case MUL: return tandra_mul(a, b);
    default: return tandra_div(a, b);
    }
}

} // namespace tt

#endif
