# cmake -DSOURCE=file -DTARGET=file -P copy-if-missing.cmake
# Copies SOURCE to TARGET unless TARGET exists; an existing file is never touched.
if(NOT EXISTS "${TARGET}")
    get_filename_component(folder "${TARGET}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${SOURCE}" "${TARGET}")
endif()
