# Fails the build when FILE is LIMIT bytes or larger.
file(SIZE ${FILE} size)
if(NOT size LESS LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes: an appended archive must start below ${LIMIT}")
endif()
