# The product's name: hosts list it, and it names the bundles and the app.
set (TOLVIN_PRODUCT_NAME "The Tolvin")

# The maker's names and addresses are build settings, so a fork or a rebrand needs no code change.
set (ORVANE_COMPANY_NAME "Orvane Audio" CACHE STRING "Maker's name: the vendor hosts show, the about panel")
set (ORVANE_LEGAL_NAME "Orvane Audio LLC" CACHE STRING "Maker's legal name, in the copyright line")
set (ORVANE_DEVELOPER_NAME "${ORVANE_COMPANY_NAME}" CACHE STRING "Developer name shown in the about panel")
set (TOLVIN_COPYRIGHT_YEAR "2026" CACHE STRING "Year of the copyright line")
set (ORVANE_WEBSITE_BASE_URL "https://orvane-audio.example/" CACHE STRING
     "Company web address: https://, ending in /; the update document is fetched below it")
set (ORVANE_WEBSITE_DISPLAY "orvane-audio.example" CACHE STRING "Web address as shown to the user")
set (ORVANE_SUPPORT_EMAIL "support@orvane-audio.example" CACHE STRING "Support e-mail address")
option (TOLVIN_UPDATE_CHECK "Build the background update check (off: no network access at all)" ON)

if (NOT ORVANE_WEBSITE_BASE_URL MATCHES "^https://.*/$")
    message (FATAL_ERROR "ORVANE_WEBSITE_BASE_URL must start with https:// and end with /, "
                         "got '${ORVANE_WEBSITE_BASE_URL}'")
endif ()

set (TOLVIN_LV2_URI "${ORVANE_WEBSITE_BASE_URL}plugins/the-tolvin")

if (NOT TOLVIN_COPYRIGHT_YEAR MATCHES "^[0-9][0-9][0-9][0-9]$")
    message (FATAL_ERROR "TOLVIN_COPYRIGHT_YEAR must be a four-digit year, got '${TOLVIN_COPYRIGHT_YEAR}'")
endif ()

# The copyright line as Windows shows it in a binary's and the installer's properties.
set (TOLVIN_COPYRIGHT_LINE "Copyright (C) ${TOLVIN_COPYRIGHT_YEAR} ${ORVANE_LEGAL_NAME}")
