# What libqv_xform.so keeps to itself: none of these names is among its dynamic symbols, while a
# name that it offers is, so that an empty listing cannot pass.
#
#   cmake -DNM=<nm> -DLIBRARY=<libqv_xform.so> -P HiddenNames.cmake

execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
# One symbol a list element: brackets and semicolons of demangled names would join elements.
string(REGEX REPLACE "[][;]" "_" symbols "${symbols}")
string(REPLACE "\n" ";" symbols "${symbols}")
# The framework's two transforms are made only by their factories: neither their members nor their
# tables of virtual operations and type information are offered. These type tools serve only the
# library's own code.
set(hidden
  "QV::xform::Fallback::"
  "for QV::xform::Fallback$"
  "QV::xform::FixCustomCodeCevalScope::"
  "for QV::xform::FixCustomCodeCevalScope$"
  "QV::xform::type::isStringTypeOrMatrixOfStrings\\("
  "QV::xform::type::isStrippedOffTypeNumeric\\("
  "QV::xform::type::isStrippedOffTypeAnEnum\\("
  "QV::xform::type::isIntegerTypeOfTargetIntSize\\("
  "QV::xform::type::createStandardIntegerFixptType\\("
  "QV::xform::type::skipSingletonDimensions\\("
  "QV::xform::type::cdr_data_type_to_name\\("
  "QV::xform::type::getCalleeName\\("
  "QV::xform::type::isSizeofCall\\("
  "QV::xform::type::validateOperandOfAMatrixExpression\\("
  "QV::xform::type::isStaticExpandCandidateType\\(")
set(offered "QV::xform::type::isPxArray\\(")

set(found "")
set(offeredSeen FALSE)
foreach(symbol IN LISTS symbols)
  foreach(pattern IN LISTS hidden)
    if(symbol MATCHES "${pattern}")
      string(APPEND found "\n  ${symbol}")
    endif()
  endforeach()
  if(symbol MATCHES "${offered}")
    set(offeredSeen TRUE)
  endif()
endforeach()

if(NOT offeredSeen)
  message(FATAL_ERROR "${LIBRARY} does not offer ${offered}: the listing is not of the library")
endif()
if(found)
  message(FATAL_ERROR "${LIBRARY} exports names that it keeps to itself:${found}")
endif()
message(STATUS "hidden: none of the dynamic symbols of ${LIBRARY} is a name it keeps to itself")
