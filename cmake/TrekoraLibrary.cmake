# trekora_library(<folder> [LINKS <targets>...] [PRIVATE <targets>...] [EXCLUDE <files>...])
# One static library per subsystem folder (or subfolder, e.g. device/catalog -> trekora_device_catalog),
# built from every source file in that folder except subfolders that are libraries of their own
# (they have a CMakeLists.txt). Sources are globbed so parallel work on a folder never fights over
# a source list.
#
# LINKS are linked PUBLIC: the lower libraries and packages this library's headers expose. PRIVATE
# takes what only its sources use, so it does not reach the libraries above. EXCLUDE names files of
# the folder (relative to it) that belong to no library, such as a program's main.cpp.
#
# A library sees only its own headers and those of the libraries it links: its include root is a
# folder of its own in the build tree holding one link named after the folder (for device/catalog:
# <build>/include/trekora_device_catalog/device/catalog -> the source folder), so
# "device/catalog/UCatalog.h" resolves while a header of a library it does not link does not.
function(trekora_library folder)
    cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE;EXCLUDE" ${ARGN})
    string(REPLACE "/" "_" name "trekora_${folder}")
    set(dir "${CMAKE_SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM srcs "${dir}/${excluded}")
    endforeach()
    file(GLOB_RECURSE sublists "${dir}/*/CMakeLists.txt")
    foreach(sublist ${sublists})
        get_filename_component(subdir "${sublist}" DIRECTORY)
        string(LENGTH "${subdir}/" sublen)
        foreach(src ${srcs})
            string(SUBSTRING "${src}" 0 ${sublen} head)
            if(head STREQUAL "${subdir}/")
                list(REMOVE_ITEM srcs "${src}")
            endif()
        endforeach()
    endforeach()
    add_library(${name} STATIC ${srcs})

    set(root "${CMAKE_BINARY_DIR}/include/${name}")
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    set(target "")
    if(IS_SYMLINK "${root}/${folder}")
        file(READ_SYMLINK "${root}/${folder}" target)
    endif()
    if(NOT target STREQUAL dir)
        file(REMOVE "${root}/${folder}")
        file(CREATE_LINK "${dir}" "${root}/${folder}" SYMBOLIC)
    endif()
    target_include_directories(${name} PUBLIC "${root}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE})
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
