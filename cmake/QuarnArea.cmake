# One library per area, built from every .cpp under the area's folder;
# FooTests.cpp files go into one test binary per area, FooBenchmark.cpp files
# into one benchmark program per area. Files under a "Testing" folder are test
# support and stay out of the library.
#
#   quarn_area(Core DEPS <areas/libraries the library links> TEST_DEPS <extra test libraries>)
function(quarn_area NAME)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_srcs ${all})
  list(FILTER lib_srcs EXCLUDE REGEX "(Tests|Benchmark)\\.cpp$")
  list(FILTER lib_srcs EXCLUDE REGEX "/Testing/")
  set(test_srcs ${all})
  list(FILTER test_srcs INCLUDE REGEX "Tests\\.cpp$")
  set(bench_srcs ${all})
  list(FILTER bench_srcs INCLUDE REGEX "Benchmark\\.cpp$")

  if(NOT lib_srcs)
    return() # an area whose first sources have not landed yet
  endif()
  add_library(Quarn${NAME} STATIC ${lib_srcs})
  target_include_directories(Quarn${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(Quarn${NAME} PUBLIC ${A_DEPS})

  if(test_srcs)
    add_executable(${NAME}Tests ${test_srcs})
    target_link_libraries(${NAME}Tests PRIVATE Quarn${NAME} QuarnTestMain ${A_TEST_DEPS} GTest::gmock)
    gtest_discover_tests(${NAME}Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  endif()
  if(bench_srcs)
    add_executable(${NAME}Benchmarks ${bench_srcs})
    target_link_libraries(${NAME}Benchmarks PRIVATE Quarn${NAME} QuarnBenchmarkMain benchmark::benchmark)
  endif()
endfunction()
