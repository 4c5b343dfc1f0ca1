# Shared build settings for our own targets.

# Warnings as errors in our own code; Qt and Boost come in as system headers.
function(mivora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations)
endfunction()

# Sources of a folder tree, picked up when files are added or removed.
function(mivora_glob out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
