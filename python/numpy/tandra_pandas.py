"""pandas columns of Float128: an ExtensionDtype and ExtensionArray backed by
a NumPy array of tandra_numpy.Float128DType.

pandas takes a NumPy dtype of kind 'V' for a compound (structured) type, so
the NumPy dtype cannot be a column's dtype itself; this extension type is.
Reach it through ``tandra_numpy.pandas_dtype()`` (which imports this module,
so pandas is imported only when it is asked for):

    s = pd.Series(values, dtype=tandra_numpy.pandas_dtype())

Every operation runs the NumPy ufuncs and reductions of the dtype on the
backing array, so its results have their bits; ``to_numpy()`` returns that
array (the values exactly).  Missing values are NaN, as in a float64 column.

pandas turns a NumPy floating scalar operand into a Python float before an
operation reaches the column (``s * tandra_numpy.float128("0.1")`` computes
with the double 0.1); a ``tandra.Float128``, a text-built Series or a
1-element array keeps every bit.  ``describe()`` gives its statistics as a
column of this dtype (see _describe_float128 below).
"""

import numpy as np
import pandas as pd
from pandas.api.extensions import ExtensionArray, ExtensionDtype, register_extension_dtype, take
from pandas.core.arraylike import OpsMixin  # the operators, routed to _arith_method / _cmp_method

import tandra
import tandra_numpy as tn

F128 = tn.Float128DType()
NAN = tn.float128("nan")

__all__ = ["Float128PandasDtype", "Float128Array"]


@register_extension_dtype
class Float128PandasDtype(ExtensionDtype):
    """The pandas dtype of a Float128 column (name "tandra_float128")."""

    name = "tandra_float128"
    type = tn.float128
    kind = "f"
    na_value = NAN
    _is_numeric = True

    @classmethod
    def construct_array_type(cls):
        return Float128Array

    @property
    def numpy_dtype(self):
        return F128


def _values(obj):
    """A NumPy operand of obj: the backing array of ours, arrays and scalars as they are."""
    if isinstance(obj, (pd.Series, pd.Index)):
        obj = obj.array
    if isinstance(obj, Float128Array):
        return obj._data
    if isinstance(obj, ExtensionArray):
        return obj.to_numpy()
    if isinstance(obj, tandra.Float128):
        return tn.float128(obj)
    return obj


def _element(v):
    """One value as a float128: pandas' missing values become NaN."""
    if v is None or v is pd.NA or (isinstance(v, float) and v != v):
        return NAN
    return v


class Float128Array(OpsMixin, ExtensionArray):
    """A 1-D column of Float128 values held in a NumPy array of Float128DType."""

    def __init__(self, values, copy=False):
        data = np.array(values, dtype=F128, copy=copy) if copy else np.asarray(values, dtype=F128)
        if data.ndim != 1:
            raise ValueError("Float128Array holds a 1-D array")
        self._data = data

    # ---- construction ----
    @classmethod
    def _from_sequence(cls, scalars, *, dtype=None, copy=False):
        if isinstance(scalars, Float128Array):
            return scalars.copy() if copy else scalars
        if isinstance(scalars, np.ndarray) and scalars.dtype != object:
            return cls(scalars, copy=copy)
        return cls(np.array([_element(v) for v in scalars], dtype=F128))

    @classmethod
    def _from_sequence_of_strings(cls, strings, *, dtype=None, copy=False):
        return cls(np.array([str(s) for s in strings], dtype=F128))

    @classmethod
    def _from_factorized(cls, values, original):
        return cls(np.array(list(values), dtype=F128))

    @classmethod
    def _concat_same_type(cls, to_concat):
        return cls(np.concatenate([a._data for a in to_concat]))

    # ---- the array protocol ----
    @property
    def dtype(self):
        return Float128PandasDtype()

    def __len__(self):
        return len(self._data)

    def __getitem__(self, item):
        if isinstance(item, tuple) and len(item) == 1:
            item = item[0]
        item = pd.api.indexers.check_array_indexer(self, item) if not isinstance(item, (int, np.integer, slice)) else item
        r = self._data[item]
        return r if isinstance(r, tn.float128) else type(self)(r)

    def __setitem__(self, key, value):
        if not isinstance(key, (int, np.integer, slice)):
            key = pd.api.indexers.check_array_indexer(self, key)
        value = _values(value)
        if isinstance(value, (list, tuple)):
            value = [_element(v) for v in value]
        elif not isinstance(value, np.ndarray):
            value = _element(value)
        self._data[key] = value

    def __array__(self, dtype=None, copy=None):
        if dtype is None or np.dtype(dtype) == F128:
            return self._data.copy() if copy else self._data
        return self._data.astype(dtype)

    @property
    def nbytes(self):
        return self._data.nbytes

    def isna(self):
        return np.isnan(self._data)

    def copy(self):
        return type(self)(self._data.copy())

    def take(self, indices, *, allow_fill=False, fill_value=None):
        fill = NAN if fill_value is None or fill_value is pd.NA else fill_value
        words = self._data.view((np.float64, 2))
        fill_words = np.array([fill], dtype=F128).view((np.float64, 2))[0]
        taken = take(words, indices, allow_fill=allow_fill, fill_value=0.0, axis=0)
        if allow_fill:
            taken[np.asarray(indices) == -1] = fill_words
        return type(self)(np.ascontiguousarray(taken).view(F128)[:, 0])

    def to_numpy(self, dtype=None, copy=False, na_value=pd.api.extensions.no_default):
        data = self._data if dtype is None else self._data.astype(dtype)
        if na_value is not pd.api.extensions.no_default:
            data = data.copy() if data is self._data else data
            data[np.isnan(self._data)] = na_value
        return data.copy() if copy and data is self._data else data

    def astype(self, dtype, copy=True):
        if isinstance(dtype, Float128PandasDtype):
            return self.copy() if copy else self
        if isinstance(dtype, ExtensionDtype):
            return dtype.construct_array_type()._from_sequence(self._data.astype(object), dtype=dtype)
        return self._data.astype(dtype)

    def _values_for_argsort(self):
        return self._data

    def _values_for_factorize(self):
        return self._data.astype(object), NAN

    def _formatter(self, boxed=False):
        return str

    # ---- arithmetic and comparisons: the ufuncs on the backing arrays ----
    def _arith_method(self, other, op):
        result = op(self._data, _values(other))
        if isinstance(result, tuple):  # divmod
            return tuple(type(self)(r) for r in result)
        return type(self)(result) if result.dtype == F128 else result

    def __neg__(self):
        return type(self)(-self._data)

    def __pos__(self):
        return type(self)(+self._data)

    def __abs__(self):
        return type(self)(np.abs(self._data))

    def _cmp_method(self, other, op):
        return np.asarray(op(self._data, _values(other)), dtype=bool)

    # ---- reductions ----
    def _reduce(self, name, *, skipna=True, keepdims=False, **kwargs):
        data = self._data[~np.isnan(self._data)] if skipna else self._data
        result = _reduction(name, data, kwargs.get("ddof", 1))
        return type(self)([result]) if keepdims else result

    def _quantile(self, qs, interpolation):
        data = np.sort(self._data[~np.isnan(self._data)])
        return type(self)([_quantile_sorted(data, float(q)) for q in qs])

    def _groupby_op(self, *, how, has_dropped_na, min_count, ngroups, ids, **kwargs):
        names = {"sum": "sum", "prod": "prod", "min": "min", "max": "max", "mean": "mean",
                 "var": "var", "std": "std", "median": "median"}
        if how not in names:
            raise NotImplementedError(f"groupby {how} of a Float128 column")
        out = np.empty(ngroups, dtype=F128)
        for g in range(ngroups):
            part = self._data[ids == g]
            part = part[~np.isnan(part)]
            out[g] = _reduction(names[how], part, kwargs.get("ddof", 1))
        return type(self)(out)


