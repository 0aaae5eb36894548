# Where the update check finds the signed update feed, and the public key it
# must be signed with, fixed at build time.
set(VX_UPDATE_HOST "updates.corvexa.invalid" CACHE STRING
  "Host (host[:port]) that serves the signed update feed over HTTPS")
set(VX_UPDATE_SIGNING_KEY_FILE "" CACHE FILEPATH
  "PEM file of the update-signing public key (ES256, P-256); without one every update check fails")
set(VX_UPDATE_SIGNING_KEY_PEM "")
if(VX_UPDATE_SIGNING_KEY_FILE)
  file(READ "${VX_UPDATE_SIGNING_KEY_FILE}" VX_UPDATE_SIGNING_KEY_PEM)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VX_UPDATE_SIGNING_KEY_FILE}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/AutoupdateBuildValues.h.in
  ${CMAKE_BINARY_DIR}/generated/AutoupdateBuildValues.h @ONLY)
