# Every program and library links into one output folder, so the program finds its plug-ins and
# resources beside itself; the tests run through CTest over GoogleTest.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(Threads REQUIRED)