def _quantile_sorted(data, q):
    """NumPy's 'linear' quantile of sorted values, in Float128: x[j] + (x[j+1] - x[j]) * g, where
    j + g = (n - 1) q is formed in double-double (exact for n <= 2^53: a double times an
    integer), so the weight g is not rounded to a double."""
    n = len(data)
    if n == 0:
        return NAN
    pos = tn.float128(q) * (n - 1)
    j = int(np.floor(pos))
    if j >= n - 1:
        return data[n - 1]
    g = pos - j
    return data[j] + (data[j + 1] - data[j]) * g


def _reduction(name, data, ddof):
    """One reduction of a Float128 vector, computed with the dtype's ufuncs."""
    n = len(data)
    if name == "sum":
        return np.sum(data)
    if name == "prod":
        return np.prod(data)
    if name in ("min", "max"):
        return (np.min if name == "min" else np.max)(data) if n else NAN
    if name == "mean":
        return np.sum(data) / n if n else NAN
    if name in ("var", "std"):
        if n - ddof <= 0:
            return NAN
        d = data - np.sum(data) / n
        var = np.sum(d * d) / (n - ddof)
        return np.sqrt(var) if name == "std" else var
    if name == "median":
        return _quantile_sorted(np.sort(data), 0.5)
    if name in ("any", "all"):
        return bool((np.any if name == "any" else np.all)(data != 0))
    if name == "count":
        return n
    raise TypeError(f"cannot perform {name} with type {F128}")


def _describe_float128(series, percentiles):
    """describe() of a Float128 column: count, mean, std, min, the percentiles and max, each the
    column's own reduction (its bits), as a Float128 column (the count exactly)."""
    from pandas.core.methods import describe as describe_module

    quantiles = series.quantile(percentiles).tolist() if len(percentiles) else []
    index = ["count", "mean", "std", "min", *describe_module.format_percentiles(percentiles), "max"]
    stats = [series.count(), series.mean(), series.std(), series.min(), *quantiles, series.max()]
    return pd.Series(Float128Array(np.array(stats, dtype=F128)), index=index, name=series.name)


def _install_describe():
    """pandas' describe() hands every numeric extension column to its describe_numeric_1d, which
    puts the statistics into a Float64 column; that column refuses Float128 values (NumPy gives
    them a dtype of kind 'V'), and pandas offers the extension array no hook.  So the function
    pandas looks up at each call is wrapped: Float128 columns go to _describe_float128, every
    other column to pandas' own function, unchanged.  A pandas without that function keeps its
    own describe (which then raises TypeError for these columns)."""
    try:
        from pandas.core.methods import describe as describe_module
    except ImportError:
        return
    pandas_describe = getattr(describe_module, "describe_numeric_1d", None)
    if pandas_describe is None or getattr(pandas_describe, "wraps_for_float128", False):
        return

    def describe_numeric_1d(series, percentiles):
        if isinstance(series.dtype, Float128PandasDtype):
            return _describe_float128(series, percentiles)
        return pandas_describe(series, percentiles)

    describe_numeric_1d.wraps_for_float128 = True
    describe_module.describe_numeric_1d = describe_numeric_1d


_install_describe()
