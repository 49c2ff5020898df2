# Script machine against Lua 5.4 on the same programs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA54 IMPORTED_TARGET lua54)
if(LUA54_FOUND)
  vq_benchmark(bench_script LIBS vq_kernel PkgConfig::LUA54)
endif()
