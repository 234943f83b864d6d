# Build rules shared by every folder.
#
# A component is one folder of sources built as a static library named
# <layer>_<name>; a layer (engine, opal, platform, game, ...) is the set of its
# components. Tests link only the components they test, so one folder that is
# half-written never stops another folder's tests from building.

set(VELTRA_WARNINGS -Wall -Wextra)
# No warning in our own code comes back: the sanitizer builds of GCC and
# clang (the test and fuzz builds CI runs) stop on one. The optimised builds (scripts/run.sh,
# the benchmarks) keep warnings as warnings: GCC 12 reports false positives
# inside the standard library at -O3, and a player's build must not stop there.
if(VELTRA_WERROR AND VELTRA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  list(APPEND VELTRA_WARNINGS -Werror)
endif()

# Sanitizer builds also check the rules of use VELTRA_ASSERT states
# (engine/system/VeltraAssert.h).
if(VELTRA_SANITIZE)
  add_compile_definitions(VELTRA_ASSERTS=1)
endif()
if(VELTRA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELTRA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The test programs' own files are compiled without optimisation: at -O2 the
# optimiser and the sanitizers' instrumentation of GoogleTest's and the tests'
# templates cost the build about twice the compiler time of -O0, while the
# tests' run time is spent in the components they link, which keep the build
# type's flags. The flag comes after the build type's, so it is the one that
# counts; the test programs' precompiled header is built with it too (GCC
# takes a header only when the optimisation level matches).
set(VELTRA_TEST_OPTIONS -O0)

# veltra_component(<layer> <name> [DEPS targets...])
# Builds every .cpp/.c directly in the current source folder. Every component
# sees the repository root as its include path, so headers are named from
# the root ("engine/system/KString.h"); scripts/check_layers.py is what keeps
# a component to the headers of its own layer and below and of its DEPS.
function(veltra_component layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(target ${layer}_${name})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${VELTRA_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELTRA_LAYER_${layer} ${target})
endfunction()

# veltra_layer(<layer>): an interface target named after the layer that links
# all of its components.
function(veltra_layer layer)
  get_property(parts GLOBAL PROPERTY VELTRA_LAYER_${layer})
  add_library(${layer} INTERFACE)
  if(parts)
    target_link_libraries(${layer} INTERFACE ${parts})
  endif()
endfunction()

# veltra_tests(<folder under tests/> [GL_ALONE] DEPS targets...)
# Every *_test.cpp in the folder becomes part of one test program labelled
# `unit`; *_slow_test.cpp files go into a second program labelled `slow`, and
# *_gl_test.cpp files (need an X display with OpenGL) into a third labelled `gl`.
# GL_ALONE runs the gl tests while no other test runs (they move the focus of
# the shared display).
function(veltra_tests folder)
  cmake_parse_arguments(ARG "GL_ALONE" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" base ${folder})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(unit "")
  set(slow "")
  set(gl "")
  foreach(f ${all})
    if(f MATCHES "_gl_test\\.cpp$")
      list(APPEND gl ${f})
    elseif(f MATCHES "_slow_test\\.cpp$")
      list(APPEND slow ${f})
    else()
      list(APPEND unit ${f})
    endif()
  endforeach()
  foreach(kind unit slow gl)
    if(${kind})
      set(exe test_${base}_${kind})
      add_executable(${exe} ${${kind}})
      target_compile_options(${exe} PRIVATE ${VELTRA_WARNINGS} ${VELTRA_TEST_OPTIONS})
      target_compile_definitions(${exe} PRIVATE _REENTRANT
        VELTRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VELTRA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
      target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      # As in the program, every class of the linked components registers
      # itself, referenced by the test or not (documents create by name).
      veltra_link_whole(${exe} ${ARG_DEPS})
      if(TARGET veltra_test_pch)
        target_precompile_headers(${exe} REUSE_FROM veltra_test_pch)
      endif()
      set(env "LIBGL_ALWAYS_SOFTWARE=1;ALSOFT_DRIVERS=null")
      if(kind STREQUAL "gl")
        # llvmpipe's own render threads make the leak checker's exit scan
        # unreliable; the tests draw little, so one thread is enough. Even so
        # the scan sometimes crashes inside the unloaded GL driver, so GL
        # programs run without it: their code's leaks are checked by the unit
        # tests on the in-memory back end.
        list(APPEND env "LP_NUM_THREADS=0" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
      endif()
      # Discovered tests flatten list-valued properties, so ENVIRONMENT would
      # keep only the first variable; `env` in front of the program sets all.
      set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
      set(serial FALSE)
      if(kind STREQUAL "gl" AND ARG_GL_ALONE)
        set(serial TRUE)
      endif()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${kind} RUN_SERIAL ${serial})
    endif()
  endforeach()
endfunction()

# veltra_add_subfolders(): adds every direct subfolder of the current source
# folder that has a CMakeLists.txt of its own.
function(veltra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# veltra_bench(<name> DEPS targets...): every .cpp of the current folder becomes
# one Google Benchmark program bench_<name>.
function(veltra_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(bench_${name} ${sources} $<TARGET_OBJECTS:veltra_bench_support>)
  target_compile_definitions(bench_${name} PRIVATE VELTRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} engine_os benchmark::benchmark)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY VELTRA_BENCHES bench_${name})
endfunction()

# veltra_fuzz(<name> SOURCE file DEPS targets...): a libFuzzer target fuzz_<name>
# whose committed seed corpus is fuzz/corpus/<name>/.
function(veltra_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCE})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY VELTRA_FUZZERS fuzz_${name})
endfunction()

# veltra_link_whole(<target> [DIRECT] <libraries...>): links every unit of
# the component libraries, referenced or not, so that the classes a unit
# registers by its static creators are registered even when nothing else in
# the program refers to that unit. Without DIRECT, every component the
# libraries link is included too; the engine and platform layers register
# no classes and keep the ordinary link.
function(veltra_link_whole target)
  cmake_parse_arguments(ARG "DIRECT" "" "" ${ARGN})
  set(seen "")
  set(queue ${ARG_UNPARSED_ARGUMENTS})
  while(queue)
    list(POP_FRONT queue lib)
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(type ${lib} TYPE)
    if(NOT ARG_DIRECT)
      get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND queue ${deps})
      endif()
    endif()
    if(type STREQUAL "STATIC_LIBRARY" AND NOT lib MATCHES "^(engine|platform|test)_")
      # The library's objects go into the link themselves (a whole-archive
      # flag would be repeated with every mention of the library and define
      # its symbols twice); the archive then adds nothing more.
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    endif()
  endwhile()
endfunction()
