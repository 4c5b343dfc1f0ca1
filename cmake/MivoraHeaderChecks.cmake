# Each header compiles on its own: mivora_header_checks(target library folder
# BASES base... HEADERS header...) adds `target`, which compiles every header
# (absolute paths under `folder`) alone with the usage requirements of
# `library`: never in a batch, and never after a precompiled header holding
# anything the header does not include itself.
#
# With clang (whose precompiled headers load lazily) the checks share the
# parsing of what many headers include, the BASES: a checked header (relative
# to `folder`), checked by precompiling it, or headers as they are included
# ("<QObject>", "<QObject>|<QString>"), precompiled from a file of their own.
# Every other header is checked on top of the first base (in the order given)
# whose headers it includes itself, directly or through its own headers
# (includes under #if do not count). So a name the header uses without
# including it is still an error; what this cannot show is a name used above
# the #include that declares it. Which bases a header may use is worked out
# when CMake configures: after an include is taken out of a header, re-run
# CMake (a fresh build does) before trusting the check. Bases do not build on
# each other (clang 14 crashed on chained precompiled headers). Without clang
# 15 or later every header is parsed alone by the configured compiler, on
# request only.

# What a header includes: other headers under `folder` with "...", relative to
# it, and <...> headers as written, e.g. "<QObject>".
function(_mivora_header_includes folder rel out)
  file(STRINGS ${folder}/${rel} lines REGEX "^[ \t]*#[ \t]*(include[ \t]*[\"<]|if|endif)")
  get_filename_component(here ${rel} DIRECTORY)
  set(found "")
  set(depth 0)
  foreach(line IN LISTS lines)
    # Includes under a condition may not be there: left out.
    if(line MATCHES "^[ \t]*#[ \t]*if")
      math(EXPR depth "${depth} + 1")
      continue()
    elseif(line MATCHES "^[ \t]*#[ \t]*endif")
      math(EXPR depth "${depth} - 1")
      continue()
    elseif(NOT depth EQUAL 0)
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*(<[^>]+>)")
      list(APPEND found "${CMAKE_MATCH_1}")
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    foreach(base IN ITEMS ${folder} ${folder}/${here})
      get_filename_component(path ${name} ABSOLUTE BASE_DIR ${base})
      if(EXISTS ${path})
        file(RELATIVE_PATH path ${folder} ${path})
        list(APPEND found ${path})
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every header `rel` includes, directly or through others (memoised).
function(_mivora_header_closure folder rel out)
  string(MAKE_C_IDENTIFIER "${rel}" key)
  get_property(known GLOBAL PROPERTY _MIVORA_HC_${key} SET)
  if(known)
    get_property(closure GLOBAL PROPERTY _MIVORA_HC_${key})
  else()
    set_property(GLOBAL PROPERTY _MIVORA_HC_${key} "") # an include cycle stops here
    _mivora_header_includes(${folder} ${rel} direct)
    set(closure ${direct})
    foreach(inc IN LISTS direct)
      if(inc MATCHES "^<")
        continue()
      endif()
      _mivora_header_closure(${folder} ${inc} sub)
      list(APPEND closure ${sub})
    endforeach()
    list(REMOVE_DUPLICATES closure)
    list(REMOVE_ITEM closure ${rel})
    set_property(GLOBAL PROPERTY _MIVORA_HC_${key} "${closure}")
  endif()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

function(mivora_header_checks target library folder)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "BASES;HEADERS")
  # clang 15 or later: libstdc++'s std::source_location needs its builtins.
  find_program(MIVORA_HEADER_CHECK_CLANG NAMES clang++-16 clang++-15)
  set(checked "")
  set(checks "")
  foreach(header IN LISTS arg_HEADERS)
    file(RELATIVE_PATH rel ${folder} ${header})
    string(REGEX REPLACE "\\.h$" ".cpp" check ${CMAKE_CURRENT_BINARY_DIR}/header_checks/${rel})
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${rel}\"\n")
    list(APPEND checked ${rel})
    list(APPEND checks ${check})
  endforeach()
  add_library(${target} OBJECT ${checks})
  target_link_libraries(${target} PRIVATE ${library})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  if(NOT MIVORA_HEADER_CHECK_CLANG)
    # Several times slower: built on request only.
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    target_compile_options(${target} PRIVATE -fsyntax-only)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "bash;${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check-header.sh;${CMAKE_CXX_COMPILER}")
    return()
  endif()
  # Errors are the verdict; warnings are the library build's (with its own compiler).
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
    "bash;${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check-header.sh;${MIVORA_HEADER_CHECK_CLANG}")

  set(objects ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/header_checks)
  set(base_objects "")
  set(index 0)
  foreach(base IN LISTS arg_BASES)
    string(REPLACE "|" ";" members "${base}")
    if(base IN_LIST checked)
      string(REGEX REPLACE "\\.h$" ".cpp" stem ${base})
    elseif(base MATCHES "^<" OR base MATCHES "\\|")
      set(stem bases/base_${index}.cpp)
      set(content "")
      foreach(member IN LISTS members)
        if(member MATCHES "^<")
          string(APPEND content "#include ${member}\n")
        else()
          string(APPEND content "#include \"${member}\"\n")
        endif()
      endforeach()
      file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/header_checks/${stem} CONTENT "${content}")
      target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/header_checks/${stem})
      math(EXPR index "${index} + 1")
    else()
      message(FATAL_ERROR "mivora_header_checks(${target}): the base ${base} is not a checked header")
    endif()
    # Templates the base uses are instantiated once, there, not in every check.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/header_checks/${stem}
      TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-x;c++-header;-fpch-instantiate-templates")
    list(APPEND base_objects ${objects}/${stem}.o)
  endforeach()

  foreach(rel IN LISTS checked)
    if(rel IN_LIST arg_BASES)
      continue()
    endif()
    string(REGEX REPLACE "\\.h$" ".cpp" stem ${rel})
    _mivora_header_closure(${folder} ${rel} closure)
    set(parent "")
    set(i 0)
    foreach(base IN LISTS arg_BASES)
      string(REPLACE "|" ";" members "${base}")
      set(eligible TRUE)
      foreach(member IN LISTS members)
        if(NOT member IN_LIST closure)
          set(eligible FALSE)
          break()
        endif()
      endforeach()
      if(eligible)
        list(GET base_objects ${i} parent)
        break()
      endif()
      math(EXPR i "${i} + 1")
    endforeach()
    set(options -fsyntax-only)
    if(parent)
      list(APPEND options -include-pch ${parent})
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/header_checks/${stem}
        TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${parent})
    endif()
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/header_checks/${stem}
      TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endforeach()
endfunction()
