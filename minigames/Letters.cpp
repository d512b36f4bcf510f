/*
 * Drives one letter tile in either of two forms, a UI image with a label or a 3D mesh with world
 * text, chosen by uiBase. The text and colour setters call FindParts before writing, so they do
 * not depend on OnCreated having run. Each frame the tile compares itself with the board's current
 * tile, adds its object and letter to the board's shared selection when they match, then settles
 * its tint by the pointer's release.
 */
#include "minigames/Letters.h"

#include <algorithm>

#include "engine/ui/ScreenRect.h"
#include "minigames/WordSearch.h"

namespace {

bool Same(const engine::graphics::Color& a, const engine::graphics::Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// Fills only references that are still empty, so parts assigned beforehand are kept and later
// calls search just for what is missing.
void Letters::FindParts() {
    engine::SceneObject& self = sceneObject();
    if (uiBase) {
        if (!uiImage) uiImage = engine::Ref<engine::ui::Image>(self.Find<engine::ui::Image>());
        if (!uiLetter) {
            // Among the children only: the tile's own graphic is its image.
            for (const auto& child : self.Children())
                if (auto* label = child->FindBelow<engine::ui::Label>(true)) {
                    uiLetter = engine::Ref<engine::ui::Label>(label);
                    break;
                }
        }
    } else {
        if (!rend) rend = engine::Ref<engine::render::MeshDrawing>(self.Find<engine::render::MeshDrawing>());
        if (!letter) {
            for (const auto& child : self.Children())
                if (auto* text = child->FindBelow<engine::camera::WorldText>(true)) {
                    letter = engine::Ref<engine::camera::WorldText>(text);
                    break;
                }
        }
    }
}

void Letters::OnCreated() {
    FindParts();
    // Copies of the tile share their template's material; each tile tints its own.
    if (!uiBase && rend) rend->OwnMaterial(0);
}

void Letters::SetText(const std::string& text) {
    FindParts();
    if (uiBase) {
        if (uiLetter) uiLetter->SetText(text);
    } else if (letter) {
        letter->text = text;
    }
    // Kept even when no label was found, because OnFrame appends this copy, not the shown text, to
    // the selection.
    thisLetter = text;
}

void Letters::SetTextColor(const engine::graphics::Color& color) {
    FindParts();
    if (uiBase) {
        if (uiLetter) uiLetter->SetColor(color);
    } else if (letter) {
        letter->color = color;
    }
}

void Letters::SetSensitivity(float value) {
    // FindParts does not look for touchArea, so with none assigned the value has no effect.
    if (!touchArea) return;
    if (auto* rect = touchArea->Find<engine::ui::ScreenRect>()) rect->SetScale({value, value});
    touchArea->transform().SetLocalScale({value, value, value});
}

// Being const, it searches for nothing; a part not found yet reads as white.
engine::graphics::Color Letters::Tint() const {
    if (uiBase) return uiImage ? uiImage->color() : engine::graphics::Color::White();
    if (rend && !rend->materials.empty() && rend->materials[0]) return rend->materials[0]->color();
    return engine::graphics::Color::White();
}

void Letters::SetTint(const engine::graphics::Color& color) {
    FindParts();
    if (uiBase) {
        if (uiImage) uiImage->SetColor(color);
        return;
    }
    if (!rend) return;
    // The tile's own material, so that tinting one tile leaves the others as they are.
    if (rend->materials.empty()) rend->materials.push_back(nullptr);
    if (!rend->materials[0]) rend->materials[0] = std::make_shared<engine::camera::Material>();
    rend->materials[0]->SetColor(color);
}

void Letters::OnFrame() {
    WordSearch* board = WordSearch::instance.Get();
    if (!board) return;
    const WordSearch::Pointer pointer = WordSearch::ReadPointer();
    const bool released = pointer.phase == WordSearch::PointerPhase::Released;

    // utilized stays set until release, so a pointer resting on the tile for many frames adds its
    // letter once.
    if (board->ready && !utilized && board->current.Get() == &sceneObject()) {
        engine::Ref<engine::SceneObject> self(&sceneObject());
        if (std::find(board->selected.begin(), board->selected.end(), self) == board->selected.end())
            board->selected.push_back(self);
        SetTint(board->mouseoverTint);
        board->selectedString += thisLetter;
        utilized = true;
    }
    // A found tile can join a new drag too, but its found tint replaces the mouseover tint within
    // the same frame.
    if (identified) {
        if (!Same(Tint(), board->identifiedTint)) SetTint(board->identifiedTint);
        if (released) utilized = false;
    } else if (released) {
        utilized = false;
        if (!Same(Tint(), board->defaultTint)) SetTint(board->defaultTint);
    }
}
