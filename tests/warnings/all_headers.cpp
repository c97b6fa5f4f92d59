// Every project header, included with -I and compiled with the strict warning
// set and -Werror (tests/CMakeLists.txt: header_warnings_*), with the
// templates a user instantiates: mixed operators, conversions, streams, the
// literal, the complex functions and the array wrappers.
#include "tandra.h"
#include "tandra.hpp"
#include "tandra_array.h"
#include "tandra_array.hpp"
#include "tandra_complex.h"
#include "tandra_complex.hpp"
#include "tandra_consts.h"
#include "tandra_functions.hpp"
#include "tandra_io.h"
#include "tandra_linalg.h"
#include "tandra_linalg.hpp"
#include "tandra_math.h"
#include "tandra_text.h"
#include "tandra_text.hpp"
#include "tandra_utils.h"

#include <cstdint>
#include <sstream>

using namespace tnd::literals;

int use_everything()
{
    tnd::float128 x = 0.1_dd, y = 2;
    x = x + 2 + 2.0 + int64_t(3) + 1u + 0.5f + 0.25L;
    x = 2 * x - 1.0 / x;
    bool b = 0 < x && x != 1u && x == y && static_cast<bool>(x);
    tnd::complex128 z = 1.5, w = x, v(1, 2);
    z = 2 * z + w * 2.0 - v / x + 1 - z;
    z += 1;
    z *= x;
    b = b || z == 1 || x == z;
    std::stringstream s;
    s << x << z << std::scientific << x << std::fixed << x;
    s >> x >> z;
    tnd::float128 ip;
    x = tnd::fma(x, y, tnd::modf(x, &ip)) + tnd::remainder(x, y) + tnd::fmin(x, y) + tnd::fdim(x, y) +
        tnd::logb(x) + tnd::scalbn(x, 2) + tnd::sin(2.0) + tnd::pow(2, 3) + tnd::arg(z) + tnd::norm(z);
    z = tnd::polar(x, y) + tnd::proj(z) + tnd::sqrt(z) + tnd::exp(z) + tnd::log(z) + tnd::tan(z);
    long long n = static_cast<long long>(x) + tnd::llround(x) + tnd::lrint(x) + tnd::ilogb(x) +
                  static_cast<unsigned char>(x) + static_cast<int>(tnd::fpclassify(x));
    return static_cast<int>(n) + static_cast<int>(b) + static_cast<int>(static_cast<double>(z.real())) +
           static_cast<int>(static_cast<long double>(x)) + static_cast<int>(static_cast<float>(x));
}
