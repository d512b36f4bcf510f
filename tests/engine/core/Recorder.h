#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine::test {

// Writes every callback it receives, as "<label>.<callback>", into a shared trace.
class Recorder : public Component {
public:
    // Where new recorders write unless told otherwise.
    static inline std::vector<std::string>* defaultTrace = nullptr;
    std::vector<std::string>* trace = defaultTrace;
    std::string label = "r";

protected:
    void Note(const char* what) {
        if (trace) trace->push_back(label + "." + what);
    }
    void OnCreated() override { Note("OnCreated"); }
    void OnEnabled() override { Note("OnEnabled"); }
    void OnFirstFrame() override { Note("OnFirstFrame"); }
    void OnPhysicsStep() override { Note("OnPhysicsStep"); }
    void OnFrame() override { Note("OnFrame"); }
    void OnLateFrame() override { Note("OnLateFrame"); }
    void OnDisabled() override { Note("OnDisabled"); }
    void OnDestroyed() override { Note("OnDestroyed"); }
    void OnFocusChanged(bool focused) override { Note(focused ? "Focus" : "Blur"); }
};

}  // namespace engine::test
