# Brings the working directory (TO, build/bench) up to date from the build's template
# (FROM, build/bench-template). Everything the build makes is copied when it changed;
# relay settings files are copied only when the working directory has none of that
# name, so settings a user edited there stay theirs (delete one to get the default back).
file(GLOB_RECURSE files RELATIVE "${FROM}" "${FROM}/*")
foreach(rel ${files})
  get_filename_component(name "${rel}" NAME)
  if(name MATCHES "^relay.*\\.ini$" AND EXISTS "${TO}/${rel}")
    continue()
  endif()
  get_filename_component(sub "${rel}" DIRECTORY)
  file(COPY "${FROM}/${rel}" DESTINATION "${TO}/${sub}" USE_SOURCE_PERMISSIONS)
endforeach()
