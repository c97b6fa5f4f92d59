/* tandra_capi.h -- the C-level interface of the module `tandra` for other
 * extension modules (tandra_numpy), published as the capsule
 * `tandra._C_API`.
 *
 * A Float128 (Complex128) object owns its value on the heap through the
 * binding library's holder, so only the module itself can make or read one
 * without going through Python calls.  The table below gives other modules
 * that ability at C speed:
 *
 *     const tandra_c_api *api = tandra_import_c_api();   // NULL + exception
 *     PyObject *x = api->float128_new(v);                // new reference
 *     tandra v; if (api->float128_read(obj, &v) == 1) ...
 *
 * float128_read / complex128_read accept instances of the class and of its
 * Python subclasses; they return 1 and store the value, or 0 (no exception
 * set) when obj is something else.  The *_new functions return a new
 * reference, or NULL with an exception set.
 *
 * The table's version grows when members are appended; a user checks that
 * `version` is at least the one it was built for. */
#ifndef TANDRA_CAPI_H
#define TANDRA_CAPI_H

#include <Python.h>

#include "tandra.h"
#include "tandra_complex.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TANDRA_C_API_NAME "tandra._C_API"
#define TANDRA_C_API_VERSION 1

typedef struct tandra_c_api {
    int version;
    PyTypeObject *float128_type;
    PyTypeObject *complex128_type;
    PyObject *(*float128_new)(tandra value);
    int (*float128_read)(PyObject *obj, tandra *value);
    PyObject *(*complex128_new)(tandra_complex value);
    int (*complex128_read)(PyObject *obj, tandra_complex *value);
} tandra_c_api;

/* Imports `tandra` and returns its table, or NULL with ImportError set. */
static inline const tandra_c_api *tandra_import_c_api(void)
{
    const tandra_c_api *api = (const tandra_c_api *)PyCapsule_Import(TANDRA_C_API_NAME, 0);
    if (api == NULL)
        return NULL;
    if (api->version < TANDRA_C_API_VERSION) {
        PyErr_Format(PyExc_ImportError, "tandra._C_API version %d is older than %d",
                     api->version, TANDRA_C_API_VERSION);
        return NULL;
    }
    return api;
}

#ifdef __cplusplus
}
#endif

#endif /* TANDRA_CAPI_H */
