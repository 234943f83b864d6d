# Shared by the build scripts: paths and the configure step.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

# configure <build dir> <cmake args...>: configures once, then only when asked.
configure() {
  local dir="$1"; shift
  if [ ! -f "$ROOT/$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
  fi
}

elapsed() { # elapsed <label> <start seconds>
  printf '%s took %ds\n' "$1" "$(( SECONDS - $2 ))" >&2
}

# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (CI) reuses what an earlier build compiled.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
# The test programs use a precompiled header: ccache caches what is built
# with it only when it may ignore the header's own defines and time macros.
export CCACHE_SLOPPINESS="pch_defines,time_macros"
