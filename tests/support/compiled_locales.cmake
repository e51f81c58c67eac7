# Locales compiled once for a whole test run, not once per test case: a ctest fixture.
#
#   factors_compiled_locales(system_locales ${CMAKE_CURRENT_BINARY_DIR}/locales de_DE ps_AF)
#   gtest_discover_tests(calc_tests PROPERTIES ${factors_compiled_locales_properties})
#
# compiles the system's locale sources de_DE and ps_AF into the directory as de_DE.UTF-8 and
# ps_AF.UTF-8 before any test that requires the fixture runs; such a test finds the directory in
# FACTORS_TEST_LOCALES (tests/support/numeric_locale.h reads it). A source that is missing, or a
# missing localedef, fails the fixture and with it the tests that need it.
function(factors_compiled_locales fixture directory)
  add_test(NAME ${fixture}_compile
           COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/compile_locales.sh ${directory} ${ARGN})
  set_tests_properties(${fixture}_compile PROPERTIES FIXTURES_SETUP ${fixture})
  set(factors_compiled_locales_properties
      FIXTURES_REQUIRED ${fixture} ENVIRONMENT FACTORS_TEST_LOCALES=${directory} PARENT_SCOPE)
endfunction()
