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
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "c_api.hpp"
#include "fast_slots.hpp"
#include "function_docs.hpp"
#include "tandra.hpp"
#include "tandra_complex.hpp"
#include "tandra_functions.hpp"
#include "tandra_text.h"

namespace py = pybind11;

namespace {

void register_float128(py::module_ &m);
void register_complex128(py::module_ &m);
void register_functions(py::module_ &m);
void register_implicit_conversions(py::module_ &m);
void register_constants(py::module_ &m);
void register_module_attributes(py::module_ &m);

} // namespace

PYBIND11_MODULE(tandra, m, py::multiple_interpreters::not_supported())
{
    m.doc() = "tandra: 128-bit double-double arithmetic module";
    register_float128(m);
    register_complex128(m);
    register_functions(m);
    register_implicit_conversions(m);
    register_constants(m);
    register_module_attributes(m);
    register_c_api(m); // tandra._C_API, for tandra_numpy (c_api.hpp)
}

// ---- argument and result types of the binding ------------------------------

// A str, bytes or bytearray argument of the text constructor, kept as the
// object itself: the reader needs its exact characters (white space is
// stripped by Python's rules for its type) and an error message shows it as
// given.  It accepts what pybind11's std::string caster accepts and shows
// the same name, str, in signatures.
struct NumberText {
    py::handle source;
};

// The result of a Float128 in-place operator: self, changed, or a new object
// when self is one of the read-only constants.  Shown as Float128 in
// signatures, as the reference to the held value it replaces was.
class Float128Result : public py::object {
    PYBIND11_OBJECT_DEFAULT(Float128Result, object, PyObject_Type)
    using object::object;
};

namespace pybind11::detail {

template <>
struct type_caster<NumberText> {
    PYBIND11_TYPE_CASTER(NumberText, const_name(PYBIND11_STRING_NAME));
    bool load(handle src, bool)
    {
        PyObject *o = src.ptr();
        if (o == nullptr || !(PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o)))
            return false;
        value.source = src;
        return true;
    }
};

template <>
struct handle_type_name<Float128Result> {
    static constexpr auto name = make_caster<tnd::float128>::name;
};

} // namespace pybind11::detail

