# Run by CTest before the tests (the build writes the include file that sets the variables below):
# registers one test per GoogleTest suite of TEST_EXECUTABLE, each running its suite's cases in one
# process with --gtest_filter=<suite>.*. The list of suites is read from the program once per build
# of it and kept in SUITES_FILE, so that new test files count without a new configure.
#
# Variables: TEST_EXECUTABLE, TEST_TARGET, SUITES_FILE, TEST_WORKING_DIRECTORY, TEST_PROPERTIES
# (a list of property/value pairs for set_tests_properties).

if(NOT EXISTS "${TEST_EXECUTABLE}")
    add_test("${TEST_TARGET}_NOT_BUILT" "${TEST_TARGET}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${SUITES_FILE}" OR "${TEST_EXECUTABLE}" IS_NEWER_THAN "${SUITES_FILE}")
    execute_process(
        COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}"
        TIMEOUT 60
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        # Shown as a failing test of its own rather than ending the whole run.
        file(WRITE "${SUITES_FILE}" "add_test(\"${TEST_TARGET}_LIST_FAILED\" \"${TEST_TARGET}_LIST_FAILED\")\n")
        message(WARNING "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
    else()
        # Suite lines start in the first column and end with a dot, perhaps followed by a comment
        # ("Instance/Suite.  # TypeParam = int"); case lines are indented.
        string(REPLACE ";" "\\;" listing "${listing}")
        string(REPLACE "\n" ";" lines "${listing}")
        set(content "")
        foreach(line IN LISTS lines)
            if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
                set(suite "${CMAKE_MATCH_1}")
                if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
                    continue()
                endif()
                string(APPEND content
                       "add_test(\"${suite}.*\" \"${TEST_EXECUTABLE}\" \"--gtest_filter=${suite}.*\")\n"
                       "set_tests_properties(\"${suite}.*\" PROPERTIES WORKING_DIRECTORY "
                       "\"${TEST_WORKING_DIRECTORY}\" ${TEST_PROPERTIES})\n")
            endif()
        endforeach()
        file(WRITE "${SUITES_FILE}" "${content}")
    endif()
endif()
include("${SUITES_FILE}")
