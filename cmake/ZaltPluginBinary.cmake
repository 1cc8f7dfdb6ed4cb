# A plug-in binary exports its format's entry points and nothing else, and
# carries what it needs: on Linux a version script (MAP) hides every other
# symbol, static libraries' included, and unresolved symbols fail the link;
# on Windows a .def file (DEF) names the exports and the MinGW runtime is
# linked in, since a Windows host has none.
#   zalt_plugin_exports(TARGET MAP file.map [DEF file.def])   (files beside the caller)
function(zalt_plugin_exports target)
  cmake_parse_arguments(arg "" "MAP;DEF" "" ${ARGN})
  if(WIN32)
    if(NOT arg_DEF)
      message(FATAL_ERROR "zalt_plugin_exports(${target}): no DEF file for a Windows build")
    endif()
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DEF})
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -static)
  else()
    set(map ${CMAKE_CURRENT_SOURCE_DIR}/${arg_MAP})
    target_link_options(${target} PRIVATE -Wl,-z,defs -Wl,--version-script=${map} -Wl,--exclude-libs,ALL)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
endfunction()