namespace {

using tnd::complex128;
using tnd::float128;
using Float128Class = py::class_<float128, std::unique_ptr<float128>>;
using Complex128Class = py::class_<complex128, std::unique_ptr<complex128>>;

// ---- helpers of the register steps -------------------------------------------

// The held values of the four read-only constants (register_constants).
const float128 *constant_values[4] = {};

bool is_constant(const float128 *v)
{
    for (const float128 *c : constant_values) {
        if (v == c)
            return true;
    }
    return false;
}

// x op= y for the in-place members: changes self and returns it, except for
// a read-only constant, which stays as it is while the result is a new
// object (so `p = tandra.pi; p += x` rebinds p and leaves tandra.pi alone).
template <int K>
Float128Result float128_in_place(float128 &self, const float128 &other)
{
    if (is_constant(&self))
        return Float128Result(py::cast(fast_slots::apply<K>(self, other)));
    fast_slots::apply_inplace<K>(self, other);
    // pybind11 finds the object that owns self and returns it
    return Float128Result(py::cast(self, py::return_value_policy::copy));
}

[[noreturn]] void throw_not_a_number(py::handle source)
{
    throw py::value_error("could not convert string to Float128: " + std::string(py::repr(source)));
}

// Whether c is white space in bytes.strip()'s sense (ASCII only).
bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text of a str, bytes or bytearray without the white space around it:
// for str the characters str.isspace() accepts, for bytes and bytearray the
// ASCII ones.  A str with a non-ASCII character left raises ValueError (no
// number has one).
std::string stripped_number_text(py::handle source)
{
    PyObject *o = source.ptr();
    py::object ascii; // keeps the stripped str alive while its bytes are read
    const char *chars;
    Py_ssize_t len;
    if (PyUnicode_Check(o)) {
        Py_ssize_t begin = 0, end = PyUnicode_GET_LENGTH(o);
        while (begin < end && Py_UNICODE_ISSPACE(PyUnicode_READ_CHAR(o, begin)))
            ++begin;
        while (end > begin && Py_UNICODE_ISSPACE(PyUnicode_READ_CHAR(o, end - 1)))
            --end;
        ascii = py::reinterpret_steal<py::object>(PyUnicode_Substring(o, begin, end));
        if (!ascii)
            throw py::error_already_set();
        if (!PyUnicode_IS_ASCII(ascii.ptr()))
            throw_not_a_number(source); // no number has a non-ASCII character
        chars = PyUnicode_AsUTF8AndSize(ascii.ptr(), &len);
        if (chars == nullptr)
            throw py::error_already_set();
    } else {
        chars = PyBytes_Check(o) ? PyBytes_AS_STRING(o) : PyByteArray_AS_STRING(o);
        len = PyBytes_Check(o) ? PyBytes_GET_SIZE(o) : PyByteArray_GET_SIZE(o);
        while (len > 0 && is_ascii_space(*chars)) {
            ++chars;
            --len;
        }
        while (len > 0 && is_ascii_space(chars[len - 1]))
            --len;
    }
    // The readers need a terminated text; a bytes object has its NUL, a
    // stripped one may not end where its buffer does.
    return std::string(chars, static_cast<std::size_t>(len));
}

// The value of a text that is one number, with optional white space around
// it.  The number is read by tandra_from_string_end (its grammar: sign,
// digits with an optional point and exponent, nan, inf, infinity), so an
// accepted text has exactly the bits tandra_from_string gives it.  Anything
// else -- an empty text, text after the number, an embedded NUL, non-ASCII
// digits -- raises ValueError.
float128 float128_from_text(py::handle source)
{
    const std::string text = stripped_number_text(source);
    const char *end = nullptr;
    const tandra value = tandra_from_string_end(text.c_str(), &end);
    if (end == text.c_str() || end != text.c_str() + text.size())
        throw_not_a_number(source);
    return float128(value);
}

// from_string_exact's argument: str, bytes or bytearray, else TypeError.
void require_text(py::handle source, const char *cls)
{
    PyObject *o = source.ptr();
    if (!PyUnicode_Check(o) && !PyBytes_Check(o) && !PyByteArray_Check(o))
        throw py::type_error(std::string(cls) + ".from_string_exact() takes str, bytes or bytearray, not " +
                             std::string(py::str(py::type::handle_of(source).attr("__name__"))));
}

// The pair nearest the text's decimal value (tandra_from_string_exact), the
// same texts accepted as by the Float128 constructor.
float128 float128_from_text_exact(py::handle source)
{
    require_text(source, "Float128");
    const std::string text = stripped_number_text(source);
    const char *end = nullptr;
    const tandra value = tandra_from_string_exact(text.c_str(), &end);
    if (end == text.c_str() || end != text.c_str() + text.size())
        throw_not_a_number(source);
    return float128(value);
}

// "re + imi", "re - imi", "re" or "imi" with white space around it, each
// part read exactly (complex128::from_string_exact).
complex128 complex128_from_text_exact(py::handle source)
{
    require_text(source, "Complex128");
    const std::string text = stripped_number_text(source);
    const char *end = nullptr;
    const complex128 value = complex128::from_string_exact(text.c_str(), &end);
    if (end == text.c_str() || end != text.c_str() + text.size())
        throw py::value_error("could not convert string to Complex128: " + std::string(py::repr(source)));
    return value;
}

// The digit count of to_string_exact: 1 or more; past a million is refused
// rather than built (the exact expansion of a pair ends within 1,400
// digits, so more digits are only zeros).
int exact_digits_arg(int digits)
{
    if (digits < 1 || digits > 1000000)
        throw py::value_error("digits must be from 1 to 1000000, not " + std::to_string(digits));
    return digits;
}

// Pickle state of a Float128: extract()'s (hi, lo).
py::tuple float128_state(const float128 &x)
{
    double hi, lo;
    x.extract(hi, lo);
    return py::make_tuple(hi, lo);
}

float128 float128_from_state(py::handle state)
{
    PyObject *s = state.ptr();
    if (!PyTuple_Check(s) || PyTuple_GET_SIZE(s) != 2 || !PyFloat_Check(PyTuple_GET_ITEM(s, 0))
        || !PyFloat_Check(PyTuple_GET_ITEM(s, 1)))
        throw py::type_error("Float128 state must be a (hi, lo) pair of floats");
    return float128(tandra_from_hi_lo(PyFloat_AS_DOUBLE(PyTuple_GET_ITEM(s, 0)),
                                      PyFloat_AS_DOUBLE(PyTuple_GET_ITEM(s, 1))));
}

// ---- the register steps ----------------------------------------------------------

void register_float128(py::module_ &m)
{
    Float128Class cls(m, "Float128");

    // Constructors, tried in this order: without conversions a Python float
    // takes the second; ints, bools and objects with __float__/__index__ reach
    // it only in the converting round; str, bytes and bytearray take the third
    // in either round, and text that is not one number raises ValueError.
    cls.def(py::init<>());
    cls.def(py::init<double>());
    cls.def(py::init([](const NumberText &text) { return float128_from_text(text.source); }));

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

    // The compound operators change self and return it, so `x += y` keeps x
    // the same object; the read-only constants give a new object instead.
    cls.def("__iadd__", &float128_in_place<fast_slots::ADD>, py::is_operator());
    cls.def("__isub__", &float128_in_place<fast_slots::SUB>, py::is_operator());
    cls.def("__imul__", &float128_in_place<fast_slots::MUL>, py::is_operator());
    cls.def("__itruediv__", &float128_in_place<fast_slots::DIV>, py::is_operator());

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
    // The inverse of extract(): the two words as given, not renormalised.
    cls.def_static("from_hi_lo", [](double hi, double lo) { return float128(tandra_from_hi_lo(hi, lo)); },
                   py::arg("hi"), py::arg("lo"));
    // pickle, copy and deepcopy: the state is extract()'s pair of floats,
    // which pickle protocols 1 and up store as their 8 bytes (NaN payloads,
    // signs of zero and pairs out of normal form come back bit for bit).
    cls.def(py::pickle([](const float128 &x) { return float128_state(x); },
                       [](const py::tuple &state) { return float128_from_state(state); }));
    // Exact decimal text (tandra_text.h): the value's own digits rounded to
    // nearest, the shortest text that reads back to the same words, and the
    // correctly rounded reader.
    cls.def("to_string_exact", [](const float128 &x, int digits) { return x.to_string_exact(exact_digits_arg(digits)); },
            py::arg("digits"));
    cls.def("to_string_shortest", [](const float128 &x) { return x.to_string_shortest(); });
    cls.def_static("from_string_exact", [](py::object text) { return float128_from_text_exact(text); },
                   py::arg("text"));

    fast_slots::install<float128, true>(cls, &is_constant);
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
    // The state is the pair of Float128 states, as extract() gives it.
    cls.def(py::pickle(
        [](const complex128 &z) { return py::make_tuple(float128_state(z.real()), float128_state(z.imag())); },
        [](const py::tuple &state) {
            if (state.size() != 2)
                throw py::type_error("Complex128 state must be a pair of (hi, lo) pairs of floats");
            return complex128(float128_from_state(state[0]), float128_from_state(state[1]));
        }));
    cls.def("to_string_exact",
            [](const complex128 &z, int digits) { return z.to_string_exact(exact_digits_arg(digits)); },
            py::arg("digits"));
    cls.def("to_string_shortest", [](const complex128 &z) { return z.to_string_shortest(); });
    cls.def_static("from_string_exact", [](py::object text) { return complex128_from_text_exact(text); },
                   py::arg("text"));

    fast_slots::install<complex128, false>(cls);
}

// The module functions, from tnd::function_table in its order; within a
// name, the Float128 form first, then the Complex128 forms, each with its
// docstring from function_docs.hpp.  Registered by
// address, without argument names: the parameters are positional only, and
// each accepts only an instance of its class (no conversion from float, int
// or complex is registered).
void register_function_rows(py::module_ &m, const tnd::function_entry *rows, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        const tnd::function_entry &f = rows[k];
        const function_doc doc = doc_of(f.name);
        if (f.real1 != nullptr)
            m.def(f.name, f.real1, doc.real);
        if (f.real2 != nullptr)
            m.def(f.name, f.real2, doc.real);
        if (f.test != nullptr)
            m.def(f.name, f.test, doc.real);
        if (f.complex1 != nullptr)
            m.def(f.name, f.complex1, doc.complex);
        if (f.complex_to_real != nullptr)
            m.def(f.name, f.complex_to_real, doc.complex);
        if (f.complex2 != nullptr)
            m.def(f.name, f.complex2, doc.complex);
    }
}

