# velmo::json: nlohmann-json, headers only, for the bench's report and the
# language server. A cross build looks for packages in the target's root
# alone and must not see the build machine's /usr/include, where the
# headers are: there it sees them through a folder of its own that holds
# only a link to them.
if(TARGET velmo_json)
  return()
endif()
add_library(velmo_json INTERFACE)
find_package(nlohmann_json 3 QUIET)
if(TARGET nlohmann_json::nlohmann_json)
  target_link_libraries(velmo_json INTERFACE nlohmann_json::nlohmann_json)
else()
  find_path(VELMO_JSON_DIR nlohmann/json.hpp REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(link ${PROJECT_BINARY_DIR}/json-include/nlohmann)
  if(NOT EXISTS ${link})
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/json-include)
    file(CREATE_LINK ${VELMO_JSON_DIR}/nlohmann ${link} SYMBOLIC)
  endif()
  target_include_directories(velmo_json SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/json-include)
endif()
