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

# Compiles a test binary in unity batches: each batch of its sources is one translation unit, so the
# heavy headers every test names (GoogleTest, the JSON library) are read once per batch instead of once
# per file. The asan preset builds the tests file by file, so a source that only compiles because a
# batch neighbour included something for it still fails in CI.
# Inside a batch a source is an included file, so GCC's warning about a test fixture from an anonymous
# namespace (-Wsubobject-linkage) would fire for every such fixture; it is off for batched binaries only.
# Sources in PALACE_UNITY_SOLO (paths relative to tests/) compile on their own: they define a helper under
# the same name as another test file.
function(palace_unity_batches target)
  if(PALACE_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${PALACE_UNITY_BATCH_SIZE})
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    foreach(source ${PALACE_UNITY_SOLO})
      set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/${source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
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
