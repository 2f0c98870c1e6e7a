# The version of the build: the release of project(), and for a commit between releases the
# commit's time and hash after it (packaging/version.sh). --version prints it and the package
# carries it; TORVEX_EPOCH is the time stamp of the package's files and of its changelog.
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/version.sh ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION}
                OUTPUT_VARIABLE TORVEX_VERSION_LINES COMMAND_ERROR_IS_FATAL ANY)
foreach(key version epoch commit)
  string(REGEX MATCH "${key}=([^\n]*)" ignored "${TORVEX_VERSION_LINES}")
  string(TOUPPER ${key} name)
  set(TORVEX_${name} "${CMAKE_MATCH_1}")
endforeach()

# Configured anew after every commit, checkout or reset of a checkout (its HEAD's log grows).
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --path-format=absolute --git-path logs/HEAD
                OUTPUT_VARIABLE TORVEX_HEAD_LOG OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE TORVEX_NO_GIT)
if(NOT TORVEX_NO_GIT AND EXISTS "${TORVEX_HEAD_LOG}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TORVEX_HEAD_LOG})
endif()

# One small file holds it, so that a new commit rebuilds that file alone.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/version.cpp CONTENT
     "// Written by the build (packaging/version.cmake).\n#include \"core/version.h\"\n\nnamespace torvex {\n\nconst char* const kVersionNumber = \"@TORVEX_VERSION@\";\n\n}  // namespace torvex\n"
     @ONLY)
