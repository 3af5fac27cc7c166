# Sanitizer builds live in their own build trees (see the Makefile), configured with
# TOLVIN_SANITIZER=address|thread; the flags apply to everything, the framework included, so that
# instrumented and uninstrumented code never mix. The address tree also carries libFuzzer's coverage
# instrumentation (inert without libFuzzer's main), so the same tree builds the unit tests and the
# fuzzers: one build serves both.
set (TOLVIN_SANITIZER "" CACHE STRING "Sanitizer build: address or thread (empty for none)")
set_property (CACHE TOLVIN_SANITIZER PROPERTY STRINGS "" address thread)

if (TOLVIN_SANITIZER STREQUAL "address")
    set (TOLVIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    set (TOLVIN_FUZZING ON)
elseif (TOLVIN_SANITIZER STREQUAL "thread")
    set (TOLVIN_SANITIZER_FLAGS -fsanitize=thread)
elseif (NOT TOLVIN_SANITIZER STREQUAL "")
    message (FATAL_ERROR "Unknown TOLVIN_SANITIZER '${TOLVIN_SANITIZER}'")
endif ()

if (TOLVIN_SANITIZER)
    # Light optimisation and line tables only: stack traces keep their lines, and the framework's large
    # translation units build in about half the time of full debug information at -O2.
    add_compile_options (${TOLVIN_SANITIZER_FLAGS} -fno-omit-frame-pointer -O1 -gline-tables-only)
    add_link_options (${TOLVIN_SANITIZER_FLAGS})
endif ()
if (TOLVIN_FUZZING)
    add_compile_options (-fsanitize=fuzzer-no-link)
endif ()
