# Classes register themselves with the name registries from static initialisers next to the class.
# A plain static archive would let the linker drop those object files, so every executable links the
# engine whole.
function(palace_link_engine target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,palace_engine>")
endfunction()

# Links the test-bed runner (engine/match/testbed/); the engine itself is linked by palace_link_engine.
function(palace_link_testbed target)
  target_link_libraries(${target} PRIVATE palace_testbed)
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt (one app or tool each).
function(palace_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${children})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The platform's components register their names from static initialisers too (templates and scenes
# name them), so executables link the platform library whole as well.
function(palace_link_platform target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,palace_platform>")
endfunction()
