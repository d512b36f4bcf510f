# All outside libraries, found once, each behind a target name of ours (deps::<name>).
# scripts/install-deps.sh installs the Debian packages that provide them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(school_pkg target)
  pkg_check_modules(${target} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  add_library(deps::${target} ALIAS PkgConfig::${target})
endfunction()

school_pkg(curl libcurl)
school_pkg(crypto libcrypto)
school_pkg(pcre2 libpcre2-8)
school_pkg(icu icu-uc icu-i18n)
school_pkg(png libpng)
school_pkg(jpeg libjpeg)
school_pkg(sqlite sqlite3)
school_pkg(sodium libsodium)
school_pkg(pugixml pugixml)
school_pkg(lzf liblzf)
school_pkg(box2d box2d)
school_pkg(sndfile sndfile)
school_pkg(ffmpeg libavformat libavcodec libavutil libswscale libswresample)
school_pkg(enet libenet)
school_pkg(microhttpd libmicrohttpd)
school_pkg(pq libpq)
school_pkg(hiredis hiredis)
school_pkg(bullet bullet)
school_pkg(tinygltf tinygltf)

# Recast/Detour ships libraries and headers but no pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(part Recast Detour DetourCrowd)
  find_library(RECAST_${part}_LIBRARY ${part} REQUIRED)
endforeach()
add_library(deps::recast INTERFACE IMPORTED GLOBAL)
target_include_directories(deps::recast INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(deps::recast INTERFACE ${RECAST_DetourCrowd_LIBRARY} ${RECAST_Detour_LIBRARY} ${RECAST_Recast_LIBRARY})

find_package(nlohmann_json 3 REQUIRED)
add_library(deps::json ALIAS nlohmann_json::nlohmann_json)
find_package(glm REQUIRED)
add_library(deps::glm INTERFACE IMPORTED GLOBAL)
target_link_libraries(deps::glm INTERFACE glm::glm)
target_compile_definitions(deps::glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

# cpp-httplib: Debian ships it split, declarations in httplib.h and the code in
# libcpp-httplib. The library was built with its TLS and compression switches on, and
# those switches change the layout of the classes the header declares, so the header
# must be compiled with the very defines pkg-config hands out.
pkg_check_modules(httplib REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
add_library(deps::httplib INTERFACE IMPORTED GLOBAL)
target_link_libraries(deps::httplib INTERFACE PkgConfig::httplib Threads::Threads)

# CLI11 is header-only.
find_package(CLI11 2 REQUIRED)
add_library(deps::cli11 ALIAS CLI11::CLI11)

if(SCHOOL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SCHOOL_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Dear ImGui: Debian ships it built, as a static library with its headers (and stb's).
school_pkg(imgui imgui)

# Drawing: GL entry points through libepoxy, offscreen contexts through EGL (Mesa's software
# rasteriser when there is no GPU), the window through SDL2, text through HarfBuzz, FreeType
# and fontconfig.
school_pkg(epoxy epoxy)
school_pkg(sdl2 sdl2)
school_pkg(harfbuzz harfbuzz)
school_pkg(freetype freetype2)
school_pkg(fontconfig fontconfig)
