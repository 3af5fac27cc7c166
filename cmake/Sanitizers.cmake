# Sanitizer and fuzzing builds live in their own build trees (see the Makefile), configured with
# TOLVIN_SANITIZER=address|thread|fuzzer; the flags apply to everything, the framework included,
# so that instrumented and uninstrumented code never mix.
set (TOLVIN_SANITIZER "" CACHE STRING "Sanitizer build: address, thread or fuzzer (empty for none)")
set_property (CACHE TOLVIN_SANITIZER PROPERTY STRINGS "" address thread fuzzer)

if (TOLVIN_SANITIZER STREQUAL "address")
    set (TOLVIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif (TOLVIN_SANITIZER STREQUAL "thread")
    set (TOLVIN_SANITIZER_FLAGS -fsanitize=thread)
elseif (TOLVIN_SANITIZER STREQUAL "fuzzer")
    set (TOLVIN_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
elseif (NOT TOLVIN_SANITIZER STREQUAL "")
    message (FATAL_ERROR "Unknown TOLVIN_SANITIZER '${TOLVIN_SANITIZER}'")
endif ()

if (TOLVIN_SANITIZER)
    add_compile_options (${TOLVIN_SANITIZER_FLAGS} -fno-omit-frame-pointer)
    if (NOT TOLVIN_SANITIZER STREQUAL "fuzzer")
        add_link_options (${TOLVIN_SANITIZER_FLAGS})
    else ()
        add_link_options (-fsanitize=address,undefined)
    endif ()
endif ()
