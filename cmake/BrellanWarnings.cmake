# Every target of the project calls brellan_warnings(target).
function(brellan_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(BRELLAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
