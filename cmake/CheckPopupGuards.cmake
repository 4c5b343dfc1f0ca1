# Checks that every popup the library's QML declares registers with the popup
# guard (PopupInputGuard.guard): a QML file under SRC that declares N objects
# of Qt's popup types (Popup, Dialog, Menu, Drawer, and Qt Quick Dialogs'
# FileDialog, FolderDialog, ColorDialog, FontDialog, MessageDialog, with or
# without a module qualifier) must call PopupInputGuard.guard at least N times.
#   cmake -DSRC=<source folder> -P CheckPopupGuards.cmake

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<source folder> -P CheckPopupGuards.cmake")
endif()
get_filename_component(SRC ${SRC} ABSOLUTE)

set(popup_types "Popup|Dialog|Menu|Drawer|FileDialog|FolderDialog|ColorDialog|FontDialog|MessageDialog")
# An object declaration at the start of a line (or as a property's value).
set(declaration "(^|\n)[ \t]*(readonly[ \t]+)?(property[ \t]+[A-Za-z.]+[ \t]+[A-Za-z_]+:[ \t]*)?([A-Za-z]+\\.)?(${popup_types})[ \t]*\\{")

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.qml)
list(SORT files)
set(unguarded "")
foreach(file IN LISTS files)
  file(READ ${SRC}/${file} text)
  string(REGEX MATCHALL "${declaration}" popups "${text}")
  list(LENGTH popups declared)
  if(declared EQUAL 0)
    continue()
  endif()
  string(REGEX MATCHALL "PopupInputGuard\\.guard\\(" calls "${text}")
  list(LENGTH calls guarded)
  if(guarded LESS declared)
    list(APPEND unguarded "${file}: ${declared} popups, ${guarded} guarded")
  endif()
endforeach()

if(unguarded)
  list(JOIN unguarded "\n  " lines)
  message(FATAL_ERROR "popups that do not register with PopupInputGuard:\n  ${lines}")
endif()
message(STATUS "every popup is guarded")
