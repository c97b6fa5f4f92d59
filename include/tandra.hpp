// tandra.hpp -- the class layer: tnd::float128, its free functions and the
// constants pi, e, sqrt2 and ln2.  Every member forwards to the function-layer
// operation of the same name; the class adds no arithmetic of its own.
#ifndef TANDRA_HPP
#define TANDRA_HPP

#include <string>

#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_io.h"
#include "tandra_math.h"
#include "tandra_utils.h"

namespace tnd {

struct float128 {
    tandra data;

    float128() : data(tandra_from_double(0.0)) {}
    float128(double d) : data(tandra_from_double(d)) {}
    float128(tandra v) : data(v) {}

    void extract(double &hi, double &lo) const { tandra_extract(data, &hi, &lo); }

    float128 operator+(const float128 &b) const { return float128(tandra_add(data, b.data)); }
    float128 operator-(const float128 &b) const { return float128(tandra_sub(data, b.data)); }
    float128 operator*(const float128 &b) const { return float128(tandra_mul(data, b.data)); }
    float128 operator/(const float128 &b) const { return float128(tandra_div(data, b.data)); }

    float128 &operator+=(const float128 &b) { data = tandra_add(data, b.data); return *this; }
    float128 &operator-=(const float128 &b) { data = tandra_sub(data, b.data); return *this; }
    float128 &operator*=(const float128 &b) { data = tandra_mul(data, b.data); return *this; }
    float128 &operator/=(const float128 &b) { data = tandra_div(data, b.data); return *this; }

    bool operator==(const float128 &b) const { return tandra_eq(data, b.data) != 0; }
    bool operator!=(const float128 &b) const { return tandra_eq(data, b.data) == 0; }
    bool operator>(const float128 &b) const { return tandra_gt(data, b.data) != 0; }
    bool operator<(const float128 &b) const { return tandra_lt(data, b.data) != 0; }
    bool operator>=(const float128 &b) const { return tandra_ge(data, b.data) != 0; }
    bool operator<=(const float128 &b) const { return tandra_le(data, b.data) != 0; }

    float128 operator-() const { return float128(tandra_neg(data)); }

    std::string to_string() const
    {
        char buf[128];
        tandra_to_string(buf, 128, data);
        return std::string(buf);
    }
};

// @@ free functions @@

// One definition per constant for the whole program (C++17 inline variables),
// initialised at load time in this order.
inline const float128 pi = float128(_tandra_from_raw(_tandra_pi_raw));
inline const float128 e = float128(_tandra_from_raw(_tandra_e_raw));
inline const float128 sqrt2 = float128(_tandra_from_raw(_tandra_sqrt2_raw));
inline const float128 ln2 = float128(_tandra_from_raw(_tandra_ln2_raw));

} // namespace tnd

#endif // TANDRA_HPP
