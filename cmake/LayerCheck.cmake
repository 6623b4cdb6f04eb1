# Checks the includes of every library folder against the layer table.
#
#   cmake -DSOURCE_DIR=<tree> -DTABLE=<layers.txt> [-DSTAMP=<file>] -P LayerCheck.cmake
#
# The table (written by sovarel_add_layer_check) has one row per folder:
# "<folder> <library> <folders it may include>...". A file belongs to the
# longest folder of the table its path starts with. An include in quotes is
# looked up beside the including file, then below SOURCE_DIR; a project file
# found that way must lie in a folder the including file's folder may use
# (a project file in no library's folder may not be included at all).
# Includes that name no file of the tree (Qt, system, generated files) are
# not checked. Every offending include is reported with its file and line;
# the check fails if there is one. On success the STAMP file is touched.

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR OR NOT TABLE)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -DTABLE=<layers.txt> [-DSTAMP=<file>] -P LayerCheck.cmake")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)
string(REGEX REPLACE "/$" "" SOURCE_DIR "${SOURCE_DIR}")

set(_folders "")
file(STRINGS "${TABLE}" _rows REGEX "^[^#]")
foreach(_row IN LISTS _rows)
    separate_arguments(_cols UNIX_COMMAND "${_row}")
    list(POP_FRONT _cols _folder _library)
    list(APPEND _folders "${_folder}")
    set("_library_${_folder}" "${_library}")
    set("_allowed_${_folder}" ${_cols})
endforeach()

# Sets `out` to the longest folder of the table that holds `relative`, or "".
function(folder_of relative out)
    set(_best "")
    set(_best_length 0)
    string(LENGTH "${relative}" _relative_length)
    foreach(_f IN LISTS _folders)
        string(LENGTH "${_f}" _length)
        if(_length GREATER _best_length AND _relative_length GREATER _length)
            string(SUBSTRING "${relative}" 0 ${_length} _head)
            string(SUBSTRING "${relative}" ${_length} 1 _next)
            if(_head STREQUAL _f AND _next STREQUAL "/")
                set(_best "${_f}")
                set(_best_length ${_length})
            endif()
        endif()
    endforeach()
    set(${out} "${_best}" PARENT_SCOPE)
endfunction()

set(_files "")
foreach(_f IN LISTS _folders)
    file(GLOB_RECURSE _found "${SOURCE_DIR}/${_f}/*.cpp" "${SOURCE_DIR}/${_f}/*.h")
    list(APPEND _files ${_found})
endforeach()
list(REMOVE_DUPLICATES _files)
list(SORT _files)

set(_errors "")
set(_count 0)
foreach(_file IN LISTS _files)
    file(RELATIVE_PATH _relative "${SOURCE_DIR}" "${_file}")
    folder_of("${_relative}" _folder)
    file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(_line IN LISTS _includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _include "${_line}")
        get_filename_component(_dir "${_file}" DIRECTORY)
        if(EXISTS "${_dir}/${_include}" AND NOT IS_DIRECTORY "${_dir}/${_include}")
            set(_target "${_dir}/${_include}")
        elseif(EXISTS "${SOURCE_DIR}/${_include}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${_include}")
            set(_target "${SOURCE_DIR}/${_include}")
        else()
            continue()
        endif()
        cmake_path(NORMAL_PATH _target)
        file(RELATIVE_PATH _target "${SOURCE_DIR}" "${_target}")
        if(_target MATCHES "^\\.\\./")
            continue() # outside the tree
        endif()
        folder_of("${_target}" _used)
        if(_used AND _used IN_LIST "_allowed_${_folder}")
            continue()
        endif()

        # The line number, looked up only for an offending include.
        file(READ "${_file}" _text)
        string(FIND "${_text}" "${_line}" _at)
        string(SUBSTRING "${_text}" 0 ${_at} _before)
        string(REGEX MATCHALL "\n" _breaks "${_before}")
        list(LENGTH _breaks _number)
        math(EXPR _number "${_number} + 1")

        list(JOIN "_allowed_${_folder}" ", " _may)
        if(_used)
            set(_why "${_folder}/ (${_library_${_folder}}) may not use ${_used}/ (${_library_${_used}}): it does not link it; it may use ${_may}")
        else()
            set(_why "${_target} belongs to no library; ${_folder}/ (${_library_${_folder}}) may use ${_may}")
        endif()
        string(APPEND _errors "${_relative}:${_number}: error: #include \"${_include}\": ${_why}\n")
        math(EXPR _count "${_count} + 1")
    endforeach()
endforeach()

if(_count GREATER 0)
    # NOTICE prints the lines as they are (FATAL_ERROR would wrap them).
    message(NOTICE "${_errors}")
    message(FATAL_ERROR "${_count} include(s) against the layers of ${TABLE}: move the code to "
                        "the right layer, or link the library that the include needs.")
endif()
if(STAMP)
    file(TOUCH "${STAMP}")
endif()
