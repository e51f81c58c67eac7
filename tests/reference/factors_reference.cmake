# The exact-arithmetic model of the factor computation (GMP rationals): the one declaration of the
# library that the reference sweeps and the fuzz targets hold the core to. Included by
# tests/reference/ and by fuzz/, which a fuzzing build configures without tests/.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GMPXX REQUIRED IMPORTED_TARGET gmpxx)

add_library(factors_reference STATIC ${CMAKE_CURRENT_LIST_DIR}/reference_factors.cpp)
target_include_directories(factors_reference PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(factors_reference PUBLIC PkgConfig::GMPXX)
