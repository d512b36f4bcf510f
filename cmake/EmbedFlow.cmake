# cmake -DINPUT=flow.json -DOUTPUT=file.cpp -DHEADER=dir/Header.h -DNAMESPACE=ns -DFUNCTION=Name -P EmbedFlow.cmake
# Writes a flow file into a C++ source as one raw string literal, returned by NAMESPACE::FUNCTION()
# as HEADER declares it, so an app runs from any folder.
file(READ "${INPUT}" flow)
get_filename_component(name "${INPUT}" NAME)
string(FIND "${flow}" ")flow_json\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the literal's end marker )flow_json\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${name}; edit that file instead.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "    static constexpr std::string_view text = R\"flow_json(${flow})flow_json\";\n"
  "    return text;\n"
  "}\n\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
