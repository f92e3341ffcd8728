# The SDK's dependencies that only pkg-config knows: libdeflate and minizip as
# the imported targets PkgConfig::LIBDEFLATE and PkgConfig::MINIZIP. Read by
# the SDK's own build and by its installed CMake package. Leaves the names of
# the missing ones in VYK_MISSING_PKG_DEPS.
find_package(PkgConfig QUIET)
set(VYK_MISSING_PKG_DEPS "")
foreach(_vyk_module LIBDEFLATE:libdeflate MINIZIP:minizip)
  string(REPLACE ":" ";" _vyk_module ${_vyk_module})
  list(GET _vyk_module 0 _vyk_prefix)
  list(GET _vyk_module 1 _vyk_name)
  if(PkgConfig_FOUND AND NOT TARGET PkgConfig::${_vyk_prefix})
    pkg_check_modules(${_vyk_prefix} QUIET IMPORTED_TARGET ${_vyk_name})
  endif()
  if(NOT TARGET PkgConfig::${_vyk_prefix})
    list(APPEND VYK_MISSING_PKG_DEPS ${_vyk_name})
  endif()
endforeach()
# The SDK includes <minizip/unzip.h>, so it needs the folder above minizip's
# own: with that one on the path, minizip's "crypt.h" and "zip.h" would stand
# in for other headers of the same names.
if(TARGET PkgConfig::MINIZIP)
  get_target_property(_vyk_dirs PkgConfig::MINIZIP INTERFACE_INCLUDE_DIRECTORIES)
  if(_vyk_dirs)
    list(TRANSFORM _vyk_dirs REPLACE "/minizip/?$" "")
    set_target_properties(PkgConfig::MINIZIP PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_vyk_dirs}")
  endif()
endif()
