// tandra_python.cpp -- the CPython 3.13 extension module `tandra`.
//
// One register function per piece, called by pybind11_init_tandra in a fixed
// order: later steps use types registered by earlier ones (a default argument
// that is a Float128 needs Float128 registered), and overloads of one name are
// tried in the order they were added.
//
// Every Float128 owns one heap-allocated tnd::float128 through a
// std::unique_ptr holder; the in-place operators change that value and hand
// back the same Python object.

#include <pybind11/operators.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "tandra.hpp"

namespace py = pybind11;

namespace {

using tnd::float128;
using Float128Class = py::class_<float128, std::unique_ptr<float128>>;

std::string float128_to_string_digits(const float128 &x, int digits)
{
    // Same buffer as float128::to_string; the writer clamps digits to 1..60,
    // whose longest text (sign, 60 digits, point, exponent) fits.
    char buf[128];
    tandra_to_string_prec(buf, 128, x.data, digits);
    return std::string(buf);
}

void register_float128(py::module_ &m)
{
    Float128Class cls(m, "Float128");

    // Constructors, tried in this order: without conversions a Python float
    // takes the second; ints, bools and objects with __float__/__index__ reach
    // it only in the converting round; str, bytes and bytearray take the third
    // in either round (characters up to the first NUL are read).
    cls.def(py::init<>());
    cls.def(py::init<double>());
    cls.def(py::init([](const std::string &s) { return float128(tandra_from_string(s.c_str())); }));

    // Members take self by reference, never through a member pointer: a
    // member pointer is called through a `const float128 *`, which the
    // converting round lets None through as a null pointer.
    cls.def("to_string", [](const float128 &x) { return x.to_string(); });
    cls.def("__str__", [](const float128 &x) { return x.to_string(); });
    cls.def("__repr__", [](const float128 &x) { return "Float128('" + x.to_string() + "')"; });

    // Registered as operators: a foreign operand gives NotImplemented, so
    // Python raises its own TypeError (no float or int is converted).
    cls.def(py::self + py::self);
    cls.def(py::self - py::self);
    cls.def(py::self * py::self);
    cls.def(py::self / py::self);

    // The compound operators return a reference to the held value; pybind11
    // finds the Python object already registered for that address and returns
    // it, so `x += y` keeps x the same object.
    cls.def(py::self += py::self);
    cls.def(py::self -= py::self);
    cls.def(py::self *= py::self);
    cls.def(py::self /= py::self);

    // __eq__ without __hash__: pybind11 sets __hash__ to None (values are
    // mutable, so they must not be dictionary keys).
    cls.def(py::self == py::self);
    cls.def(py::self != py::self);
    cls.def(py::self < py::self);
    cls.def(py::self <= py::self);
    cls.def(py::self > py::self);
    cls.def(py::self >= py::self);

    cls.def(-py::self);

    // Additions after the members above, so that their overload order stays.
    cls.def("to_string", &float128_to_string_digits);
    cls.def("extract", [](const float128 &x) {
        double hi, lo;
        x.extract(hi, lo);
        return py::make_tuple(hi, lo);
    });
}

void register_complex128(py::module_ &) {}

void register_functions(py::module_ &) {}

void register_implicit_conversions(py::module_ &) {}

void register_constants(py::module_ &m)
{
    // Independent mutable copies: an in-place operator on tandra.pi changes
    // the attribute, never tnd::pi.
    m.attr("pi") = float128(tnd::pi);
    m.attr("e") = float128(tnd::e);
    m.attr("sqrt2") = float128(tnd::sqrt2);
    m.attr("ln2") = float128(tnd::ln2);
}

} // namespace

PYBIND11_MODULE(tandra, m, py::multiple_interpreters::not_supported())
{
    m.doc() = "tandra: 128-bit double-double arithmetic module";
    register_float128(m);
    register_complex128(m);
    register_functions(m);
    register_implicit_conversions(m);
    register_constants(m);
}
