# The layer check: the build fails when a folder includes a header of a layer
# its library does not link.
#
# Every library target names the source folders it is built from in the
# property SOVAREL_FOLDER (a list; a folder below another one may be a library
# of its own, e.g. richtext/model inside richtext):
#
#     set_property(TARGET sovarel_platform PROPERTY SOVAREL_FOLDER platform)
#
# sovarel_add_layer_check(), called once all targets exist, computes every
# such library's link closure (only libraries carrying the property count),
# writes the table <build>/layers.txt (folder, library, the folders it may
# include) and adds the target sovarel_layers to ALL, which runs
# cmake/LayerCheck.cmake over the folders whenever one of their files, the
# table or the script changes. Folders of no library (tests, benchmarks,
# fuzz targets, tools) are not checked.

set(SOVAREL_LAYER_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/LayerCheck.cmake")

function(_sovarel_layer_targets dir out)
    get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(_sub IN LISTS _subdirs)
        _sovarel_layer_targets("${_sub}" _more)
        list(APPEND _targets ${_more})
    endforeach()
    set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# The project libraries `target` links directly, PRIVATE links included.
function(_sovarel_layer_direct target libraries out)
    get_target_property(_own ${target} LINK_LIBRARIES)
    get_target_property(_interface ${target} INTERFACE_LINK_LIBRARIES)
    set(_deps "")
    set(_todo ${_own} ${_interface})
    set(_seen "")
    while(_todo)
        list(POP_FRONT _todo _item)
        # A static library's private links reach its users as $<LINK_ONLY:x>;
        # links made from another folder carry ::@ markers.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _item "${_item}")
        if(_item MATCHES "^::@" OR NOT TARGET "${_item}" OR _item IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen "${_item}")
        get_target_property(_aliased "${_item}" ALIASED_TARGET)
        if(_aliased)
            set(_item "${_aliased}")
        endif()
        if(_item IN_LIST libraries)
            if(NOT _item STREQUAL target)
                list(APPEND _deps "${_item}")
            endif()
        else()
            # A project library of no folder of its own (an INTERFACE library
            # gathering others): what it links counts as linked directly.
            get_target_property(_imported "${_item}" IMPORTED)
            if(NOT _imported)
                get_target_property(_more "${_item}" INTERFACE_LINK_LIBRARIES)
                if(_more)
                    list(APPEND _todo ${_more})
                endif()
            endif()
        endif()
    endwhile()
    list(REMOVE_DUPLICATES _deps)
    set(${out} ${_deps} PARENT_SCOPE)
endfunction()

function(sovarel_add_layer_check)
    _sovarel_layer_targets("${CMAKE_SOURCE_DIR}" _all)
    set(_libraries "")
    foreach(_t IN LISTS _all)
        get_target_property(_folders ${_t} SOVAREL_FOLDER)
        if(_folders)
            list(APPEND _libraries ${_t})
        endif()
    endforeach()

    set(_owners "")
    foreach(_t IN LISTS _libraries)
        _sovarel_layer_direct(${_t} "${_libraries}" _direct_${_t})
        get_target_property(_folders_${_t} ${_t} SOVAREL_FOLDER)
        foreach(_f IN LISTS _folders_${_t})
            if(DEFINED _owner_${_f})
                message(FATAL_ERROR "Folder ${_f} is claimed by ${_owner_${_f}} and ${_t} (SOVAREL_FOLDER)")
            endif()
            set(_owner_${_f} ${_t})
        endforeach()
    endforeach()

    set(_rows "")
    foreach(_t IN LISTS _libraries)
        # The link closure, by a work list.
        set(_closure "")
        set(_todo ${_direct_${_t}})
        while(_todo)
            list(POP_FRONT _todo _d)
            if(NOT _d IN_LIST _closure)
                list(APPEND _closure ${_d})
                list(APPEND _todo ${_direct_${_d}})
            endif()
        endwhile()
        set(_allowed ${_folders_${_t}})
        foreach(_d IN LISTS _closure)
            list(APPEND _allowed ${_folders_${_d}})
        endforeach()
        list(REMOVE_DUPLICATES _allowed)
        list(SORT _allowed)
        list(JOIN _allowed " " _allowed)
        foreach(_f IN LISTS _folders_${_t})
            list(APPEND _rows "${_f} ${_t} ${_allowed}")
        endforeach()
    endforeach()
    list(SORT _rows)
    list(JOIN _rows "\n" _table)
    set(_table "# folder library folders-it-may-include...\n${_table}\n")

    # Rewritten only when it changes, so that a reconfigure does not rerun
    # the check.
    set(_table_file "${CMAKE_BINARY_DIR}/layers.txt")
    set(_old "")
    if(EXISTS "${_table_file}")
        file(READ "${_table_file}" _old)
    endif()
    if(NOT _old STREQUAL _table)
        file(WRITE "${_table_file}" "${_table}")
    endif()

    set(_sources "")
    foreach(_t IN LISTS _libraries)
        foreach(_f IN LISTS _folders_${_t})
            file(GLOB_RECURSE _files CONFIGURE_DEPENDS
                "${CMAKE_SOURCE_DIR}/${_f}/*.cpp" "${CMAKE_SOURCE_DIR}/${_f}/*.h")
            list(APPEND _sources ${_files})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES _sources)

    set(_stamp "${CMAKE_BINARY_DIR}/layers.stamp")
    add_custom_command(OUTPUT "${_stamp}"
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DTABLE=${_table_file}"
                "-DSTAMP=${_stamp}" -P "${SOVAREL_LAYER_SCRIPT}"
        DEPENDS ${_sources} "${_table_file}" "${SOVAREL_LAYER_SCRIPT}"
        COMMENT "Checking that every include follows the layers"
        VERBATIM)
    add_custom_target(sovarel_layers ALL DEPENDS "${_stamp}")
endfunction()
