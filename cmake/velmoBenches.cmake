# velmo_add_benches(DIRECTORY dir [LIBRARY lib] [PREFIX name] [ARGS arg...]
#                   [COVERAGE file.info])
#
# Registers every bench file (.cir, .sp, .spice, .bench) under DIRECTORY as
# one CTest test that runs `velmo run` on it, so that a part library's own
# project runs its benches with `ctest -j`. A bench passes when every check
# passed (exit status 0); a failed check, a part's error or a mistake in the
# bench fails its test.
#
#   LIBRARY  the model library the benches load: a path, or a target of the
#            calling project that builds one (default: the library installed
#            beside velmo)
#   PREFIX   the start of each test's name (default: "bench"); the rest is the
#            bench's path below DIRECTORY without its extension
#   ARGS     more arguments for every `velmo run`, e.g. --strict
#   COVERAGE the lcov tracefile of the script lines the benches ran (relative
#            to the calling project's build folder): the benches' libraries
#            append their counts to one file as they end, and a last test,
#            PREFIX.coverage, merges them into the tracefile once every bench
#            has run, also under `ctest -j`
#
# The folder is read again when it changes, so a new bench needs no edit of
# the project's CMakeLists.txt.
function(velmo_add_benches)
  cmake_parse_arguments(PARSE_ARGV 0 VB "" "DIRECTORY;LIBRARY;PREFIX;COVERAGE" "ARGS")
  if(NOT VB_DIRECTORY)
    message(FATAL_ERROR "velmo_add_benches: DIRECTORY is required")
  endif()
  if(VB_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velmo_add_benches: unknown arguments: ${VB_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET velmo::velmo)
    message(FATAL_ERROR "velmo_add_benches: the velmo tool is not part of this velmo installation")
  endif()
  if(NOT VB_PREFIX)
    set(VB_PREFIX bench)
  endif()
  get_filename_component(dir "${VB_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "velmo_add_benches: ${dir} is not a folder")
  endif()
  file(GLOB_RECURSE benches CONFIGURE_DEPENDS
    "${dir}/*.cir" "${dir}/*.sp" "${dir}/*.spice" "${dir}/*.bench")
  if(NOT benches)
    message(FATAL_ERROR "velmo_add_benches: no bench file (.cir, .sp, .spice, .bench) in ${dir}")
  endif()
  list(SORT benches)

  set(library_args)
  if(VB_LIBRARY)
    if(TARGET "${VB_LIBRARY}")
      set(library_args --library "$<TARGET_FILE:${VB_LIBRARY}>")
    else()
      get_filename_component(library "${VB_LIBRARY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      set(library_args --library "${library}")
    endif()
  endif()

  # Coverage: a first test removes the counts of an earlier run, every
  # bench's library appends to the counts file, and the merge runs after
  # the last of them (CTest's fixtures order the three, also under -j).
  if(VB_COVERAGE)
    get_filename_component(info "${VB_COVERAGE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(counts "${info}.counts")
    set(fixture "${VB_PREFIX}.coverage")
    add_test(NAME "${VB_PREFIX}.coverage-start" COMMAND "${CMAKE_COMMAND}" -E rm -f "${counts}" "${info}")
    set_tests_properties("${VB_PREFIX}.coverage-start" PROPERTIES FIXTURES_SETUP "${fixture}")
    add_test(NAME "${VB_PREFIX}.coverage"
      COMMAND velmo::velmo coverage merge "${counts}" --benches "${dir}" -o "${info}")
    set_tests_properties("${VB_PREFIX}.coverage" PROPERTIES FIXTURES_CLEANUP "${fixture}")
  endif()

  foreach(bench IN LISTS benches)
    file(RELATIVE_PATH name "${dir}" "${bench}")
    string(REGEX REPLACE "\\.[^./]*$" "" name "${name}")
    add_test(NAME "${VB_PREFIX}/${name}"
      COMMAND velmo::velmo run "${bench}" ${library_args} ${VB_ARGS})
    if(VB_COVERAGE)
      set_tests_properties("${VB_PREFIX}/${name}" PROPERTIES
        ENVIRONMENT "VELMO_COVERAGE_FILE=${counts}" FIXTURES_REQUIRED "${fixture}")
    endif()
  endforeach()
endfunction()
