# Shared helpers for the per-folder libraries and test executables.

function(quorvell_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# The program's own code: no silent narrowing or sign change, and every text that becomes a
# QString says how it is encoded.
function(quorvell_strict target)
    target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
endfunction()

# AUTOMOC does not rescan when a re-glob adds a header, which leaves new Q_OBJECT classes
# without their moc code in incremental builds. When the source list of a target changes,
# dropping the moc step's stamp file makes it run again.
function(quorvell_autogen_depends target sources)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    string(REPLACE ";" "\n" content "${sources}")
    set(old_content "")
    if(EXISTS ${list_file})
        file(READ ${list_file} old_content)
    endif()
    if(NOT old_content STREQUAL content)
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
        file(WRITE ${list_file} "${content}")
    endif()
endfunction()

# quorvell_library(<name> [TARGET <target>] [ONLY <regex>] [EXCLUDE <regex>] DEPS <targets...>)
# Builds src/<name> as the static library quorvell_<name> (or <target>) from every source in the
# folder, or from those that match ONLY and do not match EXCLUDE.
function(quorvell_library name)
    cmake_parse_arguments(ARG "" "TARGET;ONLY;EXCLUDE" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(ARG_ONLY)
        list(FILTER sources INCLUDE REGEX "${ARG_ONLY}")
    endif()
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    set(target quorvell_${name})
    if(ARG_TARGET)
        set(target ${ARG_TARGET})
    endif()
    add_library(${target} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_definitions(${target} PUBLIC SQLITE_HAS_CODEC)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    quorvell_warnings(${target})
    quorvell_strict(${target})
    quorvell_autogen_depends(${target} "${sources}")
endfunction()

# quorvell_test(<name> [BY_SUITE] [TIMEOUT <seconds>] DEPS <targets...>)
# Builds tests/<name> into test_<name> and registers it with CTest: one test per case, or with
# BY_SUITE one test per GoogleTest suite (its cases in one process). BY_SUITE suits programs whose
# cases share no windows or focus: starting the program costs more than most of their cases.
# TIMEOUT (default 600) ends a test that runs longer: a hang then fails within that time.
function(quorvell_test name)
    cmake_parse_arguments(ARG "BY_SUITE" "TIMEOUT" "DEPS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    set(target test_${name})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE quorvell_testsupport ${ARG_DEPS})
    quorvell_warnings(${target})
    quorvell_autogen_depends(${target} "${sources}")
    if(ARG_BY_SUITE)
        quorvell_discover_suites(${target} ${ARG_TIMEOUT})
        return()
    endif()
    # Test names are the GoogleTest names: parameterized cases are named from their data.
    gtest_discover_tests(${target}
        NO_PRETTY_VALUES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# quorvell_discover_suites(<target> <timeout>)
# Registers one CTest test "<suite>.*" per GoogleTest suite of <target>, each ended after <timeout>
# seconds. The suites are listed when CTest runs, after each build of the program, as
# gtest_discover_tests does with PRE_TEST.
function(quorvell_discover_suites target timeout)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEST_EXECUTABLE \"$<TARGET_FILE:${target}>\")
set(TEST_TARGET \"${target}\")
set(SUITES_FILE \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake\")
set(TEST_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
set(TEST_PROPERTIES \"ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${timeout}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
