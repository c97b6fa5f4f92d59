// tandra_python.cpp -- the CPython 3.13 extension module `tandra`.
//
// Read top-down: the module entry, then one register function per
// registration step, in the order the entry calls them.  The order matters:
// later steps use types registered by earlier ones (a default argument that
// is a Float128 needs Float128 registered), and overloads of one name are
// tried in the order they were added.
//
// Every Float128 (Complex128) owns one heap-allocated tnd::float128
// (tnd::complex128) through a std::unique_ptr holder; the in-place operators
// change that value and hand back the same Python object.  The lean number
// slots of both classes (fast_slots.hpp) serve the operators when both
// operands are exact instances.

#include <pybind11/operators.h>
#include <pybind11/pybind11.h>

#include <complex>
#include <memory>
#include <string>

#include "c_api.hpp"
#include "fast_slots.hpp"
#include "tandra.hpp"
#include "tandra_complex.hpp"
#include "tandra_functions.hpp"

namespace py = pybind11;

namespace {

void register_float128(py::module_ &m);
void register_complex128(py::module_ &m);
void register_functions(py::module_ &m);
void register_implicit_conversions(py::module_ &m);
void register_constants(py::module_ &m);

} // namespace

PYBIND11_MODULE(tandra, m, py::multiple_interpreters::not_supported())
{
    m.doc() = "tandra: 128-bit double-double arithmetic module";
    register_float128(m);
    register_complex128(m);
    register_functions(m);
    register_implicit_conversions(m);
    register_constants(m);
    register_c_api(m); // tandra._C_API, for tandra_numpy (c_api.hpp)
}

namespace {

using tnd::complex128;
using tnd::float128;
using Float128Class = py::class_<float128, std::unique_ptr<float128>>;
using Complex128Class = py::class_<complex128, std::unique_ptr<complex128>>;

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
    cls.def("to_string", [](const float128 &x, int digits) { return x.to_string(digits); });
    cls.def("extract", [](const float128 &x) {
        double hi, lo;
        x.extract(hi, lo);
        return py::make_tuple(hi, lo);
    });

    fast_slots::install<float128, true>(cls);
}

// Complex128 and its members; after Float128, whose zero is the default of
// the imag parameter of the constructor from two Float128 values.
void register_complex128(py::module_ &m)
{
    Complex128Class cls(m, "Complex128");

    // Constructors, tried in this order.  Floats take the second in the first
    // round, ints and other float-convertible objects in the converting round;
    // Float128 operands take only the third (a Float128 converts neither to
    // float nor from it), so Complex128(Float128(1.0), 2.0) matches nothing.
    // The default imag is one Float128 zero, made here and shared by every
    // call that omits it; the constructor copies its value, never keeps it.
    cls.def(py::init<>());
    cls.def(py::init<double, double>(), py::arg("real"), py::arg("imag") = 0.0);
    cls.def(py::init<const float128 &, const float128 &>(), py::arg("real"),
            py::arg_v("imag", float128(), "Float128()"));

    // Methods, not properties; self by reference as for Float128.
    cls.def("real", [](const complex128 &z) { return z.real(); });
    cls.def("imag", [](const complex128 &z) { return z.imag(); });
    cls.def("to_string", [](const complex128 &z) { return z.to_string(); });
    cls.def("__str__", [](const complex128 &z) { return z.to_string(); });
    cls.def("__repr__", [](const complex128 &z) { return z.to_string(); });

    // Operators only between two Complex128: any other operand, a Float128 or
    // a Python number included, gives NotImplemented and then Python's
    // TypeError.  No __eq__ is bound, so == is identity and the default hash
    // stays.  The lean slots installed below serve two exact Complex128.
    cls.def(py::self + py::self);
    cls.def(py::self - py::self);
    cls.def(py::self * py::self);
    cls.def(py::self / py::self);

    // As for Float128: the compound operators return the held value by
    // reference and pybind11 hands back the object that already owns it.
    cls.def(py::self += py::self);
    cls.def(py::self -= py::self);
    cls.def(py::self *= py::self);
    cls.def(py::self /= py::self);

    // Additions after the members above, so that their overload order stays.
    cls.def("to_string", [](const complex128 &z, int digits) { return z.to_string(digits); });
    cls.def("extract", [](const complex128 &z) {
        double re_hi, re_lo, im_hi, im_lo;
        tandra_extract(z.data.real, &re_hi, &re_lo);
        tandra_extract(z.data.imag, &im_hi, &im_lo);
        return py::make_tuple(py::make_tuple(re_hi, re_lo), py::make_tuple(im_hi, im_lo));
    });

    fast_slots::install<complex128, false>(cls);
}

// The module functions, from tnd::function_table in its order; within a
// name, the Float128 form first, then the Complex128 forms.  Registered by
// address, without argument names: the parameters are positional only, and
// each accepts only an instance of its class (no conversion from float, int
// or complex is registered).
void register_functions(py::module_ &m)
{
    for (const tnd::function_entry &f : tnd::function_table) {
        if (f.real1 != nullptr)
            m.def(f.name, f.real1);
        if (f.real2 != nullptr)
            m.def(f.name, f.real2);
        if (f.test != nullptr)
            m.def(f.name, f.test);
        if (f.complex1 != nullptr)
            m.def(f.name, f.complex1);
        if (f.complex_to_real != nullptr)
            m.def(f.name, f.complex_to_real);
    }
}

// The implicit conversion to Complex128 from std::complex<double>, after the
// functions that take Complex128.  It reads its source only as an instance of
// a bound std::complex<double> type; the module binds none (and has no
// caster for Python's complex), so the conversion never succeeds and a
// Python complex is rejected wherever a Complex128 is expected.
void register_implicit_conversions(py::module_ &)
{
    py::implicitly_convertible<std::complex<double>, complex128>();
}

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
