"""Construction, casts, promotion, printing and persistence of the dtypes."""

import io
import pickle
import subprocess
import sys
import warnings

import numpy as np
import pytest

import tandra
from npyutil import C128, F128, from_pairs, pairs, scalar_bits, tn


def bits_of(hi, lo):
    return np.array([hi, lo], dtype=np.float64).view(np.uint64)


def test_import_tandra_without_numpy():
    code = "import sys; sys.modules['numpy'] = None; import tandra; print(tandra.Float128(1.0))"
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.startswith("1.0000000000000000000000000000000")


def test_dtype_instances_and_scalars():
    assert tn.Float128DType() is F128 and F128.itemsize == 16 and F128.alignment == 16
    assert C128.itemsize == 32 and C128.alignment == 16
    assert F128.type is tn.float128 and C128.type is tn.complex128
    assert repr(F128) == "Float128DType()"
    x = np.array([tandra.Float128("0.1"), 2, 0.5], dtype=F128)
    assert isinstance(x[0], tn.float128)
    np.testing.assert_array_equal(pairs(x[:1])[0], scalar_bits(tandra.Float128("0.1")))
    # The scalar types are discovered as the dtypes without asking for them.
    assert np.array([tn.float128(1.0)]).dtype == F128
    assert np.array([tn.complex128(1.0, 2.0)]).dtype == C128
    with pytest.raises(TypeError):
        np.array([object()], dtype=F128)


# (value, hi, lo): integers beyond 2^53 are held exactly.
INTS = [
    (2**63 - 1, 2.0**63, -1.0),
    (-(2**63), -(2.0**63), 0.0),
    (2**53 + 1, 2.0**53, 1.0),
    (-(2**53) - 3, -(2.0**53) - 4, 1.0),
]


@pytest.mark.parametrize("value,hi,lo", INTS)
def test_int64_exact(value, hi, lo):
    x = np.array([value], dtype=np.int64).astype(F128)
    np.testing.assert_array_equal(pairs(x)[0], bits_of(hi, lo))
    assert x.astype(np.int64)[0] == value
    assert np.array([value], dtype=F128).astype(np.int64)[0] == value  # from a Python int


def test_uint64_and_small_integers():
    x = np.array([2**64 - 1], dtype=np.uint64).astype(F128)
    np.testing.assert_array_equal(pairs(x)[0], bits_of(2.0**64, -1.0))
    assert x.astype(np.uint64)[0] == 2**64 - 1
    for t in (np.int8, np.int16, np.int32, np.uint8, np.uint16, np.uint32, np.bool_):
        info = np.iinfo(t) if t is not np.bool_ else None
        vals = np.array([info.min, info.max, 0] if info else [True, False], dtype=t)
        np.testing.assert_array_equal(vals.astype(F128).astype(t), vals)


def test_floats_exact_and_narrowing_rounds_once():
    for t in (np.float16, np.float32, np.float64):
        v = np.array([np.finfo(t).tiny, np.finfo(t).max, -1 / 3, np.inf, -np.inf], dtype=t)
        np.testing.assert_array_equal(v.astype(F128).astype(t), v)
    assert np.isnan(np.array([np.nan], dtype=np.float32).astype(F128).astype(np.float64)[0])
    # hi is halfway between two floats (and two halves); lo decides.  Rounding
    # hi first would give the even neighbour.
    f_tie = 1.0 + 2.0**-24
    x = from_pairs([f_tie, f_tie], [1e-30, -1e-30])
    np.testing.assert_array_equal(x.astype(np.float32), [1.0 + 2.0**-23, 1.0])
    h_tie = 1.0 + 2.0**-11
    x = from_pairs([h_tie, h_tie], [1e-30, -1e-30])
    np.testing.assert_array_equal(x.astype(np.float16), [1.0 + 2.0**-10, 1.0])
    # float64: the double nearest to hi + lo.
    np.testing.assert_array_equal(from_pairs([1.0], [2.0**-60]).astype(np.float64), [1.0])


def test_longdouble_exact():
    if np.finfo(np.longdouble).nmant < 63:
        pytest.skip("long double is not the x87 extended format")
    v = np.longdouble(1) + np.longdouble(2.0**-60)
    x = np.array([v]).astype(F128)
    np.testing.assert_array_equal(pairs(x)[0], bits_of(1.0, 2.0**-60))
    assert x.astype(np.longdouble)[0] == v


