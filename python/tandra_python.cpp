// tandra_python.cpp -- the CPython 3.13 extension module `tandra`.
//
// One register function per piece, called by pybind11_init_tandra in a fixed
// order: later steps use types registered by earlier ones (a default argument
// that is a Float128 needs Float128 registered), and overloads of one name are
// tried in the order they were added.
//
// Every Float128 (Complex128) owns one heap-allocated tnd::float128
// (tnd::complex128) through a std::unique_ptr holder; the in-place operators
// change that value and hand back the same Python object.

#include <pybind11/operators.h>
#include <pybind11/pybind11.h>

#include <complex>
#include <memory>
#include <string>
#include <type_traits>

#include "tandra.hpp"
#include "tandra_complex.hpp"

namespace py = pybind11;

namespace {

using tnd::complex128;
using tnd::float128;
using Float128Class = py::class_<float128, std::unique_ptr<float128>>;
using Complex128Class = py::class_<complex128, std::unique_ptr<complex128>>;

std::string float128_to_string_digits(const float128 &x, int digits)
{
    // Same buffer as float128::to_string; the writer clamps digits to 1..60,
    // whose longest text (sign, 60 digits, point, exponent) fits.
    char buf[128];
    tandra_to_string_prec(buf, 128, x.data, digits);
    return std::string(buf);
}

// complex128::to_string at a chosen number of digits: the same sign rule (a
// zero, negative-zero or NaN imaginary part gets " + ") and layout.
std::string complex128_to_string_digits(const complex128 &z, int digits)
{
    const char *sign = z.imag() < float128(0.0) ? " - " : " + ";
    return float128_to_string_digits(z.real(), digits) + sign
           + float128_to_string_digits(tnd::abs(z.imag()), digits) + "i";
}

// ---- lean number slots ------------------------------------------------------
//
// pybind11 reaches an operator through the type's generic slot: a lookup of
// __add__, a bound call, the overload dispatcher with its two rounds and a
// generic cast of the result (about 250 ns for a + b).  When both operands are
// exactly of the class (Float128, or Complex128) with a constructed value, the
// slots below do the same work directly: call the class-layer operator and
// wrap the result with the same pybind11 steps a moved return value takes
// (instance, heap value, registration, holder).  Every other case goes the
// generic way, so the Python members, their NotImplemented for foreign
// operands and their error messages are untouched.
//
// The slots are installed after the last operator member.  CPython resets a
// slot to its generic dispatcher whenever the matching dunder is assigned on
// the type, so a later definition of, say, __add__ silently drops the fast
// path instead of bypassing the new definition.

struct BinarySlot {
    binaryfunc PyNumberMethods::*slot;
    const char *dunder;
    const char *rdunder;
    binaryfunc generic = nullptr; // CPython's dispatcher that pybind11 left in the slot
    PyObject *name = nullptr;
    PyObject *rname = nullptr;
};

enum { ADD, SUB, MUL, DIV, N_BINARY };

// The state of one class's slots: its type, its pybind11 type record and the
// generic slots it replaced.
template <class T>
struct Slots {
    static inline PyTypeObject *type = nullptr;
    static inline const py::detail::type_info *tinfo = nullptr;
    static inline BinarySlot binary[N_BINARY] = {
        {&PyNumberMethods::nb_add, "__add__", "__radd__"},
        {&PyNumberMethods::nb_subtract, "__sub__", "__rsub__"},
        {&PyNumberMethods::nb_multiply, "__mul__", "__rmul__"},
        {&PyNumberMethods::nb_true_divide, "__truediv__", "__rtruediv__"},
    };
    static inline binaryfunc inplace_generic[N_BINARY] = {};
};

unaryfunc negative_generic;
richcmpfunc richcompare_generic;

// The held value of an exact T whose holder is constructed, else null
// (subclass instances, foreign objects, instances made by __new__ alone).
template <class T>
inline T *exact_value(PyObject *o)
{
    if (Py_TYPE(o) != Slots<T>::type)
        return nullptr;
    auto *inst = reinterpret_cast<py::detail::instance *>(o);
    if (!inst->simple_layout || !inst->simple_holder_constructed)
        return nullptr;
    return static_cast<T *>(inst->simple_value_holder[0]);
}

// A new Python object owning a heap copy of v: the steps of pybind11's move
// cast without its type lookup and its search for an existing instance (a
// new heap object cannot have one).
template <class T>
PyObject *new_object(const T &v)
{
    PyObject *self = py::detail::make_new_instance(Slots<T>::type);
    if (self == nullptr)
        return nullptr;
    auto *inst = reinterpret_cast<py::detail::instance *>(self);
    try {
        inst->owned = true;
        inst->simple_value_holder[0] = new T(v);
        Slots<T>::tinfo->init_instance(inst, nullptr);
    } catch (...) {
        Py_DECREF(self);
        if (!PyErr_Occurred())
            PyErr_NoMemory();
        return nullptr;
    }
    return self;
}

// Calls type(self).<name>(self, arg) the way CPython's slot dispatchers do;
// NotImplemented when the type has no such member.
PyObject *call_special(PyObject *self, PyObject *name, PyObject *arg)
{
    PyObject *func = _PyType_Lookup(Py_TYPE(self), name); // borrowed
    if (func == nullptr)
        Py_RETURN_NOTIMPLEMENTED;
    Py_INCREF(func);
    PyObject *r;
    descrgetfunc get = Py_TYPE(func)->tp_descr_get;
    if (PyType_HasFeature(Py_TYPE(func), Py_TPFLAGS_METHOD_DESCRIPTOR)) {
        PyObject *args[2] = {self, arg}; // unbound method: self goes first
        r = PyObject_Vectorcall(func, args, 2, nullptr);
    } else if (get != nullptr) {
        PyObject *bound = get(func, self, reinterpret_cast<PyObject *>(Py_TYPE(self)));
        r = bound == nullptr ? nullptr : PyObject_CallOneArg(bound, arg);
        Py_XDECREF(bound);
    } else {
        r = PyObject_CallOneArg(func, arg);
    }
    Py_DECREF(func);
    return r;
}

// Whether type(right).<name> differs from type(left).<name> (CPython's rule
// for trying a subclass's reflected method first).
int method_is_overloaded(PyObject *left, PyObject *right, PyObject *name)
{
    PyObject *b = nullptr, *a = nullptr;
    if (PyObject_GetOptionalAttr(reinterpret_cast<PyObject *>(Py_TYPE(right)), name, &b) < 0)
        return -1;
    if (b == nullptr)
        return 0;
    if (PyObject_GetOptionalAttr(reinterpret_cast<PyObject *>(Py_TYPE(left)), name, &a) < 0) {
        Py_DECREF(b);
        return -1;
    }
    if (a == nullptr) {
        Py_DECREF(b);
        return 1;
    }
    int ok = PyObject_RichCompareBool(a, b, Py_NE);
    Py_DECREF(a);
    Py_DECREF(b);
    return ok;
}

// CPython's binary dispatcher for a type with a Python-level __op__, where the
// slot `ours` counts as that dispatcher: the order of __op__ and __rop__
// calls, and their results, stay those of the generic slot.  The other
// class's lean slot counts as a foreign C slot, as CPython would treat it;
// CPython's binary_op1 calls that slot itself.
PyObject *binary_generic(PyObject *self, PyObject *other, const BinarySlot &s, binaryfunc ours)
{
    auto dispatches = [&](PyTypeObject *t) {
        if (t->tp_as_number == nullptr)
            return false;
        binaryfunc f = t->tp_as_number->*s.slot;
        return f == ours || f == s.generic;
    };
    bool do_other = Py_TYPE(self) != Py_TYPE(other) && dispatches(Py_TYPE(other));
    if (dispatches(Py_TYPE(self))) {
        if (do_other && PyType_IsSubtype(Py_TYPE(other), Py_TYPE(self))) {
            int ok = method_is_overloaded(self, other, s.rname);
            if (ok < 0)
                return nullptr;
            if (ok) {
                PyObject *r = call_special(other, s.rname, self);
                if (r != Py_NotImplemented)
                    return r;
                Py_DECREF(r);
                do_other = false;
            }
        }
        PyObject *r = call_special(self, s.name, other);
        if (r != Py_NotImplemented || Py_TYPE(other) == Py_TYPE(self))
            return r;
        Py_DECREF(r);
    }
    if (do_other)
        return call_special(other, s.rname, self);
    Py_RETURN_NOTIMPLEMENTED;
}

template <int K, class T>
T apply(const T &a, const T &b)
{
    if constexpr (K == ADD)
        return a + b;
    else if constexpr (K == SUB)
        return a - b;
    else if constexpr (K == MUL)
        return a * b;
    else
        return a / b;
}

template <int K, class T>
void apply_inplace(T &a, const T &b)
{
    if constexpr (K == ADD)
        a += b;
    else if constexpr (K == SUB)
        a -= b;
    else if constexpr (K == MUL)
        a *= b;
    else
        a /= b;
}

template <class T, int K>
PyObject *fast_binary(PyObject *a, PyObject *b)
{
    T *x = exact_value<T>(a), *y = exact_value<T>(b);
    if (x != nullptr && y != nullptr)
        return new_object<T>(apply<K>(*x, *y));
    return binary_generic(a, b, Slots<T>::binary[K], &fast_binary<T, K>);
}

template <class T, int K>
PyObject *fast_inplace(PyObject *a, PyObject *b)
{
    T *x = exact_value<T>(a), *y = exact_value<T>(b);
    if (x != nullptr && y != nullptr) {
        apply_inplace<K>(*x, *y);
        Py_INCREF(a);
        return a;
    }
    return Slots<T>::inplace_generic[K](a, b); // calls __iop__ by name, no slot test
}

PyObject *fast_negative(PyObject *a)
{
    if (float128 *x = exact_value<float128>(a))
        return new_object<float128>(-*x);
    return negative_generic(a);
}

PyObject *fast_richcompare(PyObject *a, PyObject *b, int op)
{
    float128 *x = exact_value<float128>(a), *y = exact_value<float128>(b);
    if (x == nullptr || y == nullptr)
        return richcompare_generic(a, b, op);
    bool r;
    switch (op) {
    case Py_EQ: r = *x == *y; break;
    case Py_NE: r = *x != *y; break;
    case Py_LT: r = *x < *y; break;
    case Py_LE: r = *x <= *y; break;
    case Py_GT: r = *x > *y; break;
    case Py_GE: r = *x >= *y; break;
    default: Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong(r);
}

// Installs the four binary and four in-place slots of T, and for Float128
// negation and comparison too (Complex128 binds neither).  Leaves the generic
// slots alone when any of them is missing.
template <class T, class Class>
void install_fast_slots(const Class &cls)
{
    constexpr bool with_unary_and_compare = std::is_same_v<T, float128>;
    auto *type = reinterpret_cast<PyTypeObject *>(cls.ptr());
    const py::detail::type_info *tinfo = py::detail::get_type_info(typeid(T));
    PyNumberMethods *nb = type->tp_as_number;
    binaryfunc fast[N_BINARY] = {&fast_binary<T, ADD>, &fast_binary<T, SUB>,
                                 &fast_binary<T, MUL>, &fast_binary<T, DIV>};
    binaryfunc PyNumberMethods::*inplace[N_BINARY] = {
        &PyNumberMethods::nb_inplace_add, &PyNumberMethods::nb_inplace_subtract,
        &PyNumberMethods::nb_inplace_multiply, &PyNumberMethods::nb_inplace_true_divide};
    binaryfunc fast_in[N_BINARY] = {&fast_inplace<T, ADD>, &fast_inplace<T, SUB>,
                                    &fast_inplace<T, MUL>, &fast_inplace<T, DIV>};
    if (tinfo == nullptr || nb == nullptr)
        return; // nothing to speed up: keep the generic slots
    if (with_unary_and_compare && (type->tp_richcompare == nullptr || nb->nb_negative == nullptr))
        return;
    for (int k = 0; k < N_BINARY; ++k) {
        if (nb->*Slots<T>::binary[k].slot == nullptr || nb->*inplace[k] == nullptr)
            return;
    }
    Slots<T>::type = type;
    Slots<T>::tinfo = tinfo;
    for (int k = 0; k < N_BINARY; ++k) {
        BinarySlot &s = Slots<T>::binary[k];
        s.name = PyUnicode_InternFromString(s.dunder);
        s.rname = PyUnicode_InternFromString(s.rdunder);
        if (s.name == nullptr || s.rname == nullptr)
            throw py::error_already_set();
        s.generic = nb->*s.slot;
        nb->*s.slot = fast[k];
        Slots<T>::inplace_generic[k] = nb->*inplace[k];
        nb->*inplace[k] = fast_in[k];
    }
    if constexpr (with_unary_and_compare) {
        negative_generic = nb->nb_negative;
        nb->nb_negative = &fast_negative;
        richcompare_generic = type->tp_richcompare;
        type->tp_richcompare = &fast_richcompare;
    }
    PyType_Modified(type);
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

    install_fast_slots<float128>(cls);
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
    cls.def("to_string", &complex128_to_string_digits);
    cls.def("extract", [](const complex128 &z) {
        double re_hi, re_lo, im_hi, im_lo;
        tandra_extract(z.data.real, &re_hi, &re_lo);
        tandra_extract(z.data.imag, &im_hi, &im_lo);
        return py::make_tuple(py::make_tuple(re_hi, re_lo), py::make_tuple(im_hi, im_lo));
    });

    install_fast_slots<complex128>(cls);
}

// The module functions, each name's overloads in their order (Float128 first,
// then Complex128).  Registered by address, without argument names: the
// parameters are positional only, and each accepts only an instance of its
// class (no conversion from float, int or complex is registered).
void register_functions(py::module_ &m)
{
    using Real1 = float128 (*)(float128);
    using Real2 = float128 (*)(float128, float128);
    using Test = bool (*)(float128);
    using Cplx1 = complex128 (*)(const complex128 &);
    using Magn = float128 (*)(const complex128 &);

    m.def("exp", static_cast<Real1>(&tnd::exp));
    m.def("log", static_cast<Real1>(&tnd::log));
    m.def("pow", static_cast<Real2>(&tnd::pow));   // base, exponent
    m.def("sin", static_cast<Real1>(&tnd::sin));
    m.def("sin", static_cast<Cplx1>(&tnd::sin));
    m.def("cos", static_cast<Real1>(&tnd::cos));
    m.def("cos", static_cast<Cplx1>(&tnd::cos));
    m.def("tan", static_cast<Real1>(&tnd::tan));
    m.def("tan", static_cast<Cplx1>(&tnd::tan));
    m.def("sinh", static_cast<Real1>(&tnd::sinh));
    m.def("sinh", static_cast<Cplx1>(&tnd::sinh));
    m.def("cosh", static_cast<Real1>(&tnd::cosh));
    m.def("cosh", static_cast<Cplx1>(&tnd::cosh));
    m.def("tanh", static_cast<Real1>(&tnd::tanh));
    m.def("tanh", static_cast<Cplx1>(&tnd::tanh));
    m.def("sqrt", static_cast<Real1>(&tnd::sqrt));
    m.def("abs", static_cast<Real1>(&tnd::abs));
    m.def("abs", static_cast<Magn>(&tnd::abs));    // the magnitude, a Float128
    m.def("floor", static_cast<Real1>(&tnd::floor));
    m.def("ceil", static_cast<Real1>(&tnd::ceil));
    m.def("trunc", static_cast<Real1>(&tnd::trunc));
    m.def("round", static_cast<Real1>(&tnd::round));
    m.def("fmod", static_cast<Real2>(&tnd::fmod)); // dividend, divisor
    m.def("atan", static_cast<Real1>(&tnd::atan));
    m.def("atan2", static_cast<Real2>(&tnd::atan2)); // y, x
    m.def("asin", static_cast<Real1>(&tnd::asin));
    m.def("acos", static_cast<Real1>(&tnd::acos));
    m.def("isnan", static_cast<Test>(&tnd::isnan));
    m.def("isinf", static_cast<Test>(&tnd::isinf));
    m.def("abs_sqr", static_cast<Magn>(&tnd::abs_sqr));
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

PYBIND11_MODULE(tandra, m, py::multiple_interpreters::not_supported())
{
    m.doc() = "tandra: 128-bit double-double arithmetic module";
    register_float128(m);
    register_complex128(m);
    register_functions(m);
    register_implicit_conversions(m);
    register_constants(m);
}
