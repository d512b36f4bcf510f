/*
 * Turns an exception caught by Contained into a log line, adding the component's type and object
 * name when it is attached to one.
 */
#include "engine/core/Contain.h"

#include <exception>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine::detail {

void ReportEscaped(std::string_view where, const Object* who) noexcept {
    try {
        std::string what = "an exception of unknown type";
        try {
            // Rethrows the exception being handled to learn its type; with none in flight this
            // would end the program.
            throw;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::string text = std::string(where) + " threw and was stopped: " + what;
        // The cast gives null for a null `who`, so callers without an object need no special case.
        if (const auto* c = dynamic_cast<const Component*>(who); c && c->IsAttached())
            text += " (" + c->Type().Name() + " on '" + c->sceneObject().name() + "')";
        Log::Error(text, who);
    } catch (...) {
        // Out of memory while reporting: nothing more can be said.
    }
}

}  // namespace engine::detail
