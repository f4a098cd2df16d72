# reportpad_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
#
# Builds one GoogleTest program and registers it with CTest, so that no test program is ever
# built and not run. Tests run headless on Qt's offscreen platform, each in its own HOME-free
# temporary folders (see tests/support).
function(reportpad_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} reportpad_test_support GTest::gtest)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 240)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()
