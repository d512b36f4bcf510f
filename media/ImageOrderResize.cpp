/*
 * Refills the bound list on entry and finishes in every case, even when the object is not an
 * ImageOrder.
 */
#include "media/ImageOrderResize.h"

#include <string>

#include "engine/core/Log.h"
#include "media/ImageOrder.h"

ImageOrderResize::ImageOrderResize() {
    Bind("m_object", m_object);
    Bind("newSize", newSize);
}

void ImageOrderResize::Reset() {
    m_object = engine::fsm::Object::None();
    newSize = engine::fsm::Int::None();
}

void ImageOrderResize::OnEnter() {
    if (auto order = m_object.As<Tovak::Quadrel::ImageOrder>()) {
        // Old addresses are not kept: three entries with size 2 become two empty strings, and 0
        // empties the list.
        const int32_t size = newSize.Value();
        if (size < 0) engine::Log::Warning("An image order cannot have " + std::to_string(size) + " entries", Owner().Get());
        else order->urls.assign(static_cast<std::size_t>(size), std::string());
    }
    Finish();
}
