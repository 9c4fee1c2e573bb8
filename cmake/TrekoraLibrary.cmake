# trekora_library(<folder> [LINKS <targets>...])
# One static library per subsystem folder, built from every source file in that folder.
# Sources are globbed so parallel work on a folder never fights over a source list.
function(trekora_library folder)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    add_library(trekora_${folder} STATIC ${srcs})
    target_include_directories(trekora_${folder} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(trekora_${folder} PUBLIC ${ARG_LINKS})
endfunction()

# trekora_tests(<folder> [LINKS <targets>...])
# One GoogleTest executable per code folder, labelled after the folder.
function(trekora_tests folder)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp"
        "${CMAKE_SOURCE_DIR}/tests/${folder}/*.h")
    if(NOT srcs)
        return()
    endif()
    add_executable(trekora_${folder}_tests ${srcs})
    target_link_libraries(trekora_${folder}_tests PRIVATE trekora_test_support ${ARG_LINKS})
    gtest_discover_tests(trekora_${folder}_tests
        PROPERTIES LABELS ${folder} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
endfunction()
