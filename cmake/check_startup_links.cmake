# Fails when the program APP loads, directly or through another library, one
# of the libraries kept out of the start (see src/CMakeLists.txt): those go
# into modules opened on first use.
#   cmake -DAPP=<path> -P check_startup_links.cmake
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${APP}
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved)
set(found)
foreach(lib IN LISTS resolved unresolved)
  get_filename_component(name ${lib} NAME)
  if(name MATCHES "^lib(Qt6Network|QCoro6Network|Qt6Pdf|Qt6PdfWidgets|Qt6PrintSupport|Qt6Svg|zip|zint)\\.so")
    list(APPEND found ${name})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${APP} loads at start: ${found}")
endif()
list(LENGTH resolved count)
message(STATUS "${APP} loads ${count} shared libraries at start")
