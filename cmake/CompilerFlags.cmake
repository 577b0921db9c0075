# Flags shared by every target of the project, carried by one INTERFACE target.
add_library(torvix_flags INTERFACE)
target_compile_options(torvix_flags INTERFACE -Wall -Wextra -Wpedantic)
# Qt's implicit conversions between QString and const char* are kept: every source file is UTF-8.
target_compile_definitions(torvix_flags INTERFACE QT_DISABLE_DEPRECATED_UP_TO=0x050F00)
if(TORVIX_WERROR)
  target_compile_options(torvix_flags INTERFACE -Werror)
endif()
if(TORVIX_SANITIZE)
  target_compile_options(torvix_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(torvix_flags INTERFACE -fsanitize=address,undefined)
endif()

# LLD links the test programs several times faster than the default linker (each one pulls in
# the project's static libraries with their debug information). Without it, the default stays.
option(TORVIX_LLD "Link with LLD when the compiler can use it" ON)
if(TORVIX_LLD AND NOT WIN32)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld TORVIX_HAVE_LLD)
  if(TORVIX_HAVE_LLD)
    target_link_options(torvix_flags INTERFACE -fuse-ld=lld)
  endif()
endif()
