# Settings shared by every target of the project.
function(sovarel_setup_target target)
    target_compile_definitions(${target} PRIVATE
        QT_NO_KEYWORDS
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
        QT_NO_CAST_FROM_BYTEARRAY
        QT_USE_QSTRINGBUILDER)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
        if(SOVAREL_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

# Adds every source, header and resource file of the calling folder (and its
# subfolders) to `target`, except the files named in EXCLUDE.
function(sovarel_add_folder_sources target)
    cmake_parse_arguments(F "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    foreach(_ex ${F_EXCLUDE})
        list(REMOVE_ITEM _files ${_ex})
    endforeach()
    list(TRANSFORM _files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    target_sources(${target} PRIVATE ${_files})
endfunction()

# A layer: the static library `target` of the calling folder's sources (all
# but the files named in EXCLUDE), with the folder as its SOVAREL_FOLDER for
# the layer check and the top of the tree as its include path.
function(sovarel_add_layer target)
    cmake_parse_arguments(L "" "" "EXCLUDE" ${ARGN})
    add_library(${target} STATIC)
    sovarel_add_folder_sources(${target} EXCLUDE ${L_EXCLUDE})
    sovarel_setup_target(${target})
    file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(TARGET ${target} PROPERTY SOVAREL_FOLDER ${_folder})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# The install-time code that sets `_root` to the all-users root of an
# installation: ALLUSERSPROFILE of the installing environment when set,
# otherwise SOVAREL_ALLUSERS_ROOT (a relative value lies below the prefix).
set(SOVAREL_INSTALL_ROOT_CODE "
    if(NOT \"\$ENV{ALLUSERSPROFILE}\" STREQUAL \"\")
        set(_root \"\$ENV{ALLUSERSPROFILE}\")
    elseif(IS_ABSOLUTE \"\${SOVAREL_ALLUSERS_ROOT}\")
        set(_root \"\${SOVAREL_ALLUSERS_ROOT}\")
    else()
        set(_root \"\${CMAKE_INSTALL_PREFIX}/\${SOVAREL_ALLUSERS_ROOT}\")
    endif()
")
