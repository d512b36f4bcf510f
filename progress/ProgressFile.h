#pragma once

#include <string>
#include <vector>

#include "engine/fsm/SavedVariables.h"
#include "progress/ArrayContainer.h"
#include "progress/Progress.h"

namespace pellowen {

// How a student progress file (one saved-variables record) maps to and from the service's
// progress records.
namespace ProgressFile {

inline constexpr const char* kSingle = "System.Single";
inline constexpr const char* kString = "System.String";

// "Student" + slot + ".dat".
std::string FileName(const std::string& student);

// One container per array of the record: the non-empty elements as text, in index order, with
// the element type's full name; an array without any gives an empty type and no values.
std::vector<ArrayContainer> Containers(const engine::fsm::SavedVariables& record);

// Writes a downloaded entry into the record of an existing file: its points as the only int,
// its seven texts as the strings, container k into array k (only as many values as the array
// has room for), and no floats or bools.
void Apply(const Progress& entry, engine::fsm::SavedVariables& record);

// The record of a file this device does not have yet, made from a downloaded entry alone:
// the same ints and strings, and one array per container holding the container's values.
// A text array also gets back the padding element the upload skipped, so that the stock
// load returns every text.
engine::fsm::SavedVariables Create(const Progress& entry);

}  // namespace ProgressFile

}  // namespace pellowen
