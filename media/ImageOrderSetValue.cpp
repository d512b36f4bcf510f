/*
 * Writes one address into an ImageOrder's list on entering the state and, while everyFrame is set,
 * again on later frames; otherwise the action finishes after the first attempt.
 */
#include "media/ImageOrderSetValue.h"

#include "media/ImageOrder.h"

ImageOrderSetValue::ImageOrderSetValue() {
    Bind("m_object", m_object);
    Bind("index", index);
    Bind("value", value);
    Bind("everyFrame", everyFrame);
    Bind("indexOutOfRange", indexOutOfRange);
}

void ImageOrderSetValue::Reset() {
    m_object = engine::fsm::Object::None();
    index = engine::fsm::Int::None();
    value = engine::fsm::Text::None();
    everyFrame = false;
    indexOutOfRange = engine::fsm::EventRef::None();
}

void ImageOrderSetValue::OnEnter() {
    EveryFrame(everyFrame);
    Apply();
    if (!everyFrame) Finish();
}

void ImageOrderSetValue::OnFrame() { Apply(); }

void ImageOrderSetValue::Apply() {
    auto order = m_object.As<Tovak::Quadrel::ImageOrder>();
    if (!order) return;
    const int32_t at = index.Value();
    // The list never grows here: with 3 entries, index 3 or -1 sends the event and writes nothing.
    if (at < 0 || static_cast<std::size_t>(at) >= order->urls.size()) {
        SendEvent(indexOutOfRange);
        return;
    }
    order->urls[static_cast<std::size_t>(at)] = value.Value();
}
