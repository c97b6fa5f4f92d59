#!/usr/bin/env bash
# Installs what building and testing tandra needs, idempotently:
#  - Debian packages: compilers, GoogleTest, Google Benchmark, MPFR, MPC, QD, clang, Node.js, Eigen 3 and
#    Boost (the generic-code tests), ccache (the test script's builds share their common objects)
#  - a CPython 3.13 virtual environment in .venv with the Python tools
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

log() { printf '[setup] %s\n' "$*" >&2; }

# ---- Debian packages --------------------------------------------------------
# nodejs runs pyright (its PyPI wheel carries the checker itself) for the stub tests.
APT_PACKAGES=(build-essential g++ libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev libgmp-dev libedit-dev
              libqd-dev clang libclang-rt-14-dev llvm nodejs libeigen3-dev libboost-dev libmpc-dev ccache)
missing=()
for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    log "installing Debian packages: ${missing[*]}"
    SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" </dev/null >/dev/null
fi

# ---- CPython 3.13 -----------------------------------------------------------
find_py313() {
    local c
    for c in "$(command -v python3.13 2>/dev/null || true)" \
             "$(pyenv root 2>/dev/null || echo "$HOME/.pyenv")"/versions/3.13*/bin/python3.13; do
        [ -n "$c" ] && [ -x "$c" ] && "$c" -c 'import sys; assert sys.version_info[:2] == (3, 13)' 2>/dev/null \
            && { echo "$c"; return 0; }
    done
    return 1
}
PY313=$(find_py313 || true)
if [ -z "$PY313" ]; then
    log "no CPython 3.13 found; trying Debian's python3.13"
    SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq python3.13 python3.13-venv python3.13-dev </dev/null >/dev/null
    PY313=$(find_py313)
fi

VENV=$ROOT/.venv
if [ ! -x "$VENV/bin/python" ] || ! "$VENV/bin/python" -c 'import sys; assert sys.version_info[:2] == (3, 13)' 2>/dev/null; then
    log "creating virtual environment with $PY313"
    rm -rf "$VENV"
    "$PY313" -m venv "$VENV"
fi
REQ=$ROOT/requirements-dev.txt
STAMP=$VENV/.requirements.sha
if [ ! -f "$STAMP" ] || [ "$(sha256sum "$REQ" | cut -d' ' -f1)" != "$(cat "$STAMP")" ]; then
    log "installing Python packages from requirements-dev.txt"
    "$VENV/bin/python" -m pip install -q --upgrade pip </dev/null
    "$VENV/bin/python" -m pip install -q -r "$REQ" </dev/null
    sha256sum "$REQ" | cut -d' ' -f1 > "$STAMP"
fi
