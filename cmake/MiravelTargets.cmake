# Each library is the set of sources in its folder, so adding a file never means editing a build file.
# Libraries are shared: the modules loaded at run time link the same ones as the binary, so every
# class, its statics and its meta-object exist once in the process.
function(miravel_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;RESOURCES" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  if(NOT sources)
    # A subsystem not built yet still links: an empty library keeps the graph the same.
    set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${placeholder}" "// nothing here yet\n")
    list(APPEND sources "${placeholder}")
  endif()
  add_library(${name} SHARED ${sources} ${ARG_RESOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${name} LIBRARY DESTINATION ${MIRAVEL_LIBRARY_INSTALL_DIR})
endfunction()

# A module loaded at run time with QPluginLoader: the sources of its folder, linked to the
# application's own libraries (which it finds loaded already) and the heavy ones it brings, written
# to the module folder. The module folder sits at the same place relative to the binaries in the
# build tree and once installed.
function(miravel_module name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;RESOURCES" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} MODULE ${sources} ${ARG_RESOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${MIRAVEL_MODULE_BUILD_DIR}"
                        INSTALL_RPATH "$ORIGIN/..")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  install(TARGETS ${name} LIBRARY DESTINATION ${MIRAVEL_MODULE_INSTALL_DIR})
endfunction()

# One QtTest program per tst_*.cpp; the folder gives the CTest label, and a line
# "// labels: a b" near the top of the file adds more (keychain, web, media, display; binary for a
# test that starts the built binary). A line
# "// session bus: own" runs it on a private session bus with a keyring of its own, for a test whose
# keychain item or accessibility bus no other test may share. HEADERS_FROM: the target whose
# precompiled headers the programs reuse (built with the same definitions and options).
function(miravel_tests dir label)
  cmake_parse_arguments(ARG "" "HEADERS_FROM" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/tst_*.cpp")
  foreach(file IN LISTS tests)
    get_filename_component(base "${file}" NAME_WE)
    string(REPLACE "/" "_" prefix "${label}")
    set(target "${prefix}_${base}")
    add_executable(${target} ${file})
    target_link_libraries(${target} PRIVATE miravel_test_support ${ARG_LIBS} Qt6::Test)
    miravel_test_moc(${target} ${file})
    if(ARG_HEADERS_FROM AND MIRAVEL_PRECOMPILE_HEADERS)
      target_precompile_headers(${target} REUSE_FROM ${ARG_HEADERS_FROM})
    endif()
    file(STRINGS "${file}" extra REGEX "^// labels:" LIMIT_COUNT 1)
    set(labels "${label}")
    if(extra)
      string(REGEX REPLACE "^// labels:[ ]*" "" extra "${extra}")
      string(REPLACE " " ";" extra "${extra}")
      list(APPEND labels ${extra})
    endif()
    if("display" IN_LIST labels)
      set(platform xcb)
    else()
      set(platform offscreen)
    endif()
    # A test labelled "binary" starts the built binary itself.
    if("binary" IN_LIST labels)
      target_compile_definitions(${target} PRIVATE MIRAVEL_BINARY="$<TARGET_FILE:miravel>")
      add_dependencies(${target} miravel)
    endif()
    file(STRINGS "${file}" own_bus REGEX "^// session bus: own" LIMIT_COUNT 1)
    set(options "")
    if(own_bus)
      set(options OWN_SESSION_BUS)
    endif()
    miravel_test_run(${target} ${target} ${platform} ${options} LABELS ${labels})
  endforeach()
endfunction()

# A test's meta-object code, "<name>.moc", which the test includes. Its QObject classes are in its
# own source; moc reads it with the target's definitions and the compiler's predefined macros, and
# follows its includes into our headers only, not Qt's (moc knows Qt's types itself): following every
# Qt header, as the automatic moc does, was most of the time the build spent on each test's moc.
function(miravel_test_moc target file)
  set(predefs "${CMAKE_CURRENT_BINARY_DIR}/test_moc_predefs.h")
  if(NOT TARGET miravel_test_moc_predefs)
    add_custom_command(OUTPUT "${predefs}"
      COMMAND ${CMAKE_CXX_COMPILER_PREDEFINES_COMMAND} -o "${predefs}"
      COMMENT "Compiler macros for the tests' moc" VERBATIM)
    add_custom_target(miravel_test_moc_predefs DEPENDS "${predefs}")
  endif()
  get_filename_component(base "${file}" NAME_WE)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_moc")
  set(output "${dir}/${base}.moc")
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  add_custom_command(OUTPUT "${output}"
    COMMAND Qt6::moc "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>" --include "${predefs}"
            "-I${PROJECT_SOURCE_DIR}/tests" "-I${PROJECT_SOURCE_DIR}/src" --output-dep-file
            --dep-file-path "${output}.d" -o "${output}" "${file}"
    DEPENDS "${file}" "${predefs}" Qt6::moc
    DEPFILE "${output}.d"
    COMMENT "moc ${base}" COMMAND_EXPAND_LISTS VERBATIM)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  set_source_files_properties("${output}" PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE "${output}")
  target_include_directories(${target} PRIVATE "${dir}")
  add_dependencies(${target} miravel_test_moc_predefs)
endfunction()

# One run of a test program. "offscreen" runs may keep the web engine off the GPU; "xcb" runs are on
# a real X server (a private Xvfb, given SERVER_ARGS), where GL, the web engine and window management
# take other paths than offscreen, and the engine takes its GL path as it does in the binary.
# ENVIRONMENT: more NAME=value settings for this run.
function(miravel_test_run name target platform)
  cmake_parse_arguments(ARG "OWN_SESSION_BUS" "" "LABELS;SERVER_ARGS;ENVIRONMENT" ${ARGN})
  set(bus "")
  if(ARG_OWN_SESSION_BUS)
    set(bus ${PROJECT_SOURCE_DIR}/scripts/with-own-session.sh)
  endif()
  if(platform STREQUAL "xcb")
    set(server "")
    if(ARG_SERVER_ARGS)
      list(JOIN ARG_SERVER_ARGS " " joined)
      set(server --server-args "${joined}")
    endif()
    add_test(NAME ${name} COMMAND ${bus} ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh ${server} $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "QTWEBENGINE_CHROMIUM_FLAGS=unset:")
  else()
    add_test(NAME ${name} COMMAND ${bus} $<TARGET_FILE:${target}>)
  endif()
  set(environment "QT_QPA_PLATFORM=${platform};MIRAVEL_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output"
      ${ARG_ENVIRONMENT})
  # The web engine frees some of its own objects with a delete of the wrong size when a page goes;
  # the sanitizer is told to pass over that one kind of report in the tests that run the engine.
  if(MIRAVEL_SANITIZE AND "web" IN_LIST ARG_LABELS)
    list(APPEND environment "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300 ENVIRONMENT "${environment}")
  # Which program each test runs (test-programs.txt), so a run of some tests builds only theirs.
  set_property(GLOBAL APPEND PROPERTY MIRAVEL_TEST_PROGRAMS "${name} ${target}")
  get_property(programs GLOBAL PROPERTY MIRAVEL_TEST_PROGRAMS)
  list(JOIN programs "\n" programs)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/test-programs.txt" CONTENT "${programs}\n")
endfunction()
