# Helpers shared by every layer: one static library per folder, one test program per test folder.

# Warnings are errors only when asked (CI and the test scripts ask): a user's plain build must not
# fail on another compiler's warnings.
set(QX_WARNINGS -Wall -Wextra)
if(QX_WERROR)
    list(APPEND QX_WARNINGS -Werror)
endif()
# -Wrestrict is off: g++ 12 reports false overlaps inside std::string at -O2 (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QX_WARNINGS -Wno-restrict)
endif()

# Every library target of ours, bottom up (the fuzz targets link them all).
set_property(GLOBAL PROPERTY QX_ALL_LIBRARIES "")

# The .cpp and .h files of the calling folder, or of the named folders below it ("." for itself):
# never a folder's subfolders unasked, so a program's main block stays out.
function(_qx_folder_files out_sources out_headers)
    set(folders ${ARGN})
    if(NOT folders)
        set(folders .)
    endif()
    set(sources "")
    set(headers "")
    foreach(f IN LISTS folders)
        file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f}/*.cpp)
        file(GLOB h CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f}/*.h)
        list(APPEND sources ${s})
        list(APPEND headers ${h})
    endforeach()
    set(${out_sources} ${sources} PARENT_SCOPE)
    set(${out_headers} ${headers} PARENT_SCOPE)
endfunction()

# qx_library(<target> [FOLDERS <folders>...] [DEPS <targets>...] [PRIVATE <targets>...])
# Builds every .cpp of the calling folder (or of FOLDERS below it) into a static library; include
# paths are relative to the repository root ("platform/rtl/System.h"). DEPS are what the library's
# headers expose, PRIVATE what only its sources use.
function(qx_library target)
    cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;PRIVATE" ${ARGN})
    _qx_folder_files(sources headers ${ARG_FOLDERS})
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${QX_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
    set_property(GLOBAL APPEND PROPERTY QX_ALL_LIBRARIES ${target})
endfunction()

# qx_test(<target> [QT | XVFB [WINDOW_MANAGER]] LABELS <labels>... DEPS <targets>...
#         [SOURCES <files>... | FOLDERS <folders>...] [LOCK <resource>])
# One GoogleTest program from the .cpp files of the calling folder (or SOURCES, or FOLDERS), its cases
# registered with CTest under the given labels. QT gives it a main that makes a QApplication
# (offscreen) and links the shared test helpers (tests/support); XVFB makes it on a virtual X display
# of its own, and WINDOW_MANAGER has a window manager manage that display. LOCK keeps the program's
# cases from running at the same time as each other (they share a file beside the program).
function(qx_test target)
    cmake_parse_arguments(ARG "QT;XVFB;WINDOW_MANAGER" "LOCK" "LABELS;DEPS;SOURCES;FOLDERS" ${ARGN})
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        _qx_folder_files(sources headers ${ARG_FOLDERS})
    endif()
    add_executable(${target} ${sources})
    target_compile_options(${target} PRIVATE ${QX_WARNINGS})
    if(ARG_XVFB AND ARG_WINDOW_MANAGER)
        target_link_libraries(${target} PRIVATE ${ARG_DEPS} qx_xvfb_wm_test_main GTest::gmock)
    elseif(ARG_XVFB)
        target_link_libraries(${target} PRIVATE ${ARG_DEPS} qx_xvfb_test_main GTest::gmock)
    elseif(ARG_QT)
        target_link_libraries(${target} PRIVATE ${ARG_DEPS} qx_qt_test_main GTest::gmock)
    else()
        target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
    endif()
    # Sanitizer options and suppressions come from the environment that tools/run-tests sets.
    set(lock "")
    if(ARG_LOCK)
        set(lock RESOURCE_LOCK ${ARG_LOCK})
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
    # The labels are set once the cases are known: a list of them does not survive being handed
    # through the discovery step.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${labels_file}"
        "foreach(t IN LISTS ${target}_TESTS)\n"
        "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${ARG_LABELS}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
endfunction()
