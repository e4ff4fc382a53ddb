# plenko_add_gtest(NAME SOURCES file... LIBS target... [OFFSCREEN] [PROPERTIES name value...])
#
# One GoogleTest program, NAME, from SOURCES, linked to LIBS, the test support and GoogleMock.
# LIBS names the program's main too: GTest::gtest_main, or plenko_qt_test_main for programs
# that need a QApplication. Each test case becomes a CTest test of its own, so that CTest runs
# them in parallel processes. OFFSCREEN runs them on Qt's offscreen platform; PROPERTIES are
# passed on to every test case (labels, timeouts, resource locks).
include(GoogleTest)

function(plenko_add_gtest name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "OFFSCREEN" "" "SOURCES;LIBS;PROPERTIES")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "plenko_add_gtest(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "plenko_add_gtest(${name}): no SOURCES")
    endif()

    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} plenko_test_support GTest::gtest
        GTest::gmock)

    set(properties ${ARG_PROPERTIES})
    if(ARG_OFFSCREEN)
        list(APPEND properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
    if(properties)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
