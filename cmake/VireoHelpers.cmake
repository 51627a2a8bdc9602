# Shared settings for the module's own libraries.
function(vireo_module_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Unique symbols would pin the module in memory after the host unloads it.
        target_compile_options(${name} PRIVATE -fno-gnu-unique)
    endif()
endfunction()
