# Fails when a file of the list of QML files compiled to C++ is not a QML file
# of the module (renamed or removed): such a file would drop out of the list
# without a word and compile to byte code only.
#   include(CheckNativeQml): mivora_check_native_qml("<listed>" "<module files>")
#   cmake -DSRC=<source folder> -DLISTED=<file>:<file>... -P CheckNativeQml.cmake
#     (files relative to SRC; the module's files are SRC's *.qml)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(mivora_check_native_qml listed files)
  set(missing "")
  foreach(file IN LISTS listed)
    if(NOT file IN_LIST files)
      list(APPEND missing ${file})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "QML files listed to compile to C++ are not in the QML module: ${missing}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT SRC)
    message(FATAL_ERROR "usage: cmake -DSRC=<source folder> -DLISTED=<file>:<file>... -P CheckNativeQml.cmake")
  endif()
  file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.qml)
  string(REPLACE ":" ";" listed "${LISTED}")
  mivora_check_native_qml("${listed}" "${files}")
  message("native QML list ok")
endif()
