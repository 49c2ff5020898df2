# Compiles a deliverable's resource text into it:
#   vq_add_resources(<target> <file.rc> [MODULE <name>])
# The generated source registers the resources when the target is loaded; a static library hands the
# object to whatever links it, so the registration is never dropped by the linker.
set(VQ_RC_DIR ${CMAKE_CURRENT_LIST_DIR})

if(NOT TARGET vqrc)
  add_executable(vqrc ${VQ_RC_DIR}/vqrc.cpp)
  target_compile_options(vqrc PRIVATE -Wall -Wextra $<$<CONFIG:Debug,RelWithDebInfo>:-Werror>)
endif()

function(vq_add_resources target rcfile)
  cmake_parse_arguments(A "" "MODULE" "" ${ARGN})
  if(NOT A_MODULE)
    set(A_MODULE ${target})
  endif()
  get_filename_component(rc_abs ${rcfile} ABSOLUTE)
  get_filename_component(rc_name ${rcfile} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_name}_rc.cpp)
  # Files the resources name (icons, bitmaps) rebuild them too.
  file(GLOB rc_deps CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.png ${CMAKE_CURRENT_SOURCE_DIR}/res/*)
  add_custom_command(OUTPUT ${out}
    COMMAND vqrc ${A_MODULE} ${rc_abs} ${out}
    DEPENDS vqrc ${rc_abs} ${rc_deps}
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  # Every resource module keeps its tables under the same file-local names.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY" AND TARGET ${target}_objects)
    # A folder of the platform's one library: its resources compile with the folder's code.
    target_sources(${target}_objects PRIVATE ${out})
  elseif(kind STREQUAL "STATIC_LIBRARY")
    add_library(${target}_resources OBJECT ${out})
    target_link_libraries(${target}_resources PRIVATE vq_mfc)
    target_sources(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
  else()
    target_sources(${target} PRIVATE ${out})
  endif()
endfunction()
