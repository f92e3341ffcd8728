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
  vyk_no_static_steps(${TARGET})
endfunction()

# Start-up is explicit (ARCHITECTURE.md, "Start-up"): with clang, a global of
# the SDK's libraries that needs code run before main or after it is an
# error. Two lists of sources are let through:
# - VYK_STATIC_STEPS, the one prescribed static step;
# - VYK_THREAD_EXIT_STEPS, sources whose thread-local objects free what their
#   thread kept when it ends; clang counts such a destructor as a global one.
# The components beside the SDK keep their own start-up objects.
set(VYK_STATIC_STEPS
  vyksdk/scene/document/VykStaticInit.cpp)
set(VYK_THREAD_EXIT_STEPS
  vyksdk/foundation/VykSlabBlocks.cpp
  vyksdk/kernel/VykCriteria.cpp
  vyksdk/kernel/VykNamePool.cpp
  vyksdk/iocore/field/VykBinaryRecord.cpp
  vyksdk/iocore/field/VykCompression.cpp
  vyksdk/scene/animation/VykNodeTransform.cpp
  vyksdk/formats/collada/VykColladaXmlTree.cpp
  vyksdk/formats/3ds/toolkit/Vyk3dsBufferedWriteFile.cpp)
foreach(_step ${VYK_STATIC_STEPS} ${VYK_THREAD_EXIT_STEPS})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${_step})
    message(FATAL_ERROR "${_step} is listed as a start-up or thread-exit step but does not exist")
  endif()
endforeach()

function(vyk_no_static_steps TARGET)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
    return()
  endif()
  target_compile_options(${TARGET} PRIVATE -Wglobal-constructors -Werror=global-constructors)
  get_target_property(_sources ${TARGET} SOURCES)
  foreach(_source ${_sources})
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    cmake_path(RELATIVE_PATH _source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _relative)
    if(_relative IN_LIST VYK_STATIC_STEPS OR _relative IN_LIST VYK_THREAD_EXIT_STEPS)
      set_source_files_properties(${_source} TARGET_DIRECTORY ${TARGET} PROPERTIES
        COMPILE_OPTIONS -Wno-global-constructors SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
