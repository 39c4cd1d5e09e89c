# Sourced by the build scripts: sets `launcher` to the CMake options that
# compile through ccache when it is installed, with paths relative to the
# checkout so that clones in other folders share the cache.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
  # The test programs use precompiled headers, which ccache caches only with
  # this sloppiness: the header is made just before the compiles that use it.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
