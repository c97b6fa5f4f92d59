// The class layer: tnd::float128 behaves like a number type with ~32 digits.
#include <iostream>

#include "tandra.hpp"

int main()
{
    using tnd::float128;
    float128 x = float128(1.0) / 3.0;
    float128 y = x * 3.0 - 1.0; // exactly zero in double-double
    std::cout << "1/3      = " << x.to_string() << '\n';
    std::cout << "3*(1/3)-1 = " << y.to_string() << '\n';
    std::cout << "pi       = " << tnd::pi.to_string() << '\n';
    float128 s = 0.0;
    for (int k = 1; k <= 1000; ++k)
        s += float128(1.0) / (float128(k) * float128(k));
    std::cout << "sum 1/k^2, k<=1000 = " << s.to_string() << '\n';
    return 0;
}
