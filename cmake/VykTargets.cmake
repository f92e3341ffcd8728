# Shared helpers for the project's targets.

# Collects every .cpp below DIR (relative to the project's folder) into VAR.
function(vyk_glob_sources VAR DIR)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${DIR}/*.cpp)
  set(${VAR} ${_files} PARENT_SCOPE)
endfunction()

# Stops the configuration when a .cpp below DIR is in no library, or in two:
# each source folder belongs to exactly one of the SDK's libraries.
function(vyk_check_sources_assigned DIR)
  get_property(_libraries GLOBAL PROPERTY VYK_LIBRARIES)
  set(_taken "")
  foreach(_library ${_libraries})
    get_target_property(_sources ${_library} SOURCES)
    foreach(_source ${_sources})
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} NORMALIZE)
      if(_source IN_LIST _taken)
        message(FATAL_ERROR "${_source} is in two libraries")
      endif()
      list(APPEND _taken ${_source})
    endforeach()
  endforeach()
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${DIR}/*.cpp)
  foreach(_file ${_files})
    if(NOT _file IN_LIST _taken)
      message(FATAL_ERROR "${_file} is in no library")
    endif()
  endforeach()
endfunction()

# Unity builds keep full builds short on small machines. Sources that must
# stay out of a unity batch set the SKIP_UNITY_BUILD_INCLUSION property.
function(vyk_unity TARGET)
  if(VYK_UNITY)
    set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
endfunction()

# Makes TARGET one of the SDK's installed libraries, known to users as
# VykSdk::NAME both in the build tree and in the installed package. Headers are
# included as "vyksdk/..." and "components/...", from the project's folder in
# the build tree and from include/ once installed. A shared build gets the
# project's version and a SONAME of its major version, and finds its sibling
# libraries beside itself.
function(vyk_library TARGET NAME)
  target_include_directories(${TARGET} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:include>)
  target_compile_features(${TARGET} PUBLIC cxx_std_20)
  set_target_properties(${TARGET} PROPERTIES
    EXPORT_NAME ${NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")
  add_library(VykSdk::${NAME} ALIAS ${TARGET})
  set_property(GLOBAL APPEND PROPERTY VYK_LIBRARIES ${TARGET})
  vyk_unity(${TARGET})
endfunction()
