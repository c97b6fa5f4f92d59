// c_api.hpp -- the capsule `tandra._C_API` (see tandra_capi.h): making and
// reading Float128 and Complex128 objects from C, for tandra_numpy's item
// access and object casts.  Included by tandra_python.cpp and registered as
// the module's last step, after the classes exist.
#ifndef TANDRA_PYTHON_C_API_HPP
#define TANDRA_PYTHON_C_API_HPP

#include <pybind11/pybind11.h>

#include "fast_slots.hpp"
#include "tandra.hpp"
#include "tandra_capi.h"
#include "tandra_complex.hpp"

namespace tandra_c_api_impl {

namespace py = pybind11;

template <class T>
struct ClassRecord {
    static inline PyTypeObject *type = nullptr;
};

// A new object of the bound class T owning a heap copy of v: the fast
// slots' constructor (their class record is set when the class is bound,
// before this step).
template <class T>
PyObject *make(const T &v)
{
    return fast_slots::new_object(v);
}

// The value held by an instance of T (or of a Python subclass), else null.
// An instance whose __init__ has not run holds no value and is refused.
template <class T>
const T *held(PyObject *o)
{
    if (!PyObject_TypeCheck(o, ClassRecord<T>::type))
        return nullptr;
    auto *inst = reinterpret_cast<py::detail::instance *>(o);
    if (inst->simple_layout)
        return inst->simple_holder_constructed ? static_cast<const T *>(inst->simple_value_holder[0])
                                               : nullptr;
    try {
        return &py::handle(o).cast<const T &>();
    } catch (...) {
        PyErr_Clear();
        return nullptr;
    }
}

inline PyObject *float128_new(tandra v) { return make(tnd::float128(v)); }
inline PyObject *complex128_new(tandra_complex v) { return make(tnd::complex128(v)); }

inline int float128_read(PyObject *o, tandra *v)
{
    const tnd::float128 *x = held<tnd::float128>(o);
    if (x == nullptr)
        return 0;
    *v = x->data;
    return 1;
}

inline int complex128_read(PyObject *o, tandra_complex *v)
{
    const tnd::complex128 *z = held<tnd::complex128>(o);
    if (z == nullptr)
        return 0;
    *v = z->data;
    return 1;
}

} // namespace tandra_c_api_impl

// Publishes the table as tandra._C_API.  The table is static: the module is
// never unloaded once imported (it does not support subinterpreters).
inline void register_c_api(pybind11::module_ &m)
{
    namespace impl = tandra_c_api_impl;
    namespace py = pybind11;
    impl::ClassRecord<tnd::float128>::type =
        reinterpret_cast<PyTypeObject *>(m.attr("Float128").ptr());
    impl::ClassRecord<tnd::complex128>::type =
        reinterpret_cast<PyTypeObject *>(m.attr("Complex128").ptr());
    static const tandra_c_api table = {
        TANDRA_C_API_VERSION,
        impl::ClassRecord<tnd::float128>::type,
        impl::ClassRecord<tnd::complex128>::type,
        &impl::float128_new,
        &impl::float128_read,
        &impl::complex128_new,
        &impl::complex128_read,
    };
    m.attr("_C_API") = py::capsule(&table, TANDRA_C_API_NAME);
}

#endif // TANDRA_PYTHON_C_API_HPP
