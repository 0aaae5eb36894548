# Bundle information (version, build, commit, build time, bundle id) as
# constants generated at configure time.
execute_process(
  COMMAND git rev-parse HEAD
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE VX_GIT_COMMIT_HASH
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(NOT VX_GIT_COMMIT_HASH)
  set(VX_GIT_COMMIT_HASH "")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/BundleInfoValues.h.in
  ${CMAKE_BINARY_DIR}/generated/BundleInfoValues.h @ONLY)
# The build time changes at every configure run, so it has a header of its own
# that only the one file reporting it includes: the rest are not rebuilt.
string(TIMESTAMP VX_BUILD_DATE_TIME "%Y-%m-%d %H:%M:%S" UTC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildTimeValue.h.in
  ${CMAKE_BINARY_DIR}/generated/BuildTimeValue.h @ONLY)
