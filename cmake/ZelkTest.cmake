# With GCC, ZELK_ODR_CHECK=ON links the test programs with link-time
# optimisation, which compares the classes of the same name in the files of a
# program and fails on one defined differently (a clash the plain link
# accepts silently).
option(ZELK_ODR_CHECK "Fail on classes defined differently in two files of a test program" OFF)

# Seconds one test case may take (the slowest take under a minute in the plain
# build on a busy machine; the sanitizer build runs them several times slower).
if(ZELK_SANITIZE)
  set(ZELK_TEST_TIMEOUT 1200)
else()
  set(ZELK_TEST_TIMEOUT 300)
endif()

# zelk_add_test(NAME sources... LIBS libs...)
# One GoogleTest executable; each of its cases becomes a CTest test of its own
# (listed when CTest runs), so a failure names its case and ctest -j runs
# the cases in parallel, each in a process of its own. Tests run in the top
# build folder, the compiler's working folder: a __FILE__ made relative (as a
# compiler cache may do) still names the source there.
function(zelk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zelk_warnings GTest::gtest
                                        GTest::gtest_main)
  if(ZELK_ODR_CHECK)
    target_compile_options(${name} PRIVATE -flto -fno-fat-lto-objects)
    target_link_options(${name} PRIVATE -flto=auto -Werror=odr -Werror=lto-type-mismatch)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES TIMEOUT ${ZELK_TEST_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# zelk_add_bench(NAME sources... LIBS libs...)
function(zelk_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zelk_warnings
                                        benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                           ${CMAKE_BINARY_DIR}/benchmarks)
endfunction()

# What makes a test file need a process of its own: it replaces the global
# allocation functions (itself or through the test heap) or configures the
# sanitizers' leak checker. Both act on the whole program.
set(ZELK_OWN_PROCESS_MARKERS
    "test_heap[.]h|allocation_failure[.]h|operator[ \t]+(new|delete)[ \t]*[[(]|__lsan_|__asan_|__ubsan_")

# The tests of the calling folder and its subfolders, linked to the library
# lib and to the libraries after LIBS: one program <lib>_tests of every
# *_test.cpp file, except that a file needing a process of
# its own (see above) becomes a program <lib>_<file> by itself. Nothing when lib
# is not built. Files of one program share a namespace: helpers of a test file
# go in an anonymous namespace.
function(zelk_tests_of lib)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT TARGET ${lib})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(shared "")
  foreach(source IN LISTS sources)
    # The content decides the program: sort again when a test file changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} markers REGEX "${ZELK_OWN_PROCESS_MARKERS}")
    if(markers)
      get_filename_component(name ${source} NAME_WE)
      zelk_add_test(${lib}_${name} SOURCES ${source} LIBS ${lib} ${ARG_LIBS} GTest::gmock
                    LABELS "${lib};own-process")
      target_compile_definitions(${lib}_${name} PRIVATE ZELK_TEST_OWN_PROCESS=1)
    else()
      list(APPEND shared ${source})
    endif()
  endforeach()
  if(shared)
    zelk_add_test(${lib}_tests SOURCES ${shared} LIBS ${lib} ${ARG_LIBS} GTest::gmock
                  LABELS ${lib})
  endif()
endfunction()

# One benchmark executable per *_bench.cpp file of the calling folder; run by
# hand with make bench.
function(zelk_benches_of lib)
  if(NOT TARGET ${lib})
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    zelk_add_bench(${lib}_${name} SOURCES ${source} LIBS ${lib})
  endforeach()
endfunction()
