# moc through cmake/moc_project_includes.sh.in (see there): same output, a
# fraction of the time.
get_target_property(VELTRONA_REAL_MOC Qt6::moc LOCATION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc_project_includes.sh.in
  ${CMAKE_BINARY_DIR}/moc_project_includes.sh
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE
  @ONLY)

# Compile settings shared by every target of the project.
function(veltrona_target_defaults target)
  set_target_properties(${target} PROPERTIES
    AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc_project_includes.sh)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(VELTRONA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Collects the .cpp/.h files below the given folders (relative to the current
# source dir). New files are picked up at the next build without editing CMake.
function(veltrona_collect_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Where the app's modules are built; AppModules is built with this folder
# (src/CMakeLists.txt).
set(VELTRONA_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)

# A module: the shared library veltrona_<name>, opened on first use through
# AppModules (src/core/platform/app_modules.h) rather than linked, for code
# whose libraries the first page does not need (HTTP, PDF, printing,
# spreadsheets, barcodes). It links Qt and its own third-party libraries, never the
# veltrona_* static libraries; it sees core's headers for the interface it
# implements. Built into <build>/modules, where the app and the test programs
# look first. Sources follow the name; link libraries after LIBS. FOR_TESTS
# builds a module only tests open, into <build>/tests/modules.
function(veltrona_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "FOR_TESTS" "" "LIBS")
  set(target veltrona_${name})
  set(dir ${VELTRONA_MODULE_DIR})
  if(ARG_FOR_TESTS)
    set(dir ${CMAKE_BINARY_DIR}/tests/modules)
  endif()
  add_library(${target} MODULE ${ARG_UNPARSED_ARGUMENTS})
  veltrona_target_defaults(${target})
  # Named with the platform's module prefix and suffix (lib<target>.so on
  # Linux); AppModules is built with the same (src/CMakeLists.txt).
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/layers/core)
  target_link_libraries(${target} PRIVATE Qt6::Core ${ARG_LIBS})
  # Building the app builds what it may open.
  if(NOT ARG_FOR_TESTS AND TARGET veltrona-erp)
    add_dependencies(veltrona-erp ${target})
  endif()
endfunction()
