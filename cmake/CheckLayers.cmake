# Checks that the library's layers depend one way: every `#include "<folder>/…"`
# under SRC must name a layer at or below the including file's own.
#   cmake -DSRC=<source folder> -P CheckLayers.cmake
#
# Layers, lowest first:
#   base (core/Export.h, core/LoggingCategories.*) → platform → core → json →
#   logging → persistence → symbols → theme → network → attachments → model →
#   session → sdk
# and the views, ui → navigation → media → view, which may also include any
# layer of the first list (never the other way round); above them all the
# composition root (composition/), which wires every subsystem's services and
# may include any layer.

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<source folder> -P CheckLayers.cmake")
endif()

set(MIVORA_LAYERS base platform core json logging persistence symbols theme network
    attachments model session sdk)
set(MIVORA_VIEW_LAYERS ui navigation media view)
set(MIVORA_TOP_LAYER composition)
set(MIVORA_BASE_FILES "^core/(Export\\.h|LoggingCategories\\.(h|cpp))$")

# The layer of a path relative to SRC ("" for files outside every layer), and
# its rank: non-view layers 0…, view layers 100…, the top layer 200.
function(mivora_layer_of path out_layer out_rank)
  set(layer "")
  if(path MATCHES "${MIVORA_BASE_FILES}")
    set(layer base)
  elseif(path MATCHES "^([^/]+)/")
    set(layer ${CMAKE_MATCH_1})
  endif()
  list(FIND MIVORA_LAYERS "${layer}" rank)
  if(rank EQUAL -1)
    list(FIND MIVORA_VIEW_LAYERS "${layer}" rank)
    if(NOT rank EQUAL -1)
      math(EXPR rank "100 + ${rank}")
    elseif(layer STREQUAL MIVORA_TOP_LAYER)
      set(rank 200)
    endif()
  endif()
  set(${out_layer} "${layer}" PARENT_SCOPE)
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT files)
set(errors "")
set(checked 0)
foreach(file IN LISTS files)
  if(NOT file MATCHES "/")
    continue() # the precompiled header and other files of the top folder
  endif()
  mivora_layer_of("${file}" layer rank)
  if(rank EQUAL -1)
    string(APPEND errors "  ${file}: folder '${layer}' is in no layer (add it to cmake/CheckLayers.cmake)\n")
    continue()
  endif()
  file(STRINGS ${SRC}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/[^\"]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+" folder "${target}")
    if(NOT IS_DIRECTORY ${SRC}/${folder})
      continue() # not one of ours (a generated file's folder is named like its layer)
    endif()
    math(EXPR checked "${checked} + 1")
    mivora_layer_of("${target}" target_layer target_rank)
    if(target_rank EQUAL -1)
      string(APPEND errors "  ${file}: includes ${target}, whose folder is in no layer\n")
    elseif(rank LESS 100 AND target_rank GREATER_EQUAL 100 AND target_rank LESS 200)
      string(APPEND errors "  ${file}: includes ${target}: layer ${layer} may not include the view layer ${target_layer}\n")
    elseif((rank LESS 100 OR target_rank GREATER_EQUAL 100) AND target_rank GREATER rank)
      string(APPEND errors "  ${file}: includes ${target}: layer ${layer} lies below ${target_layer}\n")
    endif()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Includes that run up the layers:\n${errors}")
endif()
message(STATUS "Layers: ${checked} includes checked, all one-way")
