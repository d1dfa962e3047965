# orrel_package(NAME DEPS dep... [EXTERNAL lib...] [TOOL_DEPS dep...])
# One package = one folder under src/: a library of its sources, a test binary for each of
# its *_test.cpp files and a benchmark binary of its *_bench.cpp files. Headers are included
# from src/ ("vorlin_scene/scene.hpp"). Each tools/NAME.cpp is a program NAME linked to the package;
# TOOL_DEPS link to the tools and the benchmark.
#
# Fuzz targets: each NAME_fuzz.cpp defines extern "C" int LLVMFuzzerTestOneInput(const uint8_t*,
# size_t) and becomes an executable <package>_NAME_fuzz (output in <build>/fuzz/). Its seed corpus,
# if it has one, is the folder NAME_fuzz_corpus/ beside the source: one input per file, any file
# names (libFuzzer names them by content hash), nothing in it is compiled.
#   - Normal builds link the target with cmake/fuzz/replay_main.cpp and register a test of the
#     same name that replays the seed corpus, or, without one, the driver's built-in inputs.
#   - ORREL_FUZZ builds (./x fuzz) link it with libFuzzer's runtime and cmake/fuzz/coverage_shim.cpp
#     and define only libraries and fuzz targets. New inputs found by ./x fuzz land in
#     build/fuzz/corpus/<target>/; to fold the useful ones into the seed corpus:
#       build/fuzz/fuzz/<target> -merge=1 src/<package>/NAME_fuzz_corpus build/fuzz/corpus/<target>

if(ORREL_FUZZ)
  # libFuzzer from clang's runtime (Debian: libclang-rt-NN-dev); the newest installed one wins.
  set(ORREL_LIBFUZZER "" CACHE FILEPATH "libFuzzer runtime archive (libclang_rt.fuzzer-<arch>.a)")
  if(NOT ORREL_LIBFUZZER)
    file(GLOB orrel_libfuzzer_candidates
         "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a")
    list(SORT orrel_libfuzzer_candidates COMPARE NATURAL ORDER DESCENDING)
    if(NOT orrel_libfuzzer_candidates)
      message(FATAL_ERROR "libFuzzer's runtime was not found under /usr/lib/llvm-*: install "
                          "libclang-rt-14-dev or set ORREL_LIBFUZZER to libclang_rt.fuzzer-*.a")
    endif()
    list(GET orrel_libfuzzer_candidates 0 orrel_libfuzzer_found)
    set(ORREL_LIBFUZZER "${orrel_libfuzzer_found}" CACHE FILEPATH "" FORCE)
  endif()
  message(STATUS "libFuzzer runtime: ${ORREL_LIBFUZZER}")

  # libFuzzer defines a __sanitizer_cov_trace_pc that does not feed its counters; the shim's must
  # be the one g++'s calls reach, so a copy of the archive keeps libFuzzer's local to itself.
  set(orrel_libfuzzer_local "${CMAKE_BINARY_DIR}/fuzz-engine/libfuzzer_engine.a")
  if(NOT EXISTS "${orrel_libfuzzer_local}" OR "${ORREL_LIBFUZZER}" IS_NEWER_THAN "${orrel_libfuzzer_local}")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-engine")
    execute_process(
      COMMAND "${CMAKE_OBJCOPY}" --localize-symbol=__sanitizer_cov_trace_pc
              "${ORREL_LIBFUZZER}" "${orrel_libfuzzer_local}"
      RESULT_VARIABLE orrel_objcopy_status)
    if(NOT orrel_objcopy_status EQUAL 0)
      message(FATAL_ERROR "could not copy ${ORREL_LIBFUZZER} with objcopy (${CMAKE_OBJCOPY})")
    endif()
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORREL_LIBFUZZER}")

  add_library(orrel_fuzz_engine OBJECT "${CMAKE_CURRENT_LIST_DIR}/fuzz/coverage_shim.cpp")
  target_link_libraries(orrel_fuzz_engine INTERFACE "${orrel_libfuzzer_local}" Threads::Threads ${CMAKE_DL_LIBS})
else()
  add_library(orrel_fuzz_replay OBJECT "${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_main.cpp")
endif()

function(orrel_package name)
  cmake_parse_arguments(PKG "" "" "DEPS;EXTERNAL;TOOL_DEPS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(lib_sources "")
  set(test_sources "")
  set(bench_sources "")
  set(tool_sources "")
  set(fuzz_sources "")
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_fuzz_corpus/")
      # fuzz inputs, whatever their names
    elseif(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources "${src}")
    elseif(src MATCHES "_bench\\.cpp$")
      list(APPEND bench_sources "${src}")
    elseif(src MATCHES "/tools/[^/]+\\.cpp$")
      list(APPEND tool_sources "${src}")
    elseif(src MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_sources "${src}")
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()

  if(lib_sources)
    add_library(${name} STATIC ${lib_sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${PKG_DEPS} ${PKG_EXTERNAL} fmt::fmt Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${PKG_DEPS} ${PKG_EXTERNAL} fmt::fmt Threads::Threads)
  endif()

  foreach(fuzz_src IN LISTS fuzz_sources)
    get_filename_component(stem "${fuzz_src}" NAME_WE)
    get_filename_component(fuzz_dir "${fuzz_src}" DIRECTORY)
    set(fuzz_target "${name}_${stem}")
    add_executable(${fuzz_target} ${fuzz_src})
    set_target_properties(${fuzz_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    if(ORREL_FUZZ)
      target_link_libraries(${fuzz_target} PRIVATE ${name} orrel_fuzz_engine)
    else()
      target_link_libraries(${fuzz_target} PRIVATE ${name} orrel_fuzz_replay)
      # Globbed so that a corpus folder added later reconfigures the test to replay it.
      file(GLOB corpus LIST_DIRECTORIES true CONFIGURE_DEPENDS "${fuzz_dir}/${stem}_corpus")
      add_test(NAME ${fuzz_target} COMMAND ${fuzz_target} ${corpus})
    endif()
  endforeach()
  if(ORREL_FUZZ)
    return()  # tests, benchmarks and tools are not built with coverage tracing
  endif()

  # One test binary per *_test.cpp, so a module's tests build and run on their own.
  foreach(test_src IN LISTS test_sources)
    get_filename_component(stem "${test_src}" NAME_WE)
    set(test_target "${name}_${stem}")
    add_executable(${test_target} ${test_src})
    target_link_libraries(${test_target} PRIVATE ${name} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${test_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    add_test(NAME ${test_target} COMMAND ${test_target})
    set_tests_properties(${test_target} PROPERTIES ENVIRONMENT "ORREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()

  if(bench_sources)
    add_executable(${name}_bench ${bench_sources})
    target_link_libraries(${name}_bench PRIVATE ${name} ${PKG_TOOL_DEPS} benchmark::benchmark benchmark::benchmark_main)
    set_target_properties(${name}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  endif()
  foreach(tool_src IN LISTS tool_sources)
    get_filename_component(stem "${tool_src}" NAME_WE)
    add_executable(${stem} ${tool_src})
    target_link_libraries(${stem} PRIVATE ${name} ${PKG_TOOL_DEPS})
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
  endforeach()
endfunction()
