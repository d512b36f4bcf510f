# cmake -DFOLDER=content/avatars -DOUTPUT=file.cpp -P AvatarEmbed.cmake
# Writes every PNG of the folder into a C++ source as a byte array, named after its file.
file(GLOB pictures "${FOLDER}/*.png")
list(SORT pictures)
set(arrays "")
set(entries "")
set(index 0)
foreach(picture ${pictures})
  get_filename_component(name "${picture}" NAME_WE)
  file(READ "${picture}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr uint8_t kPicture${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", kPicture${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from the pictures in content/avatars; make them with tools/avatar-pictures.\n"
  "#include \"world/AvatarPicturesBuiltIn.h\"\n\n"
  "namespace Tovak::Quadrel {\n\n"
  "namespace {\n${arrays}}  // namespace\n\n"
  "std::span<const BuiltInAvatarPicture> BuiltInAvatarPictures() {\n"
  "    static constexpr BuiltInAvatarPicture pictures[] = {\n${entries}    };\n"
  "    return pictures;\n"
  "}\n\n"
  "}  // namespace Tovak::Quadrel\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
