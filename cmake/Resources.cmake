# Embeds files as byte arrays in the shared-code library, under names chosen by the caller,
# so code refers to e.g. OrvaneFontData::satoshiRegularData whatever the file is called.
set (TOLVIN_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")

# tolvin_embed (<namespace> <symbol> <file>): defines
#   namespace <namespace> { extern const char <symbol>[]; extern const int <symbol>Size; }
# and adds the declaration to the generated header <namespace>.h.
function (tolvin_embed ns symbol file)
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file (READ "${file}" hex HEX)
    string (LENGTH "${hex}" hexLength)
    math (EXPR size "${hexLength} / 2")
    string (REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    # Break the initialiser into lines so compilers and editors cope.
    string (REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" bytes "${bytes}")
    set (cpp "${TOLVIN_GENERATED_DIR}/${ns}_${symbol}.cpp")
    file (WRITE "${cpp}.tmp"
          "// Generated from ${file}; do not edit.\n#include \"${ns}.h\"\n"
          "namespace ${ns}\n{\nconst char ${symbol}[] = {\n${bytes}\n};\nconst int ${symbol}Size = ${size};\n}\n")
    file (COPY_FILE "${cpp}.tmp" "${cpp}" ONLY_IF_DIFFERENT)
    set_property (GLOBAL APPEND PROPERTY "TOLVIN_EMBED_${ns}" "${symbol}")
    set_property (GLOBAL APPEND PROPERTY TOLVIN_EMBED_NAMESPACES "${ns}")
    target_sources (TheTolvin PRIVATE "${cpp}")
endfunction ()

function (tolvin_write_embed_headers)
    get_property (namespaces GLOBAL PROPERTY TOLVIN_EMBED_NAMESPACES)
    if (namespaces)
        list (REMOVE_DUPLICATES namespaces)
    endif ()
    foreach (ns IN LISTS namespaces)
        get_property (symbols GLOBAL PROPERTY "TOLVIN_EMBED_${ns}")
        set (decls "")
        foreach (symbol IN LISTS symbols)
            string (APPEND decls "    extern const char ${symbol}[];\n    extern const int ${symbol}Size;\n")
        endforeach ()
        set (h "${TOLVIN_GENERATED_DIR}/${ns}.h")
        file (WRITE "${h}.tmp" "// Generated; do not edit.\n#pragma once\n\nnamespace ${ns}\n{\n${decls}}\n")
        file (COPY_FILE "${h}.tmp" "${h}" ONLY_IF_DIFFERENT)
    endforeach ()
    target_include_directories (TheTolvin PUBLIC "${TOLVIN_GENERATED_DIR}")
endfunction ()

file (MAKE_DIRECTORY "${TOLVIN_GENERATED_DIR}")

# Typefaces: the house faces when their files are in the tree, otherwise an openly licensed
# geometric sans: Debian's fonts-manrope on Linux, or Manrope-Regular.ttf and Manrope-Medium.ttf
# from any folder given as TOLVIN_FALLBACK_FONT_DIR (how a macOS or Windows build supplies them).
set (TOLVIN_FONT_DIR "${CMAKE_CURRENT_SOURCE_DIR}/src/resources/fonts")
set (TOLVIN_FALLBACK_FONT_DIR "/usr/share/fonts/truetype/manrope" CACHE PATH
     "Folder holding Manrope-Regular.ttf and Manrope-Medium.ttf, used when Satoshi is not in the tree")
if (EXISTS "${TOLVIN_FONT_DIR}/Satoshi-Regular.ttf" AND EXISTS "${TOLVIN_FONT_DIR}/Satoshi-Medium.ttf")
    set (TOLVIN_FONT_REGULAR "${TOLVIN_FONT_DIR}/Satoshi-Regular.ttf")
    set (TOLVIN_FONT_MEDIUM "${TOLVIN_FONT_DIR}/Satoshi-Medium.ttf")
else ()
    set (TOLVIN_FONT_REGULAR "${TOLVIN_FALLBACK_FONT_DIR}/Manrope-Regular.ttf")
    set (TOLVIN_FONT_MEDIUM "${TOLVIN_FALLBACK_FONT_DIR}/Manrope-Medium.ttf")
endif ()
foreach (f IN ITEMS "${TOLVIN_FONT_REGULAR}" "${TOLVIN_FONT_MEDIUM}")
    if (NOT EXISTS "${f}")
        message (FATAL_ERROR "Typeface ${f} not found: on Debian run scripts/install-deps.sh (fonts-manrope); "
                             "elsewhere put Satoshi-Regular.ttf and Satoshi-Medium.ttf in ${TOLVIN_FONT_DIR} "
                             "or set TOLVIN_FALLBACK_FONT_DIR to a folder with the two Manrope files")
    endif ()
endforeach ()
message (STATUS "Embedded typefaces: ${TOLVIN_FONT_REGULAR}, ${TOLVIN_FONT_MEDIUM}")
tolvin_embed (OrvaneFontData satoshiRegularData "${TOLVIN_FONT_REGULAR}")
tolvin_embed (OrvaneFontData satoshiMediumData "${TOLVIN_FONT_MEDIUM}")

# The maker's logo, once it exists in the tree.
set (TOLVIN_LOGO "${CMAKE_CURRENT_SOURCE_DIR}/src/resources/logo/orvane-logo.png")
if (EXISTS "${TOLVIN_LOGO}")
    tolvin_embed (OrvaneCoreLogoData pngData "${TOLVIN_LOGO}")
endif ()

tolvin_write_embed_headers ()
