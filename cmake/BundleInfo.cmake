# The information dictionary the program reads about itself, written at build time: the project
# version, a build number and the addresses and notice a release build fills in (empty by
# default, so a plain build shows no links and checks for no updates).
set(LK_BUILD_NUMBER "1" CACHE STRING "Build number shown after the version")
set(LK_WEBSITE_URL "" CACHE STRING "Address of the project's website")
set(LK_PRIVACY_URL "" CACHE STRING "Address of the privacy policy")
set(LK_FEEDBACK_URL "" CACHE STRING "Address for feedback")
set(LK_UPDATE_FEED_URL "" CACHE STRING "Address of the update feed (JSON with version and url)")
set(LK_COPYRIGHT "" CACHE STRING "Copyright notice shown in About")
set(LK_AUDIO_ACCESS_HELP_URL "" CACHE STRING
    "Address of the help on giving a Flatpak audio access (the README's section)")

# lk_bundle_info_values(TARGET): gives TARGET the generated header BundleInfoValues.h.
function(lk_bundle_info_values target)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/bundle-info)
    configure_file(${PROJECT_SOURCE_DIR}/resources/BundleInfoValues.h.in
                   ${dir}/BundleInfoValues.h @ONLY)
    target_include_directories(${target} PRIVATE ${dir})
endfunction()
