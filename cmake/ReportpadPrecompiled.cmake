# Most of a source's compile time here is spent reading the same Qt headers again: an 18-line
# button source takes 3.5 s, 1 s of it its own. Precompiling them once per library or test
# program makes every build (the suite's, the sanitizers', a developer's first) several
# minutes shorter on two cores.
#
# A precompiled header makes its headers visible to every source of the target, so a source
# that forgets an include still compiles here. The fuzz build (scripts/fuzz.sh) turns them off
# and so keeps the readers' sources honest; so can anyone with -DREPORTPAD_PRECOMPILED_HEADERS=OFF.
option(REPORTPAD_PRECOMPILED_HEADERS "Precompile the Qt and standard headers most sources include" ON)

# Below this many sources the header costs more to precompile than it saves.
set(reportpad_precompile_min_sources 3)

# reportpad_precompile(<target> CORE|GUI|WIDGETS [TESTS])
#
# Precompiles, for <target>'s own sources, the headers of the Qt module it builds on (CORE,
# GUI or WIDGETS: each includes the one before) and, with TESTS, GoogleTest and the test
# support's value printers. Nothing happens for targets with fewer sources than pay off.
function(reportpad_precompile target level)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(NOT REPORTPAD_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS reportpad_precompile_min_sources)
    return()
  endif()
  set(headers
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDir> <QtCore/QFile> <QtCore/QHash>
    <QtCore/QList> <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <functional> <memory> <optional> <utility> <vector>)
  if(level STREQUAL "GUI" OR level STREQUAL "WIDGETS")
    list(APPEND headers <QtGui/QColor> <QtGui/QFont> <QtGui/QImage> <QtGui/QPainter>)
  elseif(NOT level STREQUAL "CORE")
    message(FATAL_ERROR "reportpad_precompile: level must be CORE, GUI or WIDGETS, not '${level}'")
  endif()
  if(level STREQUAL "WIDGETS")
    list(APPEND headers <QtWidgets/QApplication> <QtWidgets/QWidget>)
  endif()
  if(ARG_TESTS)
    # The printers go in with GoogleTest: the support library's -include of the same header
    # then finds it already read (see tests/support/QtPrinters.h).
    list(APPEND headers <gtest/gtest.h> ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
