# Shared helpers for the project's targets.

# Collects every .cpp below DIR (relative to the source root) into VAR.
function(vyk_glob_sources VAR DIR)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${DIR}/*.cpp)
  set(${VAR} ${_files} PARENT_SCOPE)
endfunction()

# Unity builds keep full builds short on small machines. Sources that must
# stay out of a unity batch set the SKIP_UNITY_BUILD_INCLUSION property.
function(vyk_unity TARGET)
  if(VYK_UNITY)
    set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
endfunction()
