# Checks that a document quotes a file as it stands, in a fenced block: the
# tests run the file, so the document shows code that works.
#   cmake -DDOC=<document> -DSNIPPET=<file> -P CheckDocSnippet.cmake

if(NOT DOC OR NOT SNIPPET)
  message(FATAL_ERROR "usage: cmake -DDOC=<document> -DSNIPPET=<file> -P CheckDocSnippet.cmake")
endif()
file(READ ${DOC} doc)
file(READ ${SNIPPET} snippet)
string(FIND "${doc}" "\n```qml\n${snippet}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${DOC} does not quote ${SNIPPET} as it stands")
endif()
message(STATUS "${DOC} quotes ${SNIPPET}")
