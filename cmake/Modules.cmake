# vm_module(<name> [DEPS <targets>...] [TEST_DEPS <targets>...]
#           [TEST_NEEDS <targets>...])
# Builds the folder's sources (every *.cpp but tests, perf tests, fuzz targets
# and main.cpp) into library <name>, and every *_test.cpp into <name>_tests,
# registered with CTest. TEST_NEEDS names targets the tests run or read (the
# programs, the language files), built before the tests. New files are picked
# up at the next build.
function(vm_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS;TEST_NEEDS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "(_test|_perftest|_fuzz|/main)\\.cpp$")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
  if(VM_FUZZ)
    # Fuzz targets: every *_fuzz.cpp defines LLVMFuzzerTestOneInput and
    # becomes build*/bin/<file name>; its seed corpus is the folder
    # <file name>_corpus/ beside it.
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
    foreach(f ${fuzzers})
      get_filename_component(fn ${f} NAME_WE)
      add_executable(${fn} ${f})
      target_link_libraries(${fn} PRIVATE ${name} ${M_TEST_DEPS})
      target_link_options(${fn} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY VM_FUZZERS ${fn})
    endforeach()
    return()
  endif()
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${M_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    vm_test_defines(${name}_tests)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
    if(M_TEST_NEEDS)
      add_dependencies(${name}_tests ${M_TEST_NEEDS})
    endif()
  endif()
endfunction()

# vm_e2e_test(<name> SOURCES <files>... [LIBS <targets>...] [NEEDS <targets>...])
# A test binary of end-to-end tests: SOURCES linked with LIBS and GoogleTest,
# registered with CTest; NEEDS names the programs and data files the tests
# run or read, built before the tests. Not built for fuzzing.
function(vm_e2e_test name)
  cmake_parse_arguments(E "" "" "SOURCES;LIBS;NEEDS" ${ARGN})
  if(VM_FUZZ)
    return()
  endif()
  add_executable(${name} ${E_SOURCES})
  target_link_libraries(${name} PRIVATE ${E_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vm_test_defines(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
  if(E_NEEDS)
    add_dependencies(${name} ${E_NEEDS})
  endif()
endfunction()

# Paths that end-to-end tests need: the built programs, the source tree and
# the built data files (language files).
function(vm_test_defines target)
  target_compile_definitions(${target} PRIVATE
    VM_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VM_DATA_DIR="${CMAKE_BINARY_DIR}/share/vmconf"
    VM_SUITE_VERSION_TEXT="${PROJECT_VERSION}")
endfunction()
