# Turns the symbol name list (one name a line, "@ MAJOR.MINOR" opening each
# version group, "#" comments) into two include files for the symbol catalogue:
#   symbols/SFSymbolCases.inc  the enumerators, one per name, in list order
#   symbols/SFSymbolTable.inc  the names as one UTF-16 literal with offsets, and
#                              the first index and OS version of each group
# The files are rewritten only when their text changes.

# Identifiers a case name may not take as it is: C++ keywords and the
# object-like macros that Qt and the C library define.
set(MIVORA_SYMBOL_RESERVED
  alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
  char16_t char32_t class compl concept const consteval constexpr constinit const_cast
  continue co_await co_return co_yield decltype default delete do double dynamic_cast else
  enum explicit export extern false float for friend goto if inline int long mutable
  namespace new noexcept not not_eq nullptr operator or or_eq private protected public
  register reinterpret_cast requires return short signed sizeof static static_assert
  static_cast struct switch template this thread_local throw true try typedef typeid
  typename union unsigned using virtual void volatile wchar_t while xor xor_eq
  signals slots emit foreach forever errno unix linux stdin stdout stderr)

function(mivora_generate_symbols target list_file)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines ENCODING UTF-8)
  get_filename_component(list_name ${list_file} NAME)

  set(cases "")
  set(literal "")
  set(offsets "")
  set(groups "")
  set(seen_cases "")
  set(index 0)
  set(offset 0)
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(line MATCHES "^@ ([0-9]+)\\.([0-9]+)$")
      string(APPEND groups "    {${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${index}},\n")
      continue()
    endif()
    if(NOT line MATCHES "^[a-z0-9]+(\\.[a-z0-9]+)*$")
      message(FATAL_ERROR "${list_file}: bad symbol name '${line}'")
    endif()
    if(groups STREQUAL "")
      message(FATAL_ERROR "${list_file}: '${line}' comes before the first group line")
    endif()

    # Case name: later components capitalised, "number" before a leading digit.
    string(REPLACE "." ";" parts "${line}")
    set(case_name "")
    set(first TRUE)
    foreach(part IN LISTS parts)
      if(first)
        set(case_name "${part}")
        set(first FALSE)
      else()
        string(SUBSTRING "${part}" 0 1 head)
        string(SUBSTRING "${part}" 1 -1 tail)
        string(TOUPPER "${head}" head)
        string(APPEND case_name "${head}${tail}")
      endif()
    endforeach()
    if(case_name MATCHES "^[0-9]")
      set(case_name "number${case_name}")
    endif()
    if(case_name IN_LIST MIVORA_SYMBOL_RESERVED)
      set(case_name "${case_name}_")
    endif()
    list(APPEND seen_cases ${case_name})

    string(APPEND cases "${case_name},\n")
    string(APPEND literal "    u\"${line}\"\n")
    string(APPEND offsets "${offset},")
    string(LENGTH "${line}" length)
    math(EXPR offset "${offset} + ${length}")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND offsets "${offset}")

  list(LENGTH seen_cases count)
  list(REMOVE_DUPLICATES seen_cases)
  list(LENGTH seen_cases unique_count)
  if(NOT count EQUAL unique_count)
    message(FATAL_ERROR "${list_file}: two names give the same case name")
  endif()

  file(CONFIGURE OUTPUT ${out_dir}/symbols/SFSymbolCases.inc CONTENT
    "// Generated from ${list_name}; do not edit.\n${cases}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/symbols/SFSymbolTable.inc CONTENT
"// Generated from ${list_name}; do not edit.
inline constexpr int kSymbolCount = ${index};
inline constexpr char16_t kSymbolText[] =
${literal};
inline constexpr std::uint32_t kSymbolOffsets[kSymbolCount + 1] = {${offsets}};
struct SymbolGroup
{
    int major;
    int minor;
    int first;
};
inline constexpr SymbolGroup kSymbolGroups[] = {
${groups}};
" @ONLY)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${out_dir}>)
endfunction()
