# Every registry row that offers a plug-in gets a bundle plenvor-<id>.clap. The list is read from the
# registry itself (engine/src/dsp/registry.cpp, one row a line: {"id", "Name", ..., {"Code", ...}, ...};
# a row without a plug-in ends in {}), so a new row needs no line here; SuiteTable checks that every
# row has a processor and every bundle is built.
set(PLENVOR_PLUGIN_TABLE ${CMAKE_CURRENT_LIST_DIR}/../engine/src/dsp/registry.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PLENVOR_PLUGIN_TABLE})
file(STRINGS ${PLENVOR_PLUGIN_TABLE} PLENVOR_TABLE_ROWS REGEX "^ *{\"[a-z]+\", \"[^\"]+\", [^{]*, {\"[A-Za-z]+\", ")
set(PLENVOR_BUNDLE_ROWS)
foreach(line IN LISTS PLENVOR_TABLE_ROWS)
  string(REGEX MATCH "^ *{\"([a-z]+)\"" matched "${line}")
  list(APPEND PLENVOR_BUNDLE_ROWS ${CMAKE_MATCH_1})
endforeach()
list(LENGTH PLENVOR_BUNDLE_ROWS PLENVOR_BUNDLE_COUNT)
if(PLENVOR_BUNDLE_COUNT EQUAL 0)
  message(FATAL_ERROR "no plug-in rows found in ${PLENVOR_PLUGIN_TABLE}")
endif()
