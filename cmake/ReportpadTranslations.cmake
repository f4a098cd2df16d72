# reportpad_add_translations(<target> CATALOGUE <name> LANGUAGES <codes...> SOURCE_DIRS <folders...>)
#
# One catalogue of the texts the sources under the folders show a person. The translations
# live in translations/<name>_<language>.ts; `cmake --build build --target update_translations`
# brings them up to date with the sources (lupdate). Each language's file (REPORTPAD_LANGUAGES,
# from translations/languages.json) is compiled at build time (lrelease) and embedded in <target>
# as :/i18n/<name>_<language>.qm, where i18n::Translations finds it, so the program needs no
# installed files to speak it. English is the sources' own language: its file keeps plural
# forms only and is never compiled.
function(reportpad_add_translations target)
  cmake_parse_arguments(ARG "" "CATALOGUE" "LANGUAGES;SOURCE_DIRS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_SOURCE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  set(files ${PROJECT_SOURCE_DIR}/translations/${ARG_CATALOGUE})
  set(translated)
  foreach(language IN LISTS ARG_LANGUAGES)
    list(APPEND translated ${files}_${language}.ts)
  endforeach()
  # No line numbers (every edit elsewhere would touch the files) and no texts the sources have
  # dropped: the test of the translations refuses both unfinished and obsolete entries.
  set(options -locations none -no-obsolete)
  qt_add_translations(${target}
    TS_FILES ${translated}
    SOURCES ${sources}
    LUPDATE_OPTIONS ${options}
    RESOURCE_PREFIX /i18n)
  add_custom_target(${ARG_CATALOGUE}_en)
  qt_add_lupdate(${ARG_CATALOGUE}_en
    TS_FILES ${files}_en.ts
    SOURCES ${sources}
    OPTIONS ${options} -pluralonly)
endfunction()
