// fast_slots.hpp -- lean CPython number slots for a pybind11 class whose
// operators are bound as py::self members.  Included only by
// tandra_python.cpp; everything here is generic over the held class T.
//
// pybind11 reaches an operator through the type's generic slot: a lookup of
// __add__, a bound call, the overload dispatcher with its two rounds and a
// generic cast of the result (about 250 ns for a + b).  When both operands are
// exactly of the class with a constructed value, the slots below do the same
// work directly: call the class's operator and wrap the result with the same
// pybind11 steps a moved return value takes (instance, heap value,
// registration, holder).  Every other case goes the generic way, so the
// Python members, their NotImplemented for foreign operands and their error
// messages are untouched.
//
// The slots are installed after the last operator member.  CPython resets a
// slot to its generic dispatcher whenever the matching dunder is assigned on
// the type, so a later definition of, say, __add__ silently drops the fast
// path instead of bypassing the new definition.
#ifndef TANDRA_PYTHON_FAST_SLOTS_HPP
#define TANDRA_PYTHON_FAST_SLOTS_HPP

#include <pybind11/pybind11.h>

namespace fast_slots {

namespace py = pybind11;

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
    static inline bool (*read_only)(const T *) = nullptr; // values the in-place slots leave to the members
    static inline unaryfunc negative_generic = nullptr;
    static inline richcmpfunc richcompare_generic = nullptr;
};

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
inline PyObject *call_special(PyObject *self, PyObject *name, PyObject *arg)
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
inline int method_is_overloaded(PyObject *left, PyObject *right, PyObject *name)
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
inline PyObject *binary_generic(PyObject *self, PyObject *other, const BinarySlot &s, binaryfunc ours)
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
    if (x != nullptr && y != nullptr && !(Slots<T>::read_only != nullptr && Slots<T>::read_only(x))) {
        apply_inplace<K>(*x, *y);
        Py_INCREF(a);
        return a;
    }
    return Slots<T>::inplace_generic[K](a, b); // calls __iop__ by name, no slot test
}

template <class T>
PyObject *fast_negative(PyObject *a)
{
    if (T *x = exact_value<T>(a))
        return new_object<T>(-*x);
    return Slots<T>::negative_generic(a);
}

template <class T>
PyObject *fast_richcompare(PyObject *a, PyObject *b, int op)
{
    T *x = exact_value<T>(a), *y = exact_value<T>(b);
    if (x == nullptr || y == nullptr)
        return Slots<T>::richcompare_generic(a, b, op);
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

// Installs the four binary and four in-place slots of T, and with
// `with_unary_and_compare` negation and the six comparisons too (for a class
// that binds them).  Leaves the generic slots alone when any of them is
// missing.  Values for which `read_only` holds are never changed by the
// in-place slots: their in-place operators go to the Python members.
template <class T, bool with_unary_and_compare, class Class>
void install(const Class &cls, bool (*read_only)(const T *) = nullptr)
{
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
    Slots<T>::read_only = read_only;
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
        Slots<T>::negative_generic = nb->nb_negative;
        nb->nb_negative = &fast_negative<T>;
        Slots<T>::richcompare_generic = type->tp_richcompare;
        type->tp_richcompare = &fast_richcompare<T>;
    }
    PyType_Modified(type);
}

} // namespace fast_slots

#endif // TANDRA_PYTHON_FAST_SLOTS_HPP
