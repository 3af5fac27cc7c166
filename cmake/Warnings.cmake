# Warnings for our own sources only: the framework's module sources compile inside the same
# targets and are not ours to fix. CI (CI=true) turns our warnings into errors.
option (TOLVIN_WARNINGS_AS_ERRORS "Treat warnings in our code as errors" "$ENV{CI}")

if (MSVC)
    set (TOLVIN_WARNING_FLAGS /W4)
    set (TOLVIN_ERROR_FLAG /WX)
else ()
    set (TOLVIN_WARNING_FLAGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
    set (TOLVIN_ERROR_FLAG -Werror)
endif ()
if (TOLVIN_WARNINGS_AS_ERRORS)
    list (APPEND TOLVIN_WARNING_FLAGS ${TOLVIN_ERROR_FLAG})
endif ()

function (tolvin_our_sources)
    set_source_files_properties (${ARGN} PROPERTIES COMPILE_OPTIONS "${TOLVIN_WARNING_FLAGS}")
endfunction ()
