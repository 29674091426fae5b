# Compiles a target's sources in batches: one compile of a generated source
# that includes several of them, instead of one compile each. What the
# sources of a batch share (the headers they read, and the templates and
# inline functions they instantiate, each optimised and instrumented by the
# sanitizers again in every compile) is compiled once per batch.
# scripts/unity-batches.py groups the sources: two that would clash in one
# compile (a name one keeps to itself, in an unnamed namespace or static,
# used by the other or by a header it includes) go into different batches,
# and the batches include their sources by relative paths, so that the
# compiler cache serves them in any clone. A source stays on its own when it
# is marked SKIP_UNITY_BUILD_INCLUSION, has compile definitions or options of
# its own, or is generated.
#
#   vorl_unity_batches(TARGET [KEEP_ORDER])
#                                the target's sources as they stand now;
#                                KEEP_ORDER: batches of neighbouring sources
#                                only, so that the objects keep the order of
#                                the sources (a test binary's tests)
#   vorl_unity_write_batches()   once, after every target: groups them all
#                                (one run of the script) and gives each
#                                target its batches
set(VORL_UNITY_BATCH_SIZE 0 CACHE STRING
    "Sources of a target compiled together in one batch (below 2: each source on its own)")
if(VORL_UNITY_BATCH_SIZE GREATER_EQUAL 2)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
set_property(GLOBAL PROPERTY VORL_UNITY_LIST "")

function(vorl_unity_batches target)
  if(VORL_UNITY_BATCH_SIZE LESS 2)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "KEEP_ORDER" "" "")
  set(order ANY_ORDER)
  if(arg_KEEP_ORDER)
    set(order KEEP_ORDER)
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(list "@${target}\t${CMAKE_CURRENT_BINARY_DIR}/batches/${target}\t${order}\n")
  foreach(src IN LISTS sources)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    set(eligible ON)
    foreach(property IN ITEMS SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS
                              INCLUDE_DIRECTORIES GENERATED HEADER_FILE_ONLY)
      get_source_file_property(value "${path}" ${property})
      if(value)
        set(eligible OFF)
      endif()
    endforeach()
    if(eligible)
      string(APPEND list "${path}\n")
    endif()
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY VORL_UNITY_LIST "${list}")
endfunction()

function(vorl_unity_write_batches)
  if(VORL_UNITY_BATCH_SIZE LESS 2)
    return()
  endif()
  get_property(list GLOBAL PROPERTY VORL_UNITY_LIST)
  set(list_file ${CMAKE_BINARY_DIR}/batches/sources.txt)
  file(WRITE ${list_file} "${list}")
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/unity-batches.py
            ${VORL_UNITY_BATCH_SIZE} ${list_file} ${CMAKE_BINARY_DIR}/batches/read-sources.json
    OUTPUT_VARIABLE batches RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "scripts/unity-batches.py could not group the sources")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/scripts/unity-batches.py)
  string(REPLACE ";" "\\;" batches "${batches}")
  string(REPLACE "\n" ";" batches "${batches}")
  set(targets)
  foreach(line IN LISTS batches)
    string(REPLACE "\t" ";" fields "${line}")
    list(POP_FRONT fields target batch_file)
    if(batch_file)
      # The batched sources stay sources of the target (for editors) but
      # compile only inside their batch.
      set_source_files_properties(${fields} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      list(GET fields 0 first)
      set(batch_of_${target}_${first} ${batch_file})
      list(APPEND targets ${target})
    endif()
  endforeach()
  # Each batch stands where its first source stood, among the sources that
  # compile on their own: with KEEP_ORDER, the objects keep the order of the
  # sources (the order in which a test binary registers its tests).
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(ordered)
    foreach(src IN LISTS sources)
      get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${source_dir}")
      if(DEFINED batch_of_${target}_${path})
        list(APPEND ordered ${batch_of_${target}_${path}})
      endif()
      list(APPEND ordered ${path})
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${ordered})
  endforeach()
endfunction()
