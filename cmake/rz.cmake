# Project-wide compile rules and the helpers every directory uses.

# ccache, when installed, compiles every preset through its cache in the user's cache folder
# (~/.cache/ccache), never inside the checkout. Its base folder is the checkout, so a clone in
# another folder finds the same entries; the objects are those the compiler makes. The
# sloppiness lets it cache sources that use the test binaries' precompiled headers.
option(RZ_CCACHE "Compile through ccache when it is installed" ON)
find_program(RZ_CCACHE_PROGRAM ccache)
if(RZ_CCACHE AND RZ_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_rz_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
  if(NOT DEFINED ENV{CCACHE_MAXSIZE})
    list(APPEND _rz_ccache CCACHE_MAXSIZE=12G)
  endif()
  list(APPEND _rz_ccache ${RZ_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_rz_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_rz_ccache})
endif()

# LLD, when installed, links every preset: the same programs, made in a fraction of GNU ld's time
# (with the compiler cache warm, a build spent most of its time linking the large test binaries).
option(RZ_LLD "Link with LLD when it is installed" ON)
find_program(RZ_LLD_PROGRAM ld.lld)
if(RZ_LLD AND RZ_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Rendering is bit-exact: no fused multiply-add contraction, never fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(RZ_SANITIZE)
  set(_rz_san "-fsanitize=${RZ_SANITIZE}")
  if(RZ_SANITIZE MATCHES "undefined")
    string(APPEND _rz_san ",float-cast-overflow")
  endif()
  add_compile_options(${_rz_san} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(${_rz_san} -fno-sanitize-recover=all)
endif()

if(RZ_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# rz_pkg_library(NAME module) - the pkg-config module as the link item rz_pkg_NAME: its shared
# library, or its static archives (pkg-config --static) in a program made by
# rz_static_program. Rooms link rz_pkg_NAME, never PkgConfig::NAME, so that such a program gets
# no shared library through them.
function(rz_pkg_library name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET ${module})
  add_library(rz_pkg_${name} INTERFACE)
  target_link_libraries(rz_pkg_${name} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:RZ_STATIC_PROGRAM>>,${${name}_STATIC_LIBRARIES},PkgConfig::${name}>")
endfunction()

# Whether programs can be linked as whole static executables: not under a sanitizer (their
# run-times are shared libraries) and only where the C library's archive is installed.
set(RZ_STATIC_PROGRAMS OFF)
if(NOT RZ_SANITIZE AND NOT RZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_file(RZ_LIBC_ARCHIVE libc.a PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH)
  if(RZ_LIBC_ARCHIVE)
    set(RZ_STATIC_PROGRAMS ON)
  endif()
endif()

# rz_static_program(target NAME...) - links the executable statically where RZ_STATIC_PROGRAMS
# allows and the static archives of the rz_pkg_library modules NAME... it uses are installed
# (the -dev packages ship them); else as usual. A short-lived command-line program spends most
# of a run loading and relocating shared libraries and faulting in their pages; a static one
# maps nothing at start.
function(rz_static_program target)
  if(NOT RZ_STATIC_PROGRAMS)
    return()
  endif()
  foreach(_module ${ARGN})
    foreach(_lib ${${_module}_STATIC_LIBRARIES})
      find_library(RZ_ARCHIVE_${_lib} NAMES lib${_lib}.a)
      if(NOT RZ_ARCHIVE_${_lib})
        message(STATUS "${target} links shared libraries: lib${_lib}.a is not installed")
        return()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES RZ_STATIC_PROGRAM ON)
  target_link_options(${target} PRIVATE -static)
endfunction()

# Warnings for our own targets only; third-party headers come in as system headers.
add_library(rz_warnings INTERFACE)
target_compile_options(rz_warnings INTERFACE -Wall -Wextra $<$<BOOL:${RZ_WERROR}>:-Werror>)
# GCC's object-size warnings misfire on the standard library's vector copies once ThreadSanitizer
# instruments them at -O2; they stay on in every other build.
if(RZ_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(rz_warnings INTERFACE -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# suppress_equal_addresses=0: ThreadSanitizer otherwise keeps each address it found racing,
# suppressed reports' included, in one list for the whole process, and searches that list under
# one lock at every race it meets. Qt's raster engine copies the window's image on its pooled
# threads, whose hand-offs the sanitizer cannot see, so every paint meets such races and the list
# grows with every image painted: after a whole composer run earlier in the same test binary one
# paint took over ten seconds, long enough for a held key's sound to begin and end unseen. The
# first report halts the test anyway; repeated reports are still told apart by their stacks.
set(RZ_SAN_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppress_equal_addresses=0:suppressions=${PROJECT_SOURCE_DIR}/tools/tsan.supp"
  "QT_QPA_PLATFORM=offscreen"
  "RZ_AUDIO=null")

# rz_glob_sources(out DIR...) - every .cpp and .c in the folders named.
function(rz_glob_sources out)
  set(_all)
  foreach(_dir ${ARGN})
    file(GLOB _s CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.c)
    list(APPEND _all ${_s})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# rz_add_room(name DIR [PUBLIC libs...] [PRIVATE libs...]) - one room of the tree: a static
# library of every source in DIR (an interface library while DIR has none). Its include root
# holds DIR alone, reached by the path it has in the tree ("framework/base/desc.h"): a room sees
# only the headers of the rooms it links, so an include that points up or sideways does not
# compile. tools/check_layers.sh holds the rules the compiler cannot see (system headers).
function(rz_add_room name dir)
  cmake_parse_arguments(A "" "" "PUBLIC;PRIVATE" ${ARGN})
  set(_root ${PROJECT_BINARY_DIR}/rooms/${name})
  get_filename_component(_parent ${_root}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  if(NOT EXISTS ${_root}/${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${_root}/${dir} SYMBOLIC)
  endif()
  rz_glob_sources(_sources ${PROJECT_SOURCE_DIR}/${dir})
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${_root})
    target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE} rz_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_root})
    target_link_libraries(${name} INTERFACE ${A_PUBLIC})
  endif()
endfunction()

# Precompiled headers for the test binaries: GoogleTest and the standard headers nearly every
# test includes are parsed once per build instead of once per test source. Two host targets
# hold them, one with the flags of a plain test binary and one with those of a binary that links
# Qt's widgets (position-independent, Qt's macros); every test binary reuses the one that
# matches its flags. No Qt header goes in: Qt's keyword macros ("slots") would reach every source
# of the binary, before headers that use those words as names. GCC refuses a header made with other flags,
# and -Winvalid-pch turns that quiet fallback into an error, so a mismatch cannot cost the saving
# unseen. Only unoptimised and -O1 builds use them: under a precompiled header GCC 12 loses the
# system-header standing of libstdc++'s string copies inlined at -O2 and above, and its
# array-bounds warnings on them would fail sound tests. RZ_PCH=OFF builds without them (to check
# that every test source includes what it uses).
option(RZ_PCH "Precompile the headers shared by the test binaries" ON)
set(RZ_PCH_TEST_HEADERS <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio>
    <cstdlib> <cstring> <filesystem> <fstream> <functional> <limits> <memory> <string> <thread>
    <vector>)

# The code under test is built with its libraries' flags; the test bodies themselves (mostly
# assertion macros) are not optimised: unoptimised, the release tree's batches compile in two
# thirds of the time of -O1 and its tests run a few seconds longer in all. Under ThreadSanitizer,
# whose tests are bound by the processor, they stay at -O1.
set(RZ_TEST_BODY_OPT $<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:Release,Debug>:-O0>)

# Batches (rz_batch_sources) of a test binary's sources: the headers they share are parsed
# once per batch instead of once per source; CI turns it on (tools/test.sh). So the sources of
# one binary never both define a name, even in an anonymous namespace, and a fixture that tests
# outside an anonymous namespace derive from is not in one (GCC warns of it once the source is
# part of a batch). Under batches the precompiled headers save nothing more. Each batch costs
# seconds of its own beyond its sources (more under the sanitizers), so they are large: the
# composer's fifty-odd sources make two, every other binary one.
option(RZ_UNITY_TESTS "Compile each test binary's sources in batches, one translation unit per batch" OFF)
set(RZ_UNITY_BATCH 26 CACHE STRING "Test sources per translation unit when RZ_UNITY_TESTS is on")

# rz_batch_sources(out name SOURCES...) - the batch files of test binary name, RZ_UNITY_BATCH
# sources each, in the order given. They are written here rather than by CMake's unity build,
# whose batches include each source by its absolute path: a compiler cache hashes that text, so
# a clone in another folder (every CI run) would compile every batch anew. These name each
# source from the top of the tree, which the test binaries have on their include path, and are
# rewritten only when their text changes.
function(rz_batch_sources out name)
  set(_batches)
  set(_text "")
  set(_count 0)
  list(LENGTH ARGN _left)
  foreach(_src ${ARGN})
    get_filename_component(_abs ${_src} ABSOLUTE)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
    string(APPEND _text "#include \"${_rel}\"\n")
    math(EXPR _count "${_count} + 1")
    math(EXPR _left "${_left} - 1")
    if(_count EQUAL RZ_UNITY_BATCH OR _left EQUAL 0)
      list(LENGTH _batches _index)
      set(_file ${CMAKE_CURRENT_BINARY_DIR}/batches/${name}_${_index}.cpp)
      file(CONFIGURE OUTPUT ${_file} CONTENT "// Made by the build: one batch of ${name}'s sources.\n${_text}" @ONLY)
      list(APPEND _batches ${_file})
      set(_text "")
      set(_count 0)
    endif()
  endforeach()
  set(${out} ${_batches} PARENT_SCOPE)
endfunction()

function(rz_use_test_pch name host)
  if(NOT RZ_PCH OR CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    return()
  endif()
  if(NOT TARGET rz_pch_tests)
    foreach(_host rz_pch_tests rz_pch_tests_qt)
      add_library(${_host} OBJECT ${PROJECT_SOURCE_DIR}/tests/pch/host.cpp)
      target_link_libraries(${_host} PRIVATE GTest::gtest rz_warnings)
      target_compile_options(${_host} PRIVATE ${RZ_TEST_BODY_OPT})
      target_precompile_headers(${_host} PRIVATE ${RZ_PCH_TEST_HEADERS})
    endforeach()
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network)
    target_link_libraries(rz_pch_tests_qt PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${host})
  target_compile_options(${name} PRIVATE -Winvalid-pch)
endfunction()

# rz_add_gtest(name [THREADED] [NO_PCH] [SHARDS n] [WAITING filter] [COST seconds] SOURCES ...
# LIBS ...) - one test binary, registered with CTest (as n tests name_shard0... when SHARDS is
# given). THREADED marks the suites that run threads: the only ones built under ThreadSanitizer.
# NO_PCH: the binary's flags match neither precompiled header (a library that brings macros of
# its own, Qt without its widgets). WAITING: a GoogleTest filter of the cases that spend their
# time waiting on a clock outside the process (a sound server playing in real time); they run as
# a test of their own, name_waiting, labelled "waiting", which holds no core (see
# rz_share_cores), and start before every other. COST: roughly how long the binary's other cases
# take together under AddressSanitizer (shared among its shards). CTest starts the costliest
# tests first once it has timed a run in the build folder; a new folder (every CI run) has not,
# and would start them in the order they are declared, leaving the longest shards to run alone
# at the end.
function(rz_add_gtest name)
  cmake_parse_arguments(A "THREADED;NO_PCH" "TIMEOUT;SHARDS;WAITING;COST" "SOURCES;LIBS" ${ARGN})
  if(RZ_SANITIZE MATCHES "thread" AND NOT A_THREADED)
    return()
  endif()
  if(RZ_UNITY_TESTS)
    rz_batch_sources(A_SOURCES ${name} ${A_SOURCES})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} testsupport GTest::gtest GTest::gmock rz_warnings)
  target_compile_options(${name} PRIVATE ${RZ_TEST_BODY_OPT})
  # A binary that links Qt compiles position-independent with Qt's macros, so it needs the
  # precompiled headers made with those flags.
  if(A_NO_PCH)
  elseif(A_LIBS MATCHES "^(.*;)?(framework_ui|framework_platform_qt|composer|noise_designer|sheetgen_core)(;.*)?$")
    rz_use_test_pch(${name} rz_pch_tests_qt)
  else()
    rz_use_test_pch(${name} rz_pch_tests)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 900)
  endif()
  set(_rest)
  if(A_WAITING)
    set(_rest "--gtest_filter=-${A_WAITING}")
    add_test(NAME ${name}_waiting COMMAND ${name} --gtest_brief=1 "--gtest_filter=${A_WAITING}")
    set_tests_properties(${name}_waiting PROPERTIES ENVIRONMENT "${RZ_SAN_ENV}" TIMEOUT ${A_TIMEOUT}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} LABELS waiting COST 10000)
  endif()
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  if(NOT A_SHARDS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 ${_rest})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${RZ_SAN_ENV}" TIMEOUT ${A_TIMEOUT}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} COST ${A_COST})
    return()
  endif()
  # ThreadSanitizer makes the threaded suites several times slower, and a machine busy with other
  # work several times slower again: a shard of the usual size then outlasts the timeout
  # (composer_tests' two shards took 900 s each on two busy cores). Twice the shards keep each
  # process well inside it, and spread the suite more evenly over the cores.
  if(RZ_SANITIZE MATCHES "thread")
    math(EXPR A_SHARDS "${A_SHARDS} * 2")
  endif()
  math(EXPR _shard_cost "${A_COST} / ${A_SHARDS}")
  # A long suite runs as SHARDS processes, each a GoogleTest shard of its cases, so that CTest
  # can spread it over the cores instead of waiting for one process at the end.
  math(EXPR _last "${A_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${name}_shard${_i} COMMAND ${name} --gtest_brief=1 ${_rest})
    set_tests_properties(${name}_shard${_i} PROPERTIES
      ENVIRONMENT "${RZ_SAN_ENV};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${_i}"
      TIMEOUT ${A_TIMEOUT} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} COST ${_shard_cost})
  endforeach()
endfunction()

# rz_built_paths(target NAME value...) - the paths test binary target is given (the source tree,
# the programs it starts), written into one small source of its own as the variables
# rztest::built::NAME that tests/support/built_paths.h declares (values may be generator
# expressions). As definitions their absolute text would be on every source's command line,
# which a compiler cache hashes: a clone in another folder would compile the batches anew; this
# way only the one small source is.
function(rz_built_paths target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(_body "")
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _value)
    string(APPEND _body "const char* const ${_name} = \"${_value}\";\n")
  endwhile()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/built_paths/${target}.cpp)
  file(GENERATE OUTPUT ${_out} CONTENT
"// Made by the build: where ${target} finds the tree and the programs it starts.
#include \"built_paths.h\"

namespace rztest::built {
${_body}} // namespace rztest::built
")
  target_sources(${target} PRIVATE ${_out})
endfunction()

# Every test of the calling folder but the waiting ones takes one slot of the "cores" resource.
# Given a resource spec with a slot per core and more tests at once than cores (tools/test.sh),
# CTest keeps the cores busy and runs the waiting tests beside them instead of on a core they
# would leave idle; without a spec it ignores the slots.
function(rz_share_cores)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(_t IN LISTS _tests)
    get_test_property(${_t} LABELS _labels)
    if(NOT "waiting" IN_LIST _labels)
      set_tests_properties(${_t} PROPERTIES RESOURCE_GROUPS "cores:1")
    endif()
  endforeach()
endfunction()

# rz_add_fuzz(name SOURCES ... LIBS ...) - fuzz/<name>.cpp defines LLVMFuzzerTestOneInput.
# In the fuzz preset it becomes a libFuzzer binary; elsewhere a replay of fuzz/corpus/<name>
# registered as an ordinary test.
function(rz_add_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(RZ_SANITIZE MATCHES "thread")
    return()
  endif()
  if(RZ_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${A_LIBS} rz_warnings)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # The replay driver is the same for every target: compiled once, linked into each.
    if(NOT TARGET rz_fuzz_replay_main)
      add_library(rz_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/support/replay_main.cpp)
      target_link_libraries(rz_fuzz_replay_main PRIVATE rz_warnings)
    endif()
    add_executable(${name}_replay ${A_SOURCES})
    target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_replay PRIVATE rz_fuzz_replay_main ${A_LIBS} rz_warnings)
    add_test(NAME fuzz_replay_${name}
             COMMAND ${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES ENVIRONMENT "${RZ_SAN_ENV}" TIMEOUT 900)
  endif()
endfunction()

# rz_add_dialog_table(table DIR) - the dialog templates DIR/*.ui, compiled by uic into the static
# library rzdialogs_<table>, which defines the rzpDialogTable rzdialogs_<table> listing them by
# name. A template's root widget is a QDialog whose class is named as its file.
function(rz_add_dialog_table table dir)
  file(GLOB _uis CONFIGURE_DEPENDS ${dir}/*.ui)
  list(SORT _uis)
  if(NOT _uis)
    message(FATAL_ERROR "rz_add_dialog_table(${table}): no templates in ${dir}")
  endif()
  set(_inc "")
  set(_fns "")
  set(_rows "")
  foreach(_ui ${_uis})
    get_filename_component(_n ${_ui} NAME_WE)
    string(APPEND _inc "#include \"ui_${_n}.h\"\n")
    string(APPEND _fns "void setup_${_n}(void* dialog) {\n    Ui::${_n} ui;\n    ui.setupUi(static_cast<QDialog*>(dialog));\n}\n")
    string(APPEND _rows "    {\"${_n}\", setup_${_n}},\n")
  endforeach()
  list(LENGTH _uis _count)
  set(_out ${PROJECT_BINARY_DIR}/generated/dialogs/${table}/rzdialogs_${table}.cpp)
  file(CONFIGURE OUTPUT ${_out} CONTENT
"// Generated by rz_add_dialog_table from ${dir}; do not edit.
// The Qt headers come first: uic's classes of one name may differ between tables, so they are
// kept in a namespace of this table, and only they may land in it. They are the ones uic's
// headers include, gathered from them as they are made (the whole of QtWidgets would cost
// seconds of parsing per table).
#include \"rzdialogs_qt_includes.h\"

#include \"framework/platform/qt/dialog_kit.h\"

namespace rzdialogs_ns_${table} {
@_inc@
} // namespace rzdialogs_ns_${table}

namespace {
using namespace rzdialogs_ns_${table};
@_fns@
const rzpDialogTemplate templates[] = {
@_rows@};
} // namespace

extern const rzpDialogTable rzdialogs_${table} = {\"${table}\", templates, ${_count}};
" @ONLY)
  # uic runs once per template as a build step of its own, so a template added to the folder or
  # changed is compiled again by the next build of an existing build folder.
  set(_gen ${PROJECT_BINARY_DIR}/generated/dialogs/${table})
  set(_headers "")
  foreach(_ui ${_uis})
    get_filename_component(_n ${_ui} NAME_WE)
    add_custom_command(OUTPUT ${_gen}/ui_${_n}.h
      COMMAND Qt6::uic -o ${_gen}/ui_${_n}.h ${_ui}
      DEPENDS ${_ui} Qt6::uic
      COMMENT "uic ${table}/${_n}.ui" VERBATIM)
    list(APPEND _headers ${_gen}/ui_${_n}.h)
  endforeach()
  string(REPLACE ";" "|" _header_args "${_headers}")
  add_custom_command(OUTPUT ${_gen}/rzdialogs_qt_includes.h
    COMMAND ${CMAKE_COMMAND} -DOUT=${_gen}/rzdialogs_qt_includes.h -DHEADERS=${_header_args}
            -P ${PROJECT_SOURCE_DIR}/cmake/qt_includes.cmake
    DEPENDS ${_headers} ${PROJECT_SOURCE_DIR}/cmake/qt_includes.cmake
    COMMENT "Qt headers of the ${table} dialogs" VERBATIM)
  list(APPEND _headers ${_gen}/rzdialogs_qt_includes.h)
  add_library(rzdialogs_${table} STATIC ${_out} ${_headers})
  target_include_directories(rzdialogs_${table} PRIVATE ${_gen})
  target_link_libraries(rzdialogs_${table} PUBLIC framework_platform_qt)
endfunction()

# rz_add_menu_table(table DIR) - the menu templates DIR/MENU_*.txt, embedded byte for byte in the
# static library rzmenus_<table>, which defines the qoMenuTable rzmenus_<table> listing them by
# name (the file name without ".txt").
function(rz_add_menu_table table dir)
  file(GLOB _txts CONFIGURE_DEPENDS ${dir}/MENU_*.txt)
  list(SORT _txts)
  if(NOT _txts)
    message(FATAL_ERROR "rz_add_menu_table(${table}): no menus in ${dir}")
  endif()
  set(_data "")
  set(_rows "")
  foreach(_t ${_txts})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_t})
    get_filename_component(_n ${_t} NAME_WE)
    file(READ ${_t} _hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
    string(APPEND _data "const unsigned char text_${_n}[] = {${_bytes}0};\n")
    string(APPEND _rows "    {\"${_n}\", reinterpret_cast<const char*>(text_${_n}), sizeof text_${_n} - 1},\n")
  endforeach()
  list(LENGTH _txts _count)
  set(_out ${PROJECT_BINARY_DIR}/generated/menus/${table}/rzmenus_${table}.cpp)
  file(CONFIGURE OUTPUT ${_out} CONTENT
"// Generated by rz_add_menu_table from ${dir}; do not edit.
#include \"framework/ui/menu_template.h\"

namespace {
@_data@
const qoMenuText menus[] = {
@_rows@};
} // namespace

extern const qoMenuTable rzmenus_${table} = {menus, ${_count}};
" @ONLY)
  add_library(rzmenus_${table} STATIC ${_out})
  target_link_libraries(rzmenus_${table} PUBLIC framework_ui)
endfunction()

# rz_stage_data(target FOLDER...) - copies the runtime data folders resources/FOLDER beside the
# target's executable on every build (the copy is cheap and catches edited data), so that the
# built program finds them where an installed one does.
function(rz_stage_data target)
  set(_cmds)
  foreach(_folder ${ARGN})
    list(APPEND _cmds COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/${_folder}
         $<TARGET_FILE_DIR:${target}>/${_folder})
  endforeach()
  add_custom_target(${target}_data ALL ${_cmds} VERBATIM)
  add_dependencies(${target} ${target}_data)
endfunction()
