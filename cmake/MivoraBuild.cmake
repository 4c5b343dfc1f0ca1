# Shared build settings for our own targets.

if(MIVORA_SANITIZE)
  # After the build type's flags, so -O0 holds in any configuration. Line tables
  # only: reports still name functions, files and lines, at a third of the cost.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -O0 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MIVORA_THREAD_SANITIZE)
  # -Wno-tsan: Qt's global statics use a fence, which the sanitizer does not model.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1 -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

# Warnings as errors in our own code (MIVORA_WARNINGS_AS_ERRORS); Qt and Boost
# come in as system headers.
function(mivora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${MIVORA_WARNINGS_AS_ERRORS}>:-Werror> -Wno-error=deprecated-declarations)
  if(MIVORA_SANITIZE OR MIVORA_THREAD_SANITIZE)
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

# Qt generates the QML type registration as one file that includes every
# registered header and instantiates Qt's registration templates for every
# type: by far the longest compile of the library. It is compiled as `parts`
# files instead (cmake/SplitQmlRegistration.cmake), each with the headers of
# its own types. Call after qt_add_qml_module.
# (Read at configure time: re-run cmake after adding QML_ELEMENT to an existing header.)
function(mivora_qml_registration target parts)
  # The generated file includes each registered header by its file name alone,
  # so the folders of headers that declare QML types become include folders of
  # the parts (of them only: a new folder of QML types rebuilds a few files,
  # not the whole library).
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
  string(TOLOWER ${target} lower)
  set(registration ${CMAKE_CURRENT_BINARY_DIR}/${lower}_qmltyperegistrations.cpp)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmlregistration)
  set(outputs ${out}/registration.cpp)
  math(EXPR last "${parts} - 1")
  foreach(part RANGE ${last})
    list(APPEND outputs ${out}/part_${part}.cpp)
  endforeach()
  string(REPLACE ";" "|" dirs_arg "${dirs}")
  set(script ${PROJECT_SOURCE_DIR}/cmake/SplitQmlRegistration.cmake)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${registration} -DOUT=${out} -DPARTS=${parts}
      -DDIRS=${dirs_arg}
      "-DQT_DIRS=$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,|>"
      -P ${script}
    DEPENDS ${registration} ${script}
    COMMENT "Splitting the QML type registration of ${target}"
    VERBATIM)
  set_source_files_properties(${registration} TARGET_DIRECTORY ${target} PROPERTIES
    HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${outputs})
  set_source_files_properties(${outputs} TARGET_DIRECTORY ${target} PROPERTIES
    GENERATED TRUE SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON INCLUDE_DIRECTORIES "${dirs}")
  # The main file only calls the parts: no precompiled header for it.
  set_source_files_properties(${out}/registration.cpp TARGET_DIRECTORY ${target} PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Unity batches: a target's sources are compiled a few at a time in one
# translation unit, so the headers they share are parsed once per batch.
# MIVORA_UNITY=OFF compiles every file alone (shows an include a file lacks but
# an earlier file of its batch brought in). File-local names (anonymous
# namespaces, statics) must differ between a target's files: a clash shows as a
# redefinition error in whichever batch brings the two together.
option(MIVORA_UNITY "Compile sources in unity batches" ON)
# mivora_unity(target batch [ALONE file...]): batches of at most `batch` files
# (1: every file alone). The target's files named after ALONE (relative to the
# current source folder) compile on their own: each takes about as long as a
# batch of others, and in a batch would make it the build's longest step.
function(mivora_unity target batch)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ALONE")
  if(MIVORA_UNITY AND batch GREATER 1)
    set(alone "")
    foreach(file IN LISTS arg_ALONE)
      get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "mivora_unity(${target}): no file ${file}")
      endif()
      list(APPEND alone ${file})
    endforeach()
    if(alone)
      set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    # Batches of about one size, none over `batch` files: 14 files make two
    # batches of 7, not one of 12 and one of 2.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(alone)
      list(REMOVE_ITEM sources ${alone})
    endif()
    list(LENGTH sources count)
    if(count GREATER batch)
      math(EXPR batches "(${count} + ${batch} - 1) / ${batch}")
      math(EXPR batch "(${count} + ${batches} - 1) / ${batches}")
    endif()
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
  if(MIVORA_SANITIZE)
    # UBSan checks the library; in the tests' own code it would cost a third of
    # their compile time. AddressSanitizer stays on.
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# Every moc output is included by its .cpp, so a target's mocs_compilation.cpp
# is empty; it compiles without the precompiled header (loading one costs more
# than the rest of such a file).
function(mivora_empty_mocs target)
  get_target_property(dir ${target} BINARY_DIR)
  set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
