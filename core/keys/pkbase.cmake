# Public-key bases: files and memory images of public-key records.
target_sources(zarn_core_services PRIVATE
  keys/pkbase_edit.cpp
  keys/pkbase_io.cpp
  keys/pkbase_object.cpp
  keys/pkbase_open.cpp
  keys/pkbase_scan.cpp
  keys/pkbase_trailer.cpp
  pkbase_exports.cpp
)