def test_float_to_int_truncates_and_warns_like_numpy():
    x = np.array([2.75, -2.75, 1e300, np.nan], dtype=F128)
    with warnings.catch_warnings(record=True) as w:
        warnings.simplefilter("always")
        got = x.astype(np.int64)
    assert list(got[:2]) == [2, -2]
    assert any(issubclass(i.category, RuntimeWarning) for i in w)
    with warnings.catch_warnings(record=True):
        warnings.simplefilter("always")
        assert list(got[2:]) == list(np.array([1e300, np.nan]).astype(np.int64))
    # Truncation of a value just below an integer held as (n, -tiny).
    y = from_pairs([2.0**60], [-0.5])
    assert y.astype(np.int64)[0] == 2**60 - 1


def test_text_casts():
    x = np.array(["1.5", " -0.1 ", "inf", "nan", "1e-400"], dtype=F128)
    np.testing.assert_array_equal(pairs(x[:2]), [scalar_bits(tandra.Float128("1.5")),
                                                 scalar_bits(tandra.Float128("-0.1"))])
    assert np.isinf(x[2:3])[0] and np.isnan(x[3:4])[0]
    np.testing.assert_array_equal(np.array([b"0.25"]).astype(F128).astype(np.float64), [0.25])
    np.testing.assert_array_equal(np.array(["0.25", "3"]).astype(F128).astype(np.float64), [0.25, 3])
    for bad in (["abc"], ["1.5xyz"], [""], ["1,5"]):
        with pytest.raises(ValueError):
            np.array(bad).astype(F128)
        with pytest.raises(ValueError):
            np.array(bad, dtype=F128)
    text = np.array([tandra.Float128("0.1")], dtype=F128).astype(str)
    assert text[0] == str(tn.float128(tandra.Float128("0.1")))
    assert np.array(text).astype(F128)[0] == tandra.Float128("0.1")


def test_object_and_complex_casts():
    x = np.array([1.5, -2.0], dtype=F128)
    objs = x.astype(object)
    assert isinstance(objs[0], tn.float128) and objs[0] == tandra.Float128(1.5)
    np.testing.assert_array_equal(pairs(objs.astype(F128)), pairs(x))
    z = x.astype(C128)
    np.testing.assert_array_equal(pairs(tn.real(z)), pairs(x))
    np.testing.assert_array_equal(pairs(tn.imag(z)), pairs(np.zeros(2, dtype=F128)))
    np.testing.assert_array_equal(x.astype(np.complex128), [1.5, -2.0])
    c = np.array([1 + 2j, -3.5j], dtype=np.complex128)
    np.testing.assert_array_equal(c.astype(C128).astype(np.complex128), c)
    np.testing.assert_array_equal(c.astype(C128).astype(np.complex64), c.astype(np.complex64))


def test_promotion():
    for t in (np.bool_, np.int8, np.uint64, np.int64, np.float16, np.float32, np.float64, np.longdouble):
        assert np.result_type(F128, t) == F128
        assert np.result_type(C128, t) == C128
    for t in (np.complex64, np.complex128):
        assert np.result_type(F128, t) == C128
    assert np.result_type(F128, C128) == C128
    assert np.concatenate([np.ones(2, F128), np.arange(2)]).dtype == F128


def test_printing():
    x = np.array(["1", "-0.5", "0.1"], dtype=F128)
    assert repr(x) == "array([1.0, -0.5, 0.1], dtype=Float128DType128)"  # NumPy shows dtype.name
    assert np.array2string(x) == "[1.0 -0.5 0.1]"
    z = np.array([1 + 2j], dtype=C128)
    assert str(z) == "[(1+2j)]"


def test_pickle_save_load_and_view(values):
    z = values[:20].astype(C128)
    for a in (values, values.reshape(-1, 2)[:, ::-1], z):
        b = pickle.loads(pickle.dumps(a))
        assert b.dtype == a.dtype and b.shape == a.shape
        np.testing.assert_array_equal(np.ascontiguousarray(b).view(np.uint8),
                                      np.ascontiguousarray(a).view(np.uint8))
        buf = io.BytesIO()
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # the raw bytes and the dtype's name: no pickling
            np.save(buf, a, allow_pickle=False)
        buf.seek(0)
        c = np.load(buf, allow_pickle=False)
        assert c.dtype == a.dtype
        np.testing.assert_array_equal(np.ascontiguousarray(c).view(np.uint8),
                                      np.ascontiguousarray(a).view(np.uint8))
    assert pickle.loads(pickle.dumps(F128)) is F128
    words = values.view((np.float64, 2))
    assert words.shape == values.shape + (2,)
    back = np.ascontiguousarray(words).view(F128)
    assert back.shape == values.shape + (1,)
    np.testing.assert_array_equal(pairs(back[..., 0]), pairs(values))
