# Install rules: the libraries, the SDK's and the components' headers, the
# runner, the CMake package (VykSdk::vyksdk and the libraries below it, down to
# the object kernel, the foundation and the components), vyksdk.pc, and the licence
# and changelog. Every path is relative to the prefix, so an install may be
# moved or made into a prefix given only at install time (cmake --install
# BUILD --prefix DIR).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(_vyk_libraries GLOBAL PROPERTY VYK_LIBRARIES)
install(TARGETS ${_vyk_libraries} EXPORT VykSdkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every SDK header is installed: the public ones include their neighbours.
# The components are exported targets of their own, so their headers (and the
# pieces those headers include) are installed too, as "components/...".
install(DIRECTORY ${PROJECT_SOURCE_DIR}/vyksdk/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vyksdk
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/components/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/components
  FILES_MATCHING PATTERN "*.h" PATTERN "*.ipp" PATTERN "*.inc")

# The public headers' former paths forward to where they live now.
include(${PROJECT_SOURCE_DIR}/cmake/VykFormerHeaders.cmake)
set(_vyk_former ${VYK_FORMER_HEADERS})
while(_vyk_former)
  list(POP_FRONT _vyk_former _vyk_old _vyk_new)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/former-headers/${_vyk_old}
    CONTENT "// This header moved to ${_vyk_new}; the path stays for programs written before.\n#pragma once\n#include \"${_vyk_new}\"\n")
  get_filename_component(_vyk_old_dir ${_vyk_old} DIRECTORY)
  install(FILES ${PROJECT_BINARY_DIR}/former-headers/${_vyk_old} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${_vyk_old_dir})
endwhile()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/docs/options.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vyksdk)

if(TARGET vykrunner)
  file(RELATIVE_PATH _vyk_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(vykrunner PROPERTIES INSTALL_RPATH "$ORIGIN/${_vyk_bin_to_lib}")
  install(TARGETS vykrunner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(_vyk_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VykSdk)
install(EXPORT VykSdkTargets NAMESPACE VykSdk:: DESTINATION ${_vyk_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VykSdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VykSdkConfig.cmake INSTALL_DESTINATION ${_vyk_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VykSdkConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VykSdkConfig.cmake ${PROJECT_BINARY_DIR}/VykSdkConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/VykPkgConfigDeps.cmake DESTINATION ${_vyk_cmake_dir})

# pkg-config: a shared SDK keeps its dependencies private; a static archive
# cannot carry them, so there they are part of every link (Requires and Libs),
# or "pkg-config --libs vyksdk" alone would not link. minizip is a link flag
# only: no installed header includes it, and its module's include folder holds
# a "crypt.h" and a "zip.h" that would hide the system's from every consumer.
set(_vyk_pc_deps "libxml-2.0 Imath zlib libdeflate")
# The SDK's libraries, top first: a static link needs them in this order.
set(_vyk_pc_sdk "-lvyksdk -lvykformats -lvykio -lvykconversion -lvykscene -lvykiocore -lvykkernel")
set(_vyk_pc_components "-lvykalembicarchive -lqxcache -lqxutility -lvykiff")
set(_vyk_pc_system "-lminizip -pthread")
if(CMAKE_DL_LIBS)
  string(APPEND _vyk_pc_system " -l${CMAKE_DL_LIBS}")
endif()
if(BUILD_SHARED_LIBS)
  set(VYK_PC_REQUIRES "")
  set(VYK_PC_REQUIRES_PRIVATE "${_vyk_pc_deps}")
  set(VYK_PC_LIBS "${_vyk_pc_sdk} -lvykfoundation")
  set(VYK_PC_LIBS_PRIVATE "${_vyk_pc_components} ${_vyk_pc_system}")
else()
  set(VYK_PC_REQUIRES "${_vyk_pc_deps}")
  set(VYK_PC_REQUIRES_PRIVATE "")
  set(VYK_PC_LIBS "${_vyk_pc_sdk} ${_vyk_pc_components} -lvykfoundation ${_vyk_pc_system}")
  set(VYK_PC_LIBS_PRIVATE "")
endif()
# The prefix is found from the .pc file's own folder.
file(RELATIVE_PATH VYK_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VYK_PC_PREFIX "${VYK_PC_PREFIX}")
set(VYK_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(VYK_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/vyksdk.pc.in ${PROJECT_BINARY_DIR}/vyksdk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vyksdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
