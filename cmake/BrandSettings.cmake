# The maker's names and addresses are build settings, so a fork or a rebrand needs no code change.
set (ORVANE_DEVELOPER_NAME "Orvane Audio" CACHE STRING "Developer name shown in the about panel")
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
