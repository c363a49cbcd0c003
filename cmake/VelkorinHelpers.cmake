# velkorin_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per subsystem, registered whole with CTest. Under the MinGW toolchain
# CMAKE_CROSSCOMPILING_EMULATOR makes CTest run it through Wine.
function(velkorin_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  # Tests reach inside the subsystems they test, and share tests/support/.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# velkorin_library_headers(<target> PUBLIC <headers...>)
# What a library lets its users include: only the headers named here, as "<folder>/<header>".
# Its own sources see every header of their folder. Each entry is a link into the source tree,
# so an edit shows at once.
function(velkorin_library_headers target)
  cmake_parse_arguments(ARG "" "" "PUBLIC" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(public ${CMAKE_BINARY_DIR}/exports/${target})
  file(MAKE_DIRECTORY ${public}/${folder})
  # Links are made once and kept, so a new configure leaves nothing to rebuild; a header taken
  # off the list loses its link.
  file(GLOB present RELATIVE ${public}/${folder} ${public}/${folder}/*)
  foreach(header IN LISTS present)
    if(NOT header IN_LIST ARG_PUBLIC)
      file(REMOVE ${public}/${folder}/${header})
    endif()
  endforeach()
  foreach(header IN LISTS ARG_PUBLIC)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${target}: no header ${folder}/${header} to export")
    endif()
    if(NOT IS_SYMLINK ${public}/${folder}/${header})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public}/${folder}/${header} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${public})
  velkorin_own_headers(${target})
endfunction()

# velkorin_own_headers(<target>)
# Lets a target's sources include the headers of their own folder, and no other folder's.
function(velkorin_own_headers target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(own ${CMAKE_BINARY_DIR}/exports/own-${folder})
  if(NOT EXISTS ${own}/${folder})
    file(MAKE_DIRECTORY ${own})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${own}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PRIVATE ${own})
endfunction()
