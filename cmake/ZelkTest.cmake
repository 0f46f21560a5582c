# zelk_add_test(NAME sources... LIBS libs...)
# One GoogleTest executable; its tests are listed to CTest when CTest runs.
function(zelk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zelk_warnings GTest::gtest
                                        GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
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

# One test executable per *_test.cpp file of the calling folder, each linked
# to the library lib; nothing when lib is not built.
function(zelk_tests_of lib)
  if(NOT TARGET ${lib})
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    zelk_add_test(${lib}_${name} SOURCES ${source} LIBS ${lib} GTest::gmock)
  endforeach()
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
