# Shared build settings and helpers for every folder.

set(KORVINTA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(KORVINTA_WERROR)
    list(APPEND KORVINTA_WARNINGS -Werror)
endif()

if(KORVINTA_SANITIZE)
    set(san_flags -fsanitize=${KORVINTA_SANITIZE} -fno-omit-frame-pointer)
    if(KORVINTA_SANITIZE MATCHES "undefined")
        list(APPEND san_flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${san_flags})
    add_link_options(${san_flags})
endif()

# korvinta_unity(<target>): compiles a library's or program's sources in batches, so the standard,
# GoogleTest, Google Benchmark and Qt headers are parsed once a batch instead of once a file. Names
# at namespace scope, anonymous ones included, must therefore differ between the files of one
# target.
function(korvinta_unity target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${KORVINTA_UNITY} UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# korvinta_library(<folder> SOURCES ... DEPENDS ...): the static library of one source folder (or
# of a module's part, see korvinta_module).
function(korvinta_library folder)
    cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
    set(target korvinta_${folder})
    add_library(${target} STATIC ${arg_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${KORVINTA_WARNINGS})
    target_link_libraries(${target} PUBLIC ${arg_DEPENDS})
    korvinta_unity(${target})
endfunction()

# korvinta_module(<name> LIBRARY <part> ENTRY <file> SOURCES ... DEPENDS ...): a part of the
# window in a shared object of its own, korvinta-<name>.so, loaded when first needed
# (platform/SharedModule.h), so that the libraries only it uses are not loaded while the window
# starts. SOURCES make the static library korvinta_<part> (linked into the module, and into tests
# that use the part directly), ENTRY the module's exported entry. The module is built beside the
# window and installed into <prefix>/lib/korvinta/modules; every module is listed in the global
# property KORVINTA_MODULES, which the window's library depends on, so whatever links the window
# has them.
function(korvinta_module name)
    cmake_parse_arguments(arg "" "LIBRARY;ENTRY" "SOURCES;DEPENDS" ${ARGN})
    korvinta_library(${arg_LIBRARY} SOURCES ${arg_SOURCES} DEPENDS ${arg_DEPENDS})
    set(library korvinta_${arg_LIBRARY})
    set(target korvinta_module_${name})
    add_library(${target} MODULE ${arg_ENTRY})
    target_compile_options(${target} PRIVATE ${KORVINTA_WARNINGS})
    target_link_libraries(${target} PRIVATE ${library})
    # Everything a module needs is linked into it (checked where no sanitizer runtime is left
    # for the program to provide).
    if(NOT KORVINTA_SANITIZE)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${library} ${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME korvinta-${name}
        LIBRARY_OUTPUT_DIRECTORY ${KORVINTA_MODULE_DIR})
    set_property(GLOBAL APPEND PROPERTY KORVINTA_MODULES ${target})
    install(TARGETS ${target} LIBRARY DESTINATION lib/korvinta/modules)
endfunction()

# korvinta_test(<name> SOURCES ... DEPENDS ... [LABELS ...] [SHARDS n]): one GoogleTest program,
# one ctest entry, or n entries that each run a share of its tests (GoogleTest's own sharding), so
# that a long program waiting on a simulator runs beside others. The label "threads" marks the
# thread-heavy stack tests that also run under ThreadSanitizer.
function(korvinta_test name)
    cmake_parse_arguments(arg "" "TIMEOUT;SHARDS" "SOURCES;DEPENDS;LABELS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    korvinta_unity(${name})
    # What a test checks is the libraries, built as the build type says; the test's own code is
    # compiled for debugging, as -O2 spent a third of the build's time on GoogleTest's macros.
    target_compile_options(${name} PRIVATE ${KORVINTA_WARNINGS} $<$<NOT:$<CONFIG:Debug>>:-Og>)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${arg_DEPENDS} GTest::gtest GTest::gmock Threads::Threads)
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 300)
    endif()
    if(NOT arg_SHARDS)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}" TIMEOUT ${arg_TIMEOUT})
    else()
        math(EXPR last "${arg_SHARDS} - 1")
        foreach(shard RANGE ${last})
            add_test(NAME ${name}_${shard} COMMAND ${name})
            set_tests_properties(${name}_${shard} PROPERTIES LABELS "${arg_LABELS}"
                TIMEOUT ${arg_TIMEOUT}
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
        endforeach()
    endif()
    if("threads" IN_LIST arg_LABELS)
        set_property(GLOBAL APPEND PROPERTY KORVINTA_THREAD_TESTS ${name})
    endif()
endfunction()

# korvinta_bench(<name> SOURCES ... DEPENDS ...): one Google Benchmark program (built, not run by
# the test command).
function(korvinta_bench name)
    cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    korvinta_unity(${name})
    target_compile_options(${name} PRIVATE ${KORVINTA_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${arg_DEPENDS} benchmark::benchmark Threads::Threads)
endfunction()

# korvinta_fuzz(<name> SOURCES ... [LIBRARY <folder>] [DEPENDS ...] [CORPUS <folder>]): one
# libFuzzer target (clang only), with AddressSanitizer and UndefinedBehaviorSanitizer. LIBRARY
# compiles that source folder's library into the target (once for all its targets), so the fuzzer
# sees its coverage; DEPENDS are linked as they are. CORPUS is the seed folder, by default corpus/
# beside the calling CMakeLists.txt. Every target is listed with its corpus for scripts/fuzz.
function(korvinta_fuzz name)
    cmake_parse_arguments(arg "" "LIBRARY;CORPUS" "SOURCES;DEPENDS" ${ARGN})
    set(flags -fsanitize=fuzzer,address,undefined
        -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
    add_executable(${name} ${arg_SOURCES})
    target_compile_options(${name} PRIVATE ${flags} ${KORVINTA_WARNINGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
        ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_libraries(${name} PRIVATE ${arg_DEPENDS})
    if(arg_LIBRARY)
        set(library korvinta_${arg_LIBRARY})
        set(objects korvinta_fuzz_${arg_LIBRARY})
        if(NOT TARGET ${objects})
            get_target_property(sources ${library} SOURCES)
            get_target_property(folder ${library} SOURCE_DIR)
            list(TRANSFORM sources PREPEND ${folder}/)
            add_library(${objects} OBJECT ${sources})
            target_compile_options(${objects} PRIVATE ${flags} ${KORVINTA_WARNINGS})
            target_include_directories(${objects} PUBLIC ${PROJECT_SOURCE_DIR}/src)
            target_link_libraries(${objects} PUBLIC
                $<TARGET_PROPERTY:${library},INTERFACE_LINK_LIBRARIES>)
        endif()
        target_link_libraries(${name} PRIVATE ${objects})
    endif()
    if(NOT arg_CORPUS)
        set(arg_CORPUS corpus)
    endif()
    cmake_path(ABSOLUTE_PATH arg_CORPUS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY KORVINTA_FUZZ_TARGETS
        "${name}\t$<TARGET_FILE:${name}>\t${arg_CORPUS}")
endfunction()
