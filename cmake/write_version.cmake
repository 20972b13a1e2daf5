# Run at every build: writes the suite's version and the git description of
# the source tree (when it is a git checkout) into a small source file,
# touched only when the text changes, so that a new commit rebuilds one file.
#   cmake -DSOURCE_DIR=... -DVERSION=x.y.z -DOUTPUT=.../suite_version.cpp -P write_version.cmake
set(git_description "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty
                  OUTPUT_VARIABLE git_description RESULT_VARIABLE result
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT result EQUAL 0)
    set(git_description "")
  endif()
endif()
set(text "// Written by the build (cmake/write_version.cmake); do not edit.
#include \"platform/run/version.h\"

namespace platform {
const char* suite_version() { return \"${VERSION}\"; }
const char* suite_git_description() { return \"${git_description}\"; }
}  // namespace platform
")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
