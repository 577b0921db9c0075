# Each library's include root shows only its own folder: the root of src/<folder> is a directory
# in the build tree holding one link, <folder> -> src/<folder>, so "#include "<folder>/x.h"" is
# found exactly by the targets that link a library of that folder (PUBLIC links pass it on,
# PRIVATE ones do not). An include in the wrong direction (core including a queue header) is then
# a compile error, not only a missing symbol. The check under tests/layering proves it.
set(TORVIX_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# torvix_include_root(<target> <folder> [INTERFACE]): gives <target> the root of src/<folder>.
function(torvix_include_root target folder)
  set(root ${TORVIX_INCLUDE_ROOTS}/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  if("INTERFACE" IN_LIST ARGN)
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
