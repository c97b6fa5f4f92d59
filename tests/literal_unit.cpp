// One small unit that uses the _dd literal, so that every compiler the test
// script builds with (clang++ included) compiles it: exits 0 when 0.1_dd is
// the pair nearest to 1/10 and the integer literal reads exactly.
#include <cstdio>

#include "tandra_text.hpp"

using namespace tnd::literals;

int main()
{
    const tnd::float128 tenth = 0.1_dd, big = 9007199254740993_dd;
    const bool ok = tenth == tnd::float128::from_string_exact("0.1") && tenth != 0.1 &&
                    big == tnd::float128(int64_t(9007199254740993));
    std::printf("0.1_dd %s\n", ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}
