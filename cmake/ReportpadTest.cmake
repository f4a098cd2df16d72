# reportpad_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                    [ENVIRONMENT <VAR=value...>])
#
# Builds one GoogleTest program and registers it with CTest, so that no test program is ever
# built and not run. Tests run headless on Qt's offscreen platform, each in its own HOME-free
# temporary folders (see tests/support), in the C locale, whose texts they read, whatever the
# developer's own locale; ENVIRONMENT adds to or overrides that.
function(reportpad_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} reportpad_test_support GTest::gtest)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 240)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;LANGUAGE=;LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()