// The 23 classic functions first, then log1p ... atanh and the Complex128
// forms of exp, log, sqrt and pow (appended to those names' overloads).
void register_functions(py::module_ &m)
{
    register_function_rows(m, tnd::function_table, std::size(tnd::function_table));
    register_function_rows(m, tnd::function_table_more, std::size(tnd::function_table_more));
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

// Independent copies of the class-layer constants, read-only: an in-place
// operator through any name bound to one leaves it unchanged and binds that
// name to a new object (float128_in_place).  Each object is kept alive for
// the life of the process, so no other value is ever allocated at the
// address that identifies it.
void register_constants(py::module_ &m)
{
    const struct {
        const char *name;
        const float128 &value;
    } constants[] = {{"pi", tnd::pi}, {"e", tnd::e}, {"sqrt2", tnd::sqrt2}, {"ln2", tnd::ln2}};
    static_assert(std::size(constants) == std::size(constant_values));
    for (std::size_t i = 0; i < std::size(constants); ++i) {
        py::object obj = py::cast(float128(constants[i].value));
        constant_values[i] = &obj.cast<float128 &>();
        obj.inc_ref(); // never released
        m.attr(constants[i].name) = obj;
    }
}

// Module attributes beyond the specified ones.
void register_module_attributes(py::module_ &m)
{
    m.attr("__version__") = TANDRA_VERSION;
}

} // namespace
