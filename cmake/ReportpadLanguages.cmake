# The languages the program speaks besides the sources' English, read from
# translations/languages.json, the one place that describes them:
#   code          the suffix of the language's catalogues, translations/<catalogue>_<code>.ts
#   locales       the locales whose users get it: language, script and territory must match
#   fonts         the faces that draw its script, best first
#   sentenceEnds  the marks that end a sentence, so that none is added after them
#   true, false   what a boolean field takes in the language besides True and False
# Sets REPORTPAD_LANGUAGES to the codes, for the catalogues and the tests, and writes the table
# i18n::languages() compiles in, so that a new language is data and its translations.
set(languages_file ${PROJECT_SOURCE_DIR}/translations/languages.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${languages_file})
file(READ ${languages_file} languages_json)

# The strings of a JSON array as a braced list of C++ string literals.
function(reportpad_language_strings out index key)
  string(JSON count LENGTH "${languages_json}" languages ${index} ${key})
  set(items)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${languages_json}" languages ${index} ${key} ${i})
      if(item MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${languages_file}: languages[${index}].${key}[${i}] may hold no quote or backslash")
      endif()
      list(APPEND items "QStringLiteral(\"${item}\")")
    endforeach()
  endif()
  list(JOIN items ", " joined)
  set(${out} "{${joined}}" PARENT_SCOPE)
endfunction()

set(REPORTPAD_LANGUAGES)
set(language_rows)
string(JSON language_count LENGTH "${languages_json}" languages)
if(language_count GREATER 0)
  math(EXPR last_language "${language_count} - 1")
  foreach(index RANGE ${last_language})
    string(JSON code GET "${languages_json}" languages ${index} code)
    if(NOT code MATCHES "^[a-z][a-z][a-z]?(_[A-Z][A-Z])?$")
      message(FATAL_ERROR "${languages_file}: languages[${index}].code '${code}' is no language code such as zh_CN")
    endif()
    list(APPEND REPORTPAD_LANGUAGES ${code})
    set(row "    {QStringLiteral(\"${code}\")")
    foreach(key locales fonts sentenceEnds true false)
      reportpad_language_strings(strings ${index} ${key})
      string(APPEND row ", ${strings}")
    endforeach()
    list(APPEND language_rows "${row}},")
  endforeach()
endif()
list(JOIN language_rows "\n" REPORTPAD_LANGUAGE_ROWS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/LanguageTable.inc.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated/LanguageTable.inc @ONLY)
