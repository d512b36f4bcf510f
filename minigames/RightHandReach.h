#pragma once
// What the archery mode needs of the character's animation helper: how strongly the right
// hand reaches for the bow string. The character's helper implements it; the archery mode
// finds it among the character's components and asks nothing else of it.

namespace Tovak::Quadrel {

class RightHandReach {
public:
    virtual ~RightHandReach() = default;
    // 0..1: 1 while an arrow is drawn, 0 once it has been loosed.
    virtual void SetRightHandReach(float weight) = 0;
};

}  // namespace Tovak::Quadrel
