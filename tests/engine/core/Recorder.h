#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine::test {

// Writes every callback it receives, as "<label>.<callback>", into a shared trace.
class Recorder : public Behaviour {
public:
    // Where new recorders write unless told otherwise.
    static inline std::vector<std::string>* defaultTrace = nullptr;
    std::vector<std::string>* trace = defaultTrace;
    std::string label = "r";

protected:
    void Note(const char* what) {
        if (trace) trace->push_back(label + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Blur"); }
};

}  // namespace engine::test
