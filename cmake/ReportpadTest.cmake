# The time a test may take is its limit in a plain build times this factor; scripts/sanitize.sh
# raises it for the instrumented build, whose tests run several times slower. Whole numbers only.
set(REPORTPAD_TEST_TIME_FACTOR 1 CACHE STRING "Multiplies every test's time limit (a whole number)")
if(NOT REPORTPAD_TEST_TIME_FACTOR MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR
    "REPORTPAD_TEST_TIME_FACTOR must be a whole number of 1 or more, not '${REPORTPAD_TEST_TIME_FACTOR}'")
endif()

# reportpad_test_properties(<test> SECONDS <seconds> LABELS <labels...> [TAKES <seconds>])
#
# Gives a registered test its time limit, scaled by REPORTPAD_TEST_TIME_FACTOR, and its labels.
# Every test is set up through here or reportpad_add_test(), so that no limit escapes the factor.
# TAKES is about how long the test usually runs. The suite runs more tests at once than there
# are cores (most of them wait on servers, child programs and timers), and a clean build has no
# times of its own yet: without this, a long test started last would run on alone at the end.
function(reportpad_test_properties test)
  cmake_parse_arguments(ARG "" "SECONDS;TAKES" "LABELS" ${ARGN})
  math(EXPR seconds "${ARG_SECONDS} * ${REPORTPAD_TEST_TIME_FACTOR}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds} LABELS "${ARG_LABELS}")
  if(ARG_TAKES)
    set_tests_properties(${test} PROPERTIES COST ${ARG_TAKES})
  endif()
endfunction()

# reportpad_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                    [TIMEOUT <seconds>] [TAKES <seconds>] [ENVIRONMENT <VAR=value...>] [KEYRING])
#
# Builds one GoogleTest program and registers it with CTest, so that no test program is ever
# built and not run. Tests run headless on Qt's offscreen platform, each in its own HOME-free
# temporary folders (see tests/support), in the C locale, whose texts they read, whatever the
# developer's own locale; ENVIRONMENT adds to or overrides that. No test reaches the developer's
# session bus, and so their keyring: KEYRING runs the test on a private bus with a keyring of
# its own (tests/support/with-keyring.sh), the others on none. TIMEOUT is the limit in a plain
# build, 240 seconds unless given. The first label is the test's folder under tests/, so that
# `ctest -L <folder>` runs it; LABELS adds others. TAKES: see reportpad_test_properties().
function(reportpad_add_test name)
  cmake_parse_arguments(ARG "KEYRING" "TIMEOUT;TAKES" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} reportpad_test_support GTest::gtest)
  reportpad_precompile(${name} WIDGETS TESTS)
  # A test reaches a server or writes a PDF through the modules, as the program does.
  reportpad_uses_modules(${name})
  if(ARG_KEYRING)
    add_test(NAME ${name} COMMAND dbus-run-session -- sh ${PROJECT_SOURCE_DIR}/tests/support/with-keyring.sh
      $<TARGET_FILE:${name}>)
    set(bus "")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(bus "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/reportpad-tests-have-no-session-bus")
  endif()
  reportpad_test_run_properties(${name} "${bus}" TIMEOUT ${ARG_TIMEOUT} TAKES ${ARG_TAKES} LABELS ${ARG_LABELS}
    ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()

# reportpad_add_test_run(<name> PROGRAM <test program> [ENVIRONMENT <VAR=value...>])
#
# Runs a test program that reportpad_add_test() built once more, as its own test under another
# environment (a locale, a font configuration): the program is compiled once, however many ways
# it runs.
function(reportpad_add_test_run name)
  cmake_parse_arguments(ARG "" "PROGRAM" "ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_PROGRAM})
  reportpad_test_run_properties(${name} "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/reportpad-tests-have-no-session-bus"
    ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()

# The environment, time limit and labels of one registered test (see reportpad_add_test).
function(reportpad_test_run_properties name bus)
  cmake_parse_arguments(ARG "" "TIMEOUT;TAKES" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 240)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;LANGUAGE=;LC_ALL=C.UTF-8;${bus};${ARG_ENVIRONMENT}")
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(labels ${folder} ${ARG_LABELS})
  list(REMOVE_DUPLICATES labels)
  reportpad_test_properties(${name} SECONDS ${ARG_TIMEOUT} LABELS ${labels} TAKES ${ARG_TAKES})
endfunction()
