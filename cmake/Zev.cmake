# Shared build helpers: every library, test, benchmark and fuzzer goes through these,
# so warnings, sanitizers and include roots are set in one place.

set(ZEV_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(ZEV_ROOT ${ZEV_ROOT} ABSOLUTE)

set(ZEV_WARNINGS -Wall -Wextra -Werror)

set(ZEV_ONLY_LABEL "" CACHE STRING "Build only the tests that carry this label (jvm, tsan); empty builds all")
set(ZEV_SAN_FLAGS "")
if(ZEV_SANITIZE STREQUAL "address")
  set(ZEV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZEV_SANITIZE STREQUAL "thread")
  set(ZEV_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZEV_SANITIZE STREQUAL "none")
  message(FATAL_ERROR "ZEV_SANITIZE must be none, address or thread")
endif()
if(ZEV_FUZZ)
  list(APPEND ZEV_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  list(REMOVE_DUPLICATES ZEV_SAN_FLAGS)
endif()
add_compile_options(${ZEV_SAN_FLAGS})
add_link_options(${ZEV_SAN_FLAGS})

# Log and trace lines name the source file that wrote them (__FILE__): from the project's
# root, whichever folder the checkout and the build tree are in. The compiler sees a source
# by its absolute path, or by one relative to the build tree (as ccache with a base folder
# passes it); both are mapped.
add_compile_options(-fmacro-prefix-map=${ZEV_ROOT}/=)
file(RELATIVE_PATH ZEV_ROOT_FROM_BUILD ${CMAKE_BINARY_DIR} ${ZEV_ROOT})
string(REGEX REPLACE "/+$" "" ZEV_ROOT_FROM_BUILD "${ZEV_ROOT_FROM_BUILD}")
if(NOT ZEV_ROOT_FROM_BUILD STREQUAL "")
  add_compile_options(-fmacro-prefix-map=${ZEV_ROOT_FROM_BUILD}/=)
endif()

# True when a process of this build may host a JVM (HotSpot and ASan do not mix).
if(ZEV_SANITIZE STREQUAL "none" AND NOT ZEV_FUZZ)
  set(ZEV_JVM_OK TRUE)
else()
  set(ZEV_JVM_OK FALSE)
endif()

# Adds every immediate subfolder of DIR that has a CMakeLists.txt; a further EXCLUDE_FROM_ALL
# leaves their targets out of the default build (they are built when something needs them).
function(zev_add_subdirectories dir)
  file(GLOB children RELATIVE ${ZEV_ROOT}/${dir} ${ZEV_ROOT}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${ZEV_ROOT}/${dir}/${child} AND EXISTS ${ZEV_ROOT}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${ZEV_ROOT}/${dir}/${child} ${CMAKE_BINARY_DIR}/${dir}/${child} ${ARGN})
    endif()
  endforeach()
endfunction()

function(zev_project_target target)
  target_compile_options(${target} PRIVATE ${ZEV_WARNINGS})
  target_include_directories(${target} PUBLIC ${ZEV_ROOT})
endfunction()

# zev_library(name SOURCES ... [DEPS ...])  - a static library of the project.
function(zev_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  zev_project_target(${name})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
endfunction()

# The command a test that is a script runs under: the environment every test process settles
# (tests/support/TestEnvironment.h), then the script, as in
# add_test(NAME ... COMMAND ${ZEV_SETTLED_RUN} sh script.sh ...).
set(ZEV_SETTLED_RUN $<TARGET_FILE:zev_settled_run>)

# zev_test(name SOURCES ... [DEPS ...] [LABELS ...] [JVM] [NO_MAIN] [ENV var=value ...] [TIMEOUT s])
# One GoogleTest executable; its cases are discovered by CTest at test time. TIMEOUT (300 s
# unless given) is for executables with a case whose work is large by design, which a loaded
# machine under the sanitizers stretches well past what the others need.
# JVM tests are built only where a JVM may run (no AddressSanitizer).
function(zev_test name)
  cmake_parse_arguments(A "JVM;NO_MAIN" "TIMEOUT" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(A_JVM AND NOT ZEV_JVM_OK)
    return()
  endif()
  set(labels ${A_LABELS})
  if(A_JVM)
    list(APPEND labels jvm)
  endif()
  # A build made for one kind of test (jvm, tsan) compiles only those.
  if(ZEV_ONLY_LABEL AND NOT ZEV_ONLY_LABEL IN_LIST labels)
    return()
  endif()
  # The environment the test declares is compiled in as well: the process sets it itself
  # (tests/support/TestEnvironment.h), so that a maintainer who runs the executable by hand
  # gets what CTest gives it, whatever the caller exported.
  set(declared "")
  foreach(entry ${A_ENV})
    string(REPLACE "\\" "\\\\" entry "${entry}")
    string(REPLACE "\"" "\\\"" entry "${entry}")
    string(APPEND declared "    \"${entry}\",\n")
  endforeach()
  set(environmentSource ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
  file(CONFIGURE OUTPUT ${environmentSource} @ONLY CONTENT
    "#include \"tests/support/TestEnvironment.h\"\n\nconst char* const zevtest::DeclaredEnvironment[] = {\n@declared@    nullptr};\n")
  add_executable(${name} ${A_SOURCES} ${environmentSource})
  zev_project_target(${name})
  # DEPS name the highest libraries a test needs; what lies below them follows once, in the
  # library order. gtest comes through gmock and gtest_main, after the test kits that use it.
  # The settled environment is objects of the executable.
  if(A_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${A_DEPS} zev_test_environment GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} zev_test_environment GTest::gmock GTest::gtest_main Threads::Threads)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Labels and environment are list-valued, which the discovery script cannot carry;
  # a script included after it sets them on every discovered case.
  set(props "")
  if(labels)
    string(APPEND props " LABELS [==[${labels}]==]")
  endif()
  if(A_ENV)
    string(APPEND props " ENVIRONMENT [==[${A_ENV}]==]")
  endif()
  if(props)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${script} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${props})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# zev_java_program(var) - the java program a test starts: the one found with the JDK, else
# JAVA_HOME's.
function(zev_java_program var)
  if(Java_JAVA_EXECUTABLE)
    set(${var} ${Java_JAVA_EXECUTABLE} PARENT_SCOPE)
  else()
    set(${var} ${JAVA_HOME}/bin/java PARENT_SCOPE)
  endif()
endfunction()

# zev_collector_standin_test(target) - a test that starts the Java data-collector stand-in
# learns the java program, the stand-in's jar and libzevprof's folder (ZEV_JAVA,
# ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR), and those are built before it. A build that made no
# such target (no JVM in it) is left as it is.
function(zev_collector_standin_test target)
  if(NOT TARGET ${target})
    return()
  endif()
  zev_java_program(java)
  target_compile_definitions(${target} PRIVATE
    ZEV_JAVA="${java}"
    ZEV_COLLECTOR_JAR="${ZEV_SIM_DIR}/home/classes/zevcollector.jar"
    ZEV_ZEVPROF_DIR="$<TARGET_FILE_DIR:zevprof>")
  add_dependencies(${target} zev_sim zevprof)
endfunction()

# zev_bench(name SOURCES ... [DEPS ...] [QUIET_CHECK filter])
function(zev_bench name)
  cmake_parse_arguments(A "" "QUIET_CHECK" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  zev_project_target(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
  # QUIET_CHECK names one benchmark of the program: CTest (label "bench") runs it briefly and
  # fails when the agent's log reaches the program's output.
  if(A_QUIET_CHECK AND ZEV_TESTS)
    add_test(NAME bench.${name}.prints_only_figures
      COMMAND ${ZEV_SETTLED_RUN} sh ${ZEV_ROOT}/bench/support/check-quiet.sh $<TARGET_FILE:${name}> ${A_QUIET_CHECK})
    set_tests_properties(bench.${name}.prints_only_figures PROPERTIES LABELS bench TIMEOUT 300)
  endif()
endfunction()

# zev_fuzzer(name SOURCES ... [DEPS ...] [SECONDS n] [TEMPORARY_FILES])
# A libFuzzer target; CTest runs it for a short, bounded time under label "fuzz". A fuzzer
# settles its environment as the test processes do (tests/support/TestEnvironment.h), so what
# its caller exported steers nothing of it. TEMPORARY_FILES: the fuzzer writes files of its own
# (fuzz/support/FuzzTemporaryFolder.h); a second test runs it briefly with a TMPDIR of the
# check's and a /tmp of its own, and fails unless it made its files in TMPDIR, none in /tmp, and
# left none; it is skipped where the fuzzer cannot be given a /tmp of its own
# (fuzz/support/check-temporary-files.sh).
function(zev_fuzzer name)
  cmake_parse_arguments(A "TEMPORARY_FILES" "SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 20)
  endif()
  if(NOT TARGET zev_fuzz_environment)
    set(declared ${CMAKE_BINARY_DIR}/fuzz/zev_fuzz_environment.cpp)
    file(CONFIGURE OUTPUT ${declared} @ONLY CONTENT
      "#include \"tests/support/TestEnvironment.h\"\n\nconst char* const zevtest::DeclaredEnvironment[] = {nullptr};\n")
    add_library(zev_fuzz_environment OBJECT ${ZEV_ROOT}/tests/support/TestEnvironment.cpp ${declared})
    zev_project_target(zev_fuzz_environment)
    target_compile_definitions(zev_fuzz_environment PRIVATE ZEV_TEST_MESSAGES_DIR="${ZEV_MESSAGES_DIR}")
  endif()
  add_executable(${name} ${A_SOURCES})
  zev_project_target(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS} zev_fuzz_environment Threads::Threads)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(EXISTS ${seeds})
    set(seedarg ${seeds})
  else()
    set(seedarg "")
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${A_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 ${corpus} ${seedarg})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  if(A_TEMPORARY_FILES)
    set(checked ${CMAKE_CURRENT_BINARY_DIR}/${name}-temporary-files)
    add_test(NAME fuzz.${name}.temporary_files
      COMMAND sh ${ZEV_ROOT}/fuzz/support/check-temporary-files.sh ${checked} $<TARGET_FILE:${name}>)
    set_tests_properties(fuzz.${name}.temporary_files PROPERTIES LABELS fuzz TIMEOUT 300 SKIP_RETURN_CODE 77)
  endif()
endfunction()
