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
