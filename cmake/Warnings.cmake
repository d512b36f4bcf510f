# Project-wide compile flags. Third-party headers come in as SYSTEM includes, so the
# warnings below only ever speak about our own code.
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(SCHOOL_WERROR)
  add_compile_options(-Werror)
endif()

if(SCHOOL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SCHOOL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (use the 'fuzz' preset)")
  endif()
  # Libraries get coverage instrumentation; only the fuzz targets link libFuzzer's main.
  # Undefined behaviour stops the run like a memory error does, so libFuzzer keeps the input.
  # clang 14 cannot assemble the function-type check's prologue data together with the coverage
  # sections of inline functions ("Cannot represent a difference across sections"), so the fuzz
  # build leaves out that one check of the undefined-behaviour set.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
