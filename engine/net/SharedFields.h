#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/net/Decoder.h"
#include "engine/net/Encoder.h"

namespace engine::net {

// What a networked component hands its shared (server to clients) fields to, in declaration
// order: field i is dirty bit 1 << i. Position and Rotation fields are quantised and travel
// on the unreliable channel; the others on the reliable one.
class SharedFields {
public:
    void Field(std::string_view name, bool& v) { Visit(name, v, false); }
    void Field(std::string_view name, int32_t& v) { Visit(name, v, false); }
    void Field(std::string_view name, uint32_t& v) { Visit(name, v, false); }
    void Field(std::string_view name, float& v) { Visit(name, v, false); }
    void Field(std::string_view name, std::string& v) { Visit(name, v, false); }
    void Field(std::string_view name, glm::vec3& v) { Visit(name, v, false); }
    void Field(std::string_view name, glm::quat& v) { Visit(name, v, false); }
    void Position(std::string_view name, glm::vec3& v) { Visit(name, v, true); }
    void Rotation(std::string_view name, glm::quat& v) { Visit(name, v, true); }

    // One bit per field in the uint64_t masks; Visit ignores any field after the 64th.
    static constexpr int kMaxFields = 64;

    // ---- used by the server and client ----
    enum class Mode { Snapshot, Write, Read, Names };
    SharedFields(Mode mode, uint64_t mask = 0) : mode_(mode), mask_(mask) {}
    // Snapshot: compares each field with the last value seen and marks the changed ones.
    std::vector<std::vector<uint8_t>>* snapshots = nullptr;
    Encoder* out = nullptr;   // Write
    Decoder* in = nullptr;    // Read
    bool skipPoses = false;   // Read: pose fields are read past, not applied (a stale datagram)
    uint64_t Dirty() const { return dirty_; }
    // Covers each pose field visited, changed or not, so Dirty() & PoseMask() picks out the
    // changed poses.
    uint64_t PoseMask() const { return poseMask_; }
    int Count() const { return index_; }
    std::vector<std::string> names;  // Names

private:
    template <class T>
    void Visit(std::string_view name, T& v, bool pose);
    static void Write(Encoder& e, const bool& v, bool) { e.Bool(v); }
    static void Write(Encoder& e, const int32_t& v, bool) { e.I32(v); }
    static void Write(Encoder& e, const uint32_t& v, bool) { e.Varint(v); }
    static void Write(Encoder& e, const float& v, bool) { e.F32(v); }
    static void Write(Encoder& e, const std::string& v, bool) { e.Text(v); }
    static void Write(Encoder& e, const glm::vec3& v, bool pose) { pose ? e.Position(v) : e.Vec3(v); }
    static void Write(Encoder& e, const glm::quat& v, bool pose) { pose ? e.Rotation(v) : e.Quat(v); }
    static void Read(Decoder& d, bool& v, bool) { v = d.Bool(); }
    static void Read(Decoder& d, int32_t& v, bool) { v = d.I32(); }
    static void Read(Decoder& d, uint32_t& v, bool) { v = static_cast<uint32_t>(d.Varint()); }
    static void Read(Decoder& d, float& v, bool) { v = d.F32(); }
    static void Read(Decoder& d, std::string& v, bool) { v = d.Text(); }
    static void Read(Decoder& d, glm::vec3& v, bool pose) { v = pose ? d.Position() : d.Vec3(); }
    static void Read(Decoder& d, glm::quat& v, bool pose) { v = pose ? d.Rotation() : d.Quat(); }

    Mode mode_;
    uint64_t mask_;
    uint64_t dirty_ = 0;
    uint64_t poseMask_ = 0;
    int index_ = 0;
};

template <class T>
void SharedFields::Visit(std::string_view name, T& v, bool pose) {
    const int i = index_++;
    if (i >= kMaxFields) return;
    const uint64_t bit = uint64_t{1} << i;
    if (pose) poseMask_ |= bit;
    switch (mode_) {
        case Mode::Snapshot: {
            // One scratch buffer for every snapshot of the thread: a sync tick visits every
            // field of every object, and none of that should allocate.
            thread_local Encoder scratch;
            scratch.Clear();
            Write(scratch, v, pose);
            if (snapshots->size() <= static_cast<std::size_t>(i)) snapshots->resize(i + 1);
            auto& last = (*snapshots)[i];
            if (last != scratch.bytes()) {
                last = scratch.bytes();
                dirty_ |= bit;
            }
            break;
        }
        case Mode::Write:
            if (mask_ & bit) Write(*out, v, pose);
            break;
        case Mode::Read:
            if (mask_ & bit) {
                T value{};
                Read(*in, value, pose);
                if (in->Ok() && !(pose && skipPoses)) v = value;
            }
            break;
        case Mode::Names:
            names.emplace_back(name);
            break;
    }
}

}  // namespace engine::net
