# cmake -DSOURCE=tree -DTARGET=game -P layout.cmake
# Lays the shipped data tree out in the game folder. The folders the player
# owns (settings, key bindings, statistics, replays, user patterns, model
# replays) only get a shipped file where none is there yet: a build must never
# undo what the player changed. Everything else is the program's and is
# brought up to date.
if(NOT SOURCE OR NOT TARGET)
  message(FATAL_ERROR "layout.cmake needs -DSOURCE=... and -DTARGET=...")
endif()
file(GLOB_RECURSE shipped RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(path ${shipped})
  if(path MATCHES "^(save|replay|user|model)/" AND EXISTS ${TARGET}/${path})
    continue()
  endif()
  get_filename_component(folder ${TARGET}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${SOURCE}/${path} ${TARGET}/${path} ONLY_IF_DIFFERENT)
endforeach()
