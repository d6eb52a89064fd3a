# Shared build settings: warnings, sanitizers, ccache, and the helpers that
# turn a folder of sources into a library part or a test executable.

find_program(IE_CCACHE ccache)
if(IE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${IE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${IE_CCACHE})
endif()

set(IE_WARNINGS -Wall -Wextra)

# LLVM's linker links the sanitizer builds' large executables about four
# times faster than the system's default one.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_program(IE_LLD ld.lld)
  if(IE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The optimised CI build turns every warning in our own code into an error.
option(IE_WERROR "Treat warnings in our own code as errors" OFF)
set(IE_WERROR_FLAGS)
set(IE_TEST_WARNING_EXCEPTIONS)
if(IE_WERROR)
  set(IE_WERROR_FLAGS -Werror)
endif()
if(IE_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12's optimised flow analysis reports the standard library's own code
  # in the small vectors and tables of test fixtures (memcpy/memset bounds,
  # vectors of aggregate tables "maybe uninitialized"): known false
  # positives, so in tests these stay warnings, each named here.
  # Clang knows none of these but the first.
  set(IE_TEST_WARNING_EXCEPTIONS -Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow
      -Wno-error=maybe-uninitialized)
endif()

if(IE_SANITIZE OR IE_FUZZ)
  # Every report stops the run: a sanitizer finding is a failure, never a warning.
  # Line tables are all a report's stack needs; full debug information
  # makes the sanitizer builds a third slower to compile.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                      $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(IE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# ie_glob_sources(<out-var> <dir>): the .cpp files of one folder, tests excluded.
function(ie_glob_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# ie_glob_tree_sources(<out-var> <dir>): the sources of one folder and of all
# its sub-folders, the tests folders excluded; for a layer whose files are
# grouped by kind in sub-folders and still build as one library.
function(ie_glob_tree_sources out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _src EXCLUDE REGEX "/tests/")
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# The suite's programs all land in one folder of the build, as they do in an
# installation: each finds the others beside itself when it hands over
# files, so the hand-over works from the build as it is.
set(IE_PROGRAM_DIR "${PROJECT_BINARY_DIR}/bin")

# ie_add_program(<name> <sources...>): one of the suite's executables, built
# into IE_PROGRAM_DIR with our warnings.
function(ie_add_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${IE_WARNINGS} ${IE_WERROR_FLAGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${IE_PROGRAM_DIR}")
endfunction()

# ie_add_test_folder(<name> <dir> LIBS ... [SHARDS n] [COST s]): one test
# executable from every .cpp in <dir>/tests, run by CTest on Qt's offscreen
# platform. With SHARDS the executable runs as n CTest tests, each a share of
# its cases (GoogleTest's sharding), so that one long folder does not hold up
# a parallel run on its own. COST is the folder's rough run time in seconds
# with the sanitizers: a fresh build has no timings of an earlier run, and
# CTest starts the costliest tests first only when it is told their cost, so
# that no long test is left to run alone at the end. ALONE names single long
# cases (GoogleTest filters) that each run as a CTest test of their own, so
# that the share they would fall into does not run several times longer than
# the others.
function(ie_add_test_folder name dir)
  cmake_parse_arguments(T "" "SHARDS;COST" "LIBS;ALONE" ${ARGN})
  if(NOT IE_TESTS)
    return()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_compile_options(${name} PRIVATE ${IE_WARNINGS} ${IE_WERROR_FLAGS} ${IE_TEST_WARNING_EXCEPTIONS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE IE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/data")
  set(_env "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(NOT T_COST)
    set(T_COST 1)
  endif()
  if(T_ALONE)
    set(_n 0)
    foreach(_case ${T_ALONE})
      add_test(NAME ${name}_alone_${_n} COMMAND ${name} --gtest_filter=${_case})
      set_tests_properties(${name}_alone_${_n} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600 COST 60)
      math(EXPR _n "${_n} + 1")
    endforeach()
    list(JOIN T_ALONE ":" _alone)
    string(APPEND _env ";GTEST_FILTER=-${_alone}")
  endif()
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600 COST ${T_COST})
    return()
  endif()
  math(EXPR _last "${T_SHARDS} - 1")
  math(EXPR _cost "${T_COST} / ${T_SHARDS} + 1")
  foreach(i RANGE ${_last})
    add_test(NAME ${name}_${i} COMMAND ${name})
    set_tests_properties(${name}_${i} PROPERTIES
      ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT 600 COST ${_cost})
  endforeach()
endfunction()

# Precompiled headers: the standard library and Qt headers that nearly every
# file includes take about two thirds of a file's compile time, so each
# library, program and test executable of several files parses them once.
# Only outside headers go in: our own stay out, so that a change to one of
# them rebuilds only the files that include it, and a layer never sees a
# header of another through this back door.
option(IE_PCH "Precompile the common outside headers of each target" ON)
set(IE_PCH_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstdlib> <cstring> <functional> <limits> <map>
    <memory> <mutex> <optional> <string> <utility> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QObject> <QString> <QStringList> <QColor> <QImage> <QPainter>)
set(IE_PCH_WIDGET_HEADERS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit>
    <QPushButton> <QVBoxLayout> <QWidget>)
set(IE_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

# ie_precompile_tree(<dir>): gives the targets of <dir> and of every folder
# under it their precompiled headers. Targets of a single file gain nothing.
function(ie_precompile_tree dir)
  if(NOT IE_PCH)
    return()
  endif()
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${_targets})
    get_target_property(_type ${t} TYPE)
    if(NOT _type STREQUAL "STATIC_LIBRARY" AND NOT _type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(_src ${t} SOURCES)
    list(FILTER _src INCLUDE REGEX "\\.cpp$")
    list(LENGTH _src _count)
    if(_count LESS 3)
      continue()
    endif()
    set(_headers ${IE_PCH_HEADERS})
    get_target_property(_libs ${t} LINK_LIBRARIES)
    if(_libs MATCHES "Widgets|imaging|platform|suite|window|core")
      list(APPEND _headers ${IE_PCH_WIDGET_HEADERS})
    endif()
    if(_libs MATCHES "GTest::")
      list(APPEND _headers ${IE_PCH_TEST_HEADERS})
    endif()
    target_precompile_headers(${t} PRIVATE ${_headers})
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${_subdirs})
    ie_precompile_tree(${d})
  endforeach()
endfunction()
