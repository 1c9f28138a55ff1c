# Project-wide warnings; CI turns them into errors.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(VEMO_ADM_WERROR)
  add_compile_options(-Werror)
endif()
