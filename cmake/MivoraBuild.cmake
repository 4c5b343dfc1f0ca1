# Shared build settings for our own targets.

if(MIVORA_SANITIZE)
  # After the build type's flags, so -O0 holds in any configuration. Line tables
  # only: reports still name functions, files and lines, at a third of the cost.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -O0 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings as errors in our own code (MIVORA_WARNINGS_AS_ERRORS); Qt and Boost
# come in as system headers.
function(mivora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${MIVORA_WARNINGS_AS_ERRORS}>:-Werror> -Wno-error=deprecated-declarations)
  if(MIVORA_SANITIZE)
    # GCC's uninitialised-use analysis misfires on instrumented code (std::any in
    # std::optional, dozens of false reports); the plain build still fails on it.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# Sources of a folder tree, picked up when files are added or removed.
function(mivora_glob out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Qt's QML type registration includes each registered header by its file name
# alone, so the folders of headers that declare QML types become include folders
# of that one generated file.
# (Read at configure time: re-run cmake after adding QML_ELEMENT to an existing header.)
function(mivora_qml_header_dirs target)
  set(dirs "")
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.h$")
      file(STRINGS ${f} hits REGEX "^[ \t]*QML_(ELEMENT|NAMED_ELEMENT|SINGLETON|ANONYMOUS|UNCREATABLE)")
      if(hits)
        get_filename_component(dir ${f} DIRECTORY)
        list(APPEND dirs ${dir})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  # Only the generated type registration includes these headers by bare name, so
  # only it gets the folders: a new folder of QML types then rebuilds one file,
  # not the whole library.
  if(dirs)
    string(TOLOWER ${target} lower)
    set(registration ${CMAKE_CURRENT_BINARY_DIR}/${lower}_qmltyperegistrations.cpp)
    set_source_files_properties(${registration} TARGET_DIRECTORY ${target} PROPERTIES
      INCLUDE_DIRECTORIES "${dirs}" GENERATED TRUE)
  endif()
endfunction()

# Unity batches: a target's sources are compiled a few at a time in one
# translation unit, so the headers they share are parsed once per batch.
# MIVORA_UNITY=OFF compiles every file alone (shows an include a file lacks but
# an earlier file of its batch brought in).
option(MIVORA_UNITY "Compile sources in unity batches" ON)
function(mivora_unity target batch)
  if(MIVORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # In a batch every file is an included one, so GCC takes file-local types in
    # a coroutine's frame for a header's types used from outside.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Test programs compile for speed of building: no optimisation (the library
# they test keeps its own) and line tables, so backtraces still name files and
# lines. The sanitizer build compiles everything at -O0 too.
function(mivora_test_options target)
  target_compile_options(${target} PRIVATE -O0 -g1)
endfunction()

# Every moc output is included by its .cpp, so a target's mocs_compilation.cpp
# is empty; it compiles without the precompiled header (loading one costs more
# than the rest of such a file).
function(mivora_empty_mocs target)
  get_target_property(dir ${target} BINARY_DIR)
  set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
