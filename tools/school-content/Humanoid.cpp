/*
 * Builds the rigged child characters: a table of joints gives the skeleton, small mesh builders
 * give body parts, and pose functions give the animation clips. Rig makes the part all characters
 * share, namely joints, inverse bind matrices, holding points and baked clips; MakeStudent then
 * adds every variant of each part, and MakeCharacter just the ones a Look names. Skinned parts are
 * modelled in the space of the whole body at rest and carry joint weights, while face, hair and
 * extras are modelled in the head joint's space and follow it as plain child nodes. Joints must be
 * the first nodes added, because joint numbers serve directly as node indices in the skin and the
 * clips.
 */
#include "Humanoid.h"

#include <cmath>
#include <functional>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include <glm/gtx/quaternion.hpp>

#include "Palette.h"
#include "content/school/AvatarParts.h"

namespace school_content {

// Taken from AvatarParts, so node names here and the names used there cannot drift apart.
// MakeStudent uses entries 2 to 4 as the names of the group nodes on the head.
const std::array<std::string, 5> kPartGroups = {std::string(AvatarParts::kGroups[0]), std::string(AvatarParts::kGroups[1]),
                                                std::string(AvatarParts::kGroups[2]), std::string(AvatarParts::kGroups[3]),
                                                std::string(AvatarParts::kGroups[4])};
// ExtraMesh chooses a shape by these names, so a change to them changes what gets built.
const std::array<std::string, 6> kExtraParts = {AvatarParts::Name(4, 1), AvatarParts::Name(4, 2), AvatarParts::Name(4, 3),
                                                AvatarParts::Name(4, 4), AvatarParts::Name(4, 5), AvatarParts::Name(4, 6)};

namespace {

constexpr float kPi = 3.14159265358979f;

// A value is at once an index into kJoints, a node index in the model and the joint number stored
// in vertices. Parents come before their children, which AddNode needs, and a new joint must go
// into kJoints at the same place.
enum Joint : uint8_t {
    Root, Hips, Spine, Chest, Neck, Head,
    ShoulderL, UpperArmL, ForearmL, HandL,
    ShoulderR, UpperArmR, ForearmR, HandR,
    ThighL, ShinL, FootL, ToesL,
    ThighR, ShinR, FootR, ToesR,
    kJointCount
};

struct JointDef {
    const char* name;
    int parent;
    glm::vec3 offset;  // from the parent, at rest
};

// Child proportions: a big friendly head on a small body, 1.3 units tall.
const JointDef kJoints[kJointCount] = {
    {"Root", -1, {0, 0, 0}},
    {"Hips", Root, {0, 0.52f, 0}},
    {"Spine", Hips, {0, 0.08f, 0}},
    {"Chest", Spine, {0, 0.14f, 0}},
    {"Neck", Chest, {0, 0.14f, 0}},
    {"Head", Neck, {0, 0.06f, 0}},
    {"Shoulder.L", Chest, {0.07f, 0.11f, 0}},
    {"Upper Arm.L", ShoulderL, {0.09f, 0, 0}},
    {"Forearm.L", UpperArmL, {0, -0.19f, 0}},
    {"Hand.L", ForearmL, {0, -0.17f, 0}},
    {"Shoulder.R", Chest, {-0.07f, 0.11f, 0}},
    {"Upper Arm.R", ShoulderR, {-0.09f, 0, 0}},
    {"Forearm.R", UpperArmR, {0, -0.19f, 0}},
    {"Hand.R", ForearmR, {0, -0.17f, 0}},
    {"Thigh.L", Hips, {0.085f, -0.04f, 0}},
    {"Shin.L", ThighL, {0, -0.22f, 0}},
    {"Foot.L", ShinL, {0, -0.2f, 0}},
    {"Toes.L", FootL, {0, -0.02f, 0.1f}},
    {"Thigh.R", Hips, {-0.085f, -0.04f, 0}},
    {"Shin.R", ThighR, {0, -0.22f, 0}},
    {"Foot.R", ShinR, {0, -0.2f, 0}},
    {"Toes.R", FootR, {0, -0.02f, 0.1f}},
};

// Adding offsets up the chain is enough because the rest pose has no rotation or scale. The left
// foot, for example, is at 0.52 - 0.04 - 0.22 - 0.2 = 0.06 above the ground.
glm::vec3 RestPosition(int joint) {
    glm::vec3 p(0.0f);
    for (int j = joint; j >= 0; j = kJoints[j].parent) p += kJoints[j].offset;
    return p;
}

// Binds a part made along a bone: vertices near the far end lean into the child joint, so
// knees and elbows bend smoothly.
void BindAlong(Mesh& m, uint8_t joint, uint8_t child, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 axis = to - from;
    const float len2 = glm::dot(axis, axis);
    for (auto& v : m.vertices) {
        // The place along the bone runs from 0 at `from` to 1 at `to`, and vertices beyond either
        // end are clamped. The two points must differ, as the length is a divisor.
        const float t = glm::clamp(glm::dot(v.position - from, axis) / len2, 0.0f, 1.0f);
        // Up to 0.7 of the way a vertex follows `joint` alone. At the far end the smoothstep gives
        // about 0.94, so the child gets about 0.47 and the bone itself keeps slightly more than
        // half.
        const float w = glm::smoothstep(0.7f, 1.05f, t) * 0.5f;
        v.joints = {joint, child, 0, 0};
        v.weights = {1.0f - w, w, 0, 0};
    }
}

// The cylinder reaches 0.6 of the radius past each end, so neighbouring parts overlap instead of
// showing a gap at a joint. With radius 0.04 and a length of 0.36 it is 0.408 long, 0.024 over at
// each end.
Mesh Limb(float radius, glm::vec3 from, glm::vec3 to, glm::vec4 color) {
    const float len = glm::length(to - from);
    Mesh c = RoundedCylinder(radius, len + radius * 1.2f, radius * 0.9f, color, 10);
    // The cylinder stands on +Y from its base; point it from `from` to `to`.
    const glm::vec3 dir = (to - from) / len;
    // Arms and legs hang straight down, the exact opposite of +Y; glm::rotation handles that case
    // by picking a perpendicular axis for the half turn.
    const glm::quat q = glm::rotation(glm::vec3(0, 1, 0), dir);
    Mesh out;
    out.Append(c, glm::translate(glm::mat4(1.0f), from - dir * radius * 0.6f) * glm::mat4_cast(q));
    return out;
}

// Colours are 0xRRGGBB numbers. The flags decide which cloth pieces BodyMesh makes, and the two
// long ones also let MakeCharacter leave out covered skin.
struct BodyStyle {
    unsigned top, bottom, shoes;
    bool longSleeves, longLegs, skirt, hood, straps;
};

const BodyStyle kBodies[6] = {
    {palette::kCoral, palette::kSky, palette::kInk, false, false, false, false, false},   // t-shirt and shorts
    {palette::kPlum, palette::kPlum, palette::kCoral, false, false, true, false, false},  // dress
    {palette::kTeal, palette::kInk, palette::kSun, true, true, false, true, false},       // hoodie and trousers
    {palette::kSun, palette::kSky, palette::kInk, false, true, false, false, true},       // overalls
    {palette::kSun, palette::kLeaf, palette::kCoral, false, false, false, false, false},  // sports kit
    {palette::kLeaf, palette::kInk, palette::kPlum, true, true, false, false, false},     // jumper
};

// Both colour tables are read with a variant number from 1 to 6, less one.
const unsigned kSkinTones[6] = {0xF6D2B0, 0xEDB98A, 0xD99B6C, 0xB7794B, 0x8D5A36, 0x5E3B22};
const unsigned kHairColors[6] = {0x6B3E26, 0x2B2424, 0xE8C25A, 0xC4572E, 0x4A2F1F, 0x8E4B2A};

// Each piece is made at the origin, moved to its resting place, bound, and only then merged.
// Binding comes before the merge because BindTo is meant for one piece, and in `m` the pieces are
// already mixed.
Mesh SkinMesh(unsigned tone, bool longSleeves, bool longLegs) {
    const glm::vec4 c = Rgb(tone);
    Mesh m;
    Mesh neck = RoundedCylinder(0.055f, 0.1f, 0.02f, c, 10);
    Mesh n2;
    n2.Append(neck, glm::translate(glm::mat4(1.0f), RestPosition(Neck) - glm::vec3(0, 0.03f, 0)));
    n2.BindTo(Neck);
    m.Append(n2);
    // The head's centre is at 0.94 + 0.16 = 1.10, which puts its top at 1.28.
    Mesh head = Ellipsoid({0.19f, 0.18f, 0.18f}, c, 16, 10);
    Mesh h2;
    h2.Append(head, glm::translate(glm::mat4(1.0f), RestPosition(Head) + glm::vec3(0, 0.16f, 0)));
    // Ears: soft bumps that make the head read as a head from behind too.
    for (float side : {1.0f, -1.0f}) {
        Mesh ear = Ellipsoid({0.03f, 0.05f, 0.035f}, c, 8, 6);
        h2.Append(ear, glm::translate(glm::mat4(1.0f), RestPosition(Head) + glm::vec3(side * 0.185f, 0.15f, 0)));
    }
    h2.BindTo(Head);
    m.Append(h2);
    // Pass 0 makes the left side, at +x, and pass 1 the right.
    for (int s = 0; s < 2; ++s) {
        const uint8_t upper = s == 0 ? UpperArmL : UpperArmR, fore = s == 0 ? ForearmL : ForearmR, hand = s == 0 ? HandL : HandR;
        if (!longSleeves) {
            // The arm is one limb from shoulder to wrist, so the elbow is a bend inside the mesh
            // and not a seam. Weights are measured only as far as the elbow.
            Mesh arm = Limb(0.04f, RestPosition(upper), RestPosition(hand), c);
            BindAlong(arm, upper, fore, RestPosition(upper), RestPosition(fore));
            // Below the elbow BindAlong clamps to 1 and would leave over half the weight on the
            // upper arm, so these vertices are given wholly to the forearm. The hand is listed
            // with weight 0 and has no pull.
            for (auto& v : arm.vertices)
                if (v.position.y < RestPosition(fore).y) v.joints = {fore, hand, 0, 0}, v.weights = {1, 0, 0, 0};
            m.Append(arm);
        }
        Mesh palm = Sphere(0.055f, c, 10, 6);
        Mesh p2;
        p2.Append(palm, glm::translate(glm::mat4(1.0f), RestPosition(hand) - glm::vec3(0, 0.04f, 0)));
        p2.BindTo(hand);
        m.Append(p2);
        if (!longLegs) {
            const uint8_t thigh = s == 0 ? ThighL : ThighR, shin = s == 0 ? ShinL : ShinR, foot = s == 0 ? FootL : FootR;
            Mesh leg = Limb(0.05f, RestPosition(thigh), RestPosition(foot), c);
            BindAlong(leg, thigh, shin, RestPosition(thigh), RestPosition(shin));
            // The same correction as for the arm: everything below the knee follows the shin
            // alone.
            for (auto& v : leg.vertices)
                if (v.position.y < RestPosition(shin).y) v.joints = {shin, foot, 0, 0}, v.weights = {1, 0, 0, 0};
            m.Append(leg);
        }
    }
    return m;
}

Mesh BodyMesh(const BodyStyle& style, unsigned clothes) {
    // A `clothes` of 0 keeps the style's own colours. Any other value recolours the top, and the
    // bottom too when there is a skirt, so that a dress stays in one colour.
    const glm::vec4 top = Rgb(clothes ? clothes : style.top), bottom = Rgb(style.skirt && clothes ? clothes : style.bottom);
    Mesh m;
    // Torso: one soft pebble from the hips to the shoulders.
    Mesh torso = RoundedBox({0.3f, 0.34f, 0.2f}, 0.09f, top);
    Mesh t2;
    t2.Append(torso, glm::translate(glm::mat4(1.0f), RestPosition(Spine) + glm::vec3(0, 0.1f, 0)));
    // The torso spans heights of about 0.53 to 0.87 and is bound in three bands, split at the
    // spine joint (0.60) and the chest joint (0.74). Sharing weight between neighbours lets it
    // bend when the spine leans.
    for (auto& v : t2.vertices) {
        const float y = v.position.y;
        if (y < RestPosition(Spine).y) v.joints = {Hips, Spine, 0, 0}, v.weights = {0.7f, 0.3f, 0, 0};
        else if (y < RestPosition(Chest).y) v.joints = {Spine, Chest, 0, 0}, v.weights = {0.6f, 0.4f, 0, 0};
        else v.joints = {Chest, 0, 0, 0}, v.weights = {1, 0, 0, 0};
    }
    m.Append(t2);
    Mesh pelvis = RoundedBox({0.29f, 0.12f, 0.19f}, 0.05f, bottom);
    Mesh p2;
    p2.Append(pelvis, glm::translate(glm::mat4(1.0f), RestPosition(Hips) + glm::vec3(0, -0.02f, 0)));
    p2.BindTo(Hips);
    m.Append(p2);
    if (style.hood) {
        Mesh hood = Torus(0.12f, 0.045f, top, 16, 8);
        Mesh h2;
        h2.Append(hood, glm::translate(glm::mat4(1.0f), RestPosition(Neck) + glm::vec3(0, -0.02f, -0.02f)));
        // Bound to the chest and not the neck, so the hood stays on the shoulders when the head
        // turns.
        h2.BindTo(Chest);
        m.Append(h2);
    }
    if (style.straps) {
        for (float side : {1.0f, -1.0f}) {
            // At 0.215 deep against the torso's 0.2, a strap stands out by 0.0075 in front and
            // behind, so it is not hidden inside the cloth.
            Mesh strap = RoundedBox({0.05f, 0.2f, 0.215f}, 0.02f, bottom);
            Mesh s2;
            s2.Append(strap, glm::translate(glm::mat4(1.0f), RestPosition(Chest) + glm::vec3(side * 0.08f, -0.02f, 0)));
            s2.BindTo(Chest);
            m.Append(s2);
        }
    }
    if (style.skirt) {
        // The profile is a list of radius and height pairs turned about the vertical. It starts
        // and ends at radius 0, which closes the bottom and the top; placed 0.2 below the hips, it
        // covers heights 0.32 to 0.52.
        Mesh skirt = Lathe({{0.0f, 0.0f}, {0.26f, 0.0f}, {0.27f, 0.02f}, {0.18f, 0.2f}, {0.0f, 0.2f}}, 16, bottom);
        Mesh s2;
        s2.Append(skirt, glm::translate(glm::mat4(1.0f), RestPosition(Hips) + glm::vec3(0, -0.2f, 0)));
        s2.BindTo(Hips);
        m.Append(s2);
    }
    for (int s = 0; s < 2; ++s) {
        const uint8_t upper = s == 0 ? UpperArmL : UpperArmR, fore = s == 0 ? ForearmL : ForearmR, hand = s == 0 ? HandL : HandR;
        // A long sleeve stops 0.02 above the hand joint, and a short one 0.06 above the elbow, at
        // 0.72.
        const glm::vec3 end = style.longSleeves ? RestPosition(hand) + glm::vec3(0, 0.02f, 0) : RestPosition(fore) + glm::vec3(0, 0.06f, 0);
        Mesh sleeve = Limb(0.055f, RestPosition(upper), end, top);
        // Weights are measured to the elbow and not to the sleeve's end, so the cloth bends with
        // the same weights as the arm under it. Its radius of 0.055 against the arm's 0.04 keeps
        // it outside the skin.
        BindAlong(sleeve, upper, fore, RestPosition(upper), RestPosition(fore));
        if (style.longSleeves)
            for (auto& v : sleeve.vertices)
                if (v.position.y < RestPosition(fore).y) v.joints = {fore, hand, 0, 0}, v.weights = {1, 0, 0, 0};
        m.Append(sleeve);
        const uint8_t thigh = s == 0 ? ThighL : ThighR, shin = s == 0 ? ShinL : ShinR, foot = s == 0 ? FootL : FootR;
        // Under a skirt no trouser legs are made; the bare legs come from SkinMesh.
        if (!style.skirt) {
            const glm::vec3 legEnd = style.longLegs ? RestPosition(foot) + glm::vec3(0, 0.05f, 0) : RestPosition(shin) + glm::vec3(0, 0.08f, 0);
            Mesh leg = Limb(0.068f, RestPosition(thigh), legEnd, bottom);
            BindAlong(leg, thigh, shin, RestPosition(thigh), RestPosition(shin));
            if (style.longLegs)
                for (auto& v : leg.vertices)
                    if (v.position.y < RestPosition(shin).y) v.joints = {shin, foot, 0, 0}, v.weights = {1, 0, 0, 0};
            m.Append(leg);
        }
        // The shoe's centre is at 0.06 - 0.02 = 0.04 and it is 0.08 high, so its sole rests at
        // height 0. The shift of 0.04 in z puts more of it in front of the ankle.
        Mesh shoe = RoundedBox({0.11f, 0.08f, 0.19f}, 0.035f, Rgb(style.shoes));
        Mesh s2;
        s2.Append(shoe, glm::translate(glm::mat4(1.0f), RestPosition(foot) + glm::vec3(0, -0.02f, 0.04f)));
        s2.BindTo(foot);
        m.Append(s2);
    }
    return m;
}

// Face parts sit on the head joint, in its space (the head's centre is 0.16 above it).
Mesh FaceMesh(int variant) {
    // The variant runs from 1 to 6, as it indexes eyeSize less one. Nothing is bound to joints
    // here, since the face moves with its node.
    const glm::vec4 ink = Rgb(palette::kInk), cheek = Rgb(0xF2A0A0), white = Rgb(0xFFFFFF);
    Mesh m;
    const glm::vec3 c(0, 0.16f, 0);
    const float eyeSize[6] = {0.028f, 0.036f, 0.03f, 0.026f, 0.032f, 0.03f};
    for (float side : {1.0f, -1.0f}) {
        const glm::vec3 eye = c + glm::vec3(side * 0.065f, 0.02f, 0.165f);
        // The side below 0 is the character's own right, so variant 6 winks with the right eye.
        if (variant == 3 || (variant == 6 && side < 0)) {
            // Smiling closed eyes (and a wink): a soft flat arc.
            m.Append(Ellipsoid({0.035f, 0.01f, 0.012f}, ink, 8, 4), glm::translate(glm::mat4(1.0f), eye));
        } else {
            m.Append(Ellipsoid({eyeSize[variant - 1], eyeSize[variant - 1] * 1.15f, 0.014f}, ink, 10, 6), glm::translate(glm::mat4(1.0f), eye));
            // The highlight is shifted the same way in both eyes, not mirrored, as if one light
            // shone on them.
            m.Append(Sphere(eyeSize[variant - 1] * 0.35f, white, 6, 4),
                     glm::translate(glm::mat4(1.0f), eye + glm::vec3(0.008f, 0.01f, 0.012f)));
        }
        if (variant != 4) m.Append(Ellipsoid({0.03f, 0.018f, 0.01f}, cheek, 8, 4), glm::translate(glm::mat4(1.0f), c + glm::vec3(side * 0.11f, -0.04f, 0.15f)));
    }
    const glm::vec3 mouth = c + glm::vec3(0, -0.07f, 0.168f);
    switch (variant) {
        case 2: m.Append(Ellipsoid({0.03f, 0.026f, 0.012f}, Rgb(0xB5404A), 10, 6), glm::translate(glm::mat4(1.0f), mouth)); break;  // "oh!"
        // The freckles take the place of the cheeks skipped above, and the fall through adds the
        // common mouth.
        case 4:  // freckles and a grin
            for (int k = 0; k < 3; ++k)
                for (float side : {1.0f, -1.0f})
                    m.Append(Sphere(0.007f, Rgb(0xB07040), 6, 4),
                             glm::translate(glm::mat4(1.0f), c + glm::vec3(side * (0.08f + 0.02f * static_cast<float>(k)), -0.03f, 0.16f)));
            [[fallthrough]];
        default: m.Append(Ellipsoid({0.05f, 0.014f, 0.012f}, Rgb(0xB5404A), 10, 4), glm::translate(glm::mat4(1.0f), mouth)); break;
    }
    m.Append(Sphere(0.018f, Rgb(0xE89A7A), 8, 4), glm::translate(glm::mat4(1.0f), c + glm::vec3(0, -0.02f, 0.18f)));  // nose
    return m;
}

Mesh HairMesh(int variant, unsigned colorHex) {
    const glm::vec4 c = Rgb(colorHex);
    const glm::vec3 centre(0, 0.16f, 0);
    Mesh m;
    // A cap over the top and back of the head, shared by every style.
    Mesh cap = Ellipsoid({0.205f, 0.19f, 0.195f}, c, 16, 10);
    std::vector<uint32_t> kept;
    // Triangles are kept or dropped whole by their middle point, measured from the head's centre
    // because the cap has not been moved yet. One in front at (0, 0, 0.19) is dropped, while one
    // behind at (0, 0, -0.19) stays. Only the index list is cut; the cap's vertices remain.
    for (std::size_t i = 0; i < cap.indices.size(); i += 3) {
        const glm::vec3 a = cap.vertices[cap.indices[i]].position, b = cap.vertices[cap.indices[i + 1]].position,
                        d = cap.vertices[cap.indices[i + 2]].position;
        const glm::vec3 mid = (a + b + d) / 3.0f;
        // Keep the top and the back; leave the face free.
        if (mid.y > 0.04f || (mid.z < -0.02f && mid.y > -0.12f)) kept.insert(kept.end(), {cap.indices[i], cap.indices[i + 1], cap.indices[i + 2]});
    }
    cap.indices = kept;
    m.Append(cap, glm::translate(glm::mat4(1.0f), centre));
    const auto at = [&](glm::vec3 p) { return glm::translate(glm::mat4(1.0f), centre + p); };
    switch (variant) {
        case 2:  // pigtails
            for (float side : {1.0f, -1.0f}) m.Append(Sphere(0.075f, c, 10, 6), at({side * 0.2f, -0.04f, -0.04f}));
            break;
        case 3:  // a bun on top
            m.Append(Sphere(0.085f, c, 12, 8), at({0, 0.2f, -0.04f}));
            break;
        case 4:  // soft spikes
            for (int k = 0; k < 5; ++k) {
                // The five angles run from -0.7 to 0.7 radians. The outer spikes sit about 0.077
                // to either side and lean outwards, and the middle one only tips forward.
                const float a = (static_cast<float>(k) - 2.0f) * 0.35f;
                m.Append(Cone(0.06f, 0.12f, c, 8), at({std::sin(a) * 0.12f, 0.15f, std::cos(a) * 0.05f}) *
                                                         glm::mat4_cast(glm::quat(glm::vec3(0.3f, 0, -a * 0.8f))));
            }
            break;
        case 5:  // long, down the back
            m.Append(RoundedBox({0.34f, 0.34f, 0.1f}, 0.05f, c), at({0, -0.12f, -0.13f}));
            break;
        case 6:  // curls
            for (int k = 0; k < 8; ++k) {
                // Eight curls stand 45 degrees apart in a ring. The doubled angle makes their
                // height rise and fall twice on the way round, between 0.06 and 0.14.
                const float a = static_cast<float>(k) / 8.0f * 2.0f * kPi;
                m.Append(Sphere(0.06f, c, 8, 6), at({std::cos(a) * 0.17f, 0.1f + 0.04f * std::sin(a * 2.0f), std::sin(a) * 0.16f}));
            }
            break;
        // Variant 1 lands here, and so would any number without a case of its own.
        default:  // a fringe
            m.Append(Ellipsoid({0.15f, 0.05f, 0.06f}, c, 12, 6), at({0.03f, 0.13f, 0.14f}));
            break;
    }
    return m;
}

// A name that matches no branch gives an empty mesh, which AddRigid turns into a node without a
// mesh.
Mesh ExtraMesh(const std::string& name) {
    // Same height as the eyes in FaceMesh (0.16 + 0.02), and slightly in front of them. The
    // glasses are placed from this point, while the hats are placed from the head joint.
    const glm::vec3 eyes(0, 0.18f, 0.18f);
    Mesh m;
    // The turn is given in degrees and applied before the shift.
    const auto at = [&](glm::vec3 p, glm::vec3 euler = {}) {
        return glm::translate(glm::mat4(1.0f), eyes + p) * glm::mat4_cast(glm::quat(glm::radians(euler)));
    };
    if (name.starts_with("Glasses")) {
        // The last character must be the digit of the variant; 3 has solid lenses and the others
        // have rings.
        const int kind = name.back() - '0';
        const glm::vec4 frame = Rgb(kind == 1 ? palette::kInk : kind == 2 ? palette::kCoral : palette::kSky);
        for (float side : {1.0f, -1.0f}) {
            if (kind == 3) {
                Mesh lens = RoundedBox({0.085f, 0.065f, 0.015f}, 0.02f, frame);
                m.Append(lens, at({side * 0.067f, 0, 0.005f}));
            } else {
                // The ring is made lying flat, so it is turned 90 degrees about x to face forward.
                m.Append(Torus(0.042f, 0.01f, frame, 16, 6), at({side * 0.067f, 0, 0.005f}, {90, 0, 0}));
            }
            // The side piece is 0.16 long and centred 0.08 behind the eyes, so it runs from the
            // lens back towards the ear.
            m.Append(RoundedBox({0.012f, 0.014f, 0.16f}, 0.005f, frame), at({side * 0.185f, 0.005f, -0.08f}));
        }
        m.Append(RoundedBox({0.05f, 0.014f, 0.014f}, 0.006f, frame), at({0, 0.01f, 0.01f}));
    } else if (name == "Hat 1") {  // a cap with a peak
        const glm::vec4 c = Rgb(palette::kCoral);
        m.Append(Ellipsoid({0.215f, 0.13f, 0.215f}, c, 16, 6), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.25f, 0)));
        // Squeezed to 0.8 in depth, the disc reaches from z 0.028 to 0.252. The crown ends at
        // 0.215, so just the front edge shows as a peak.
        m.Append(RoundedCylinder(0.14f, 0.02f, 0.008f, Rgb(palette::kSun), 16),
                 glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.25f, 0.14f)) * glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, 0.8f)));
    } else if (name == "Hat 2") {  // a wide sun hat with a band
        m.Append(RoundedCylinder(0.32f, 0.025f, 0.01f, Rgb(palette::kSun), 20), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.27f, 0)));
        m.Append(RoundedCylinder(0.19f, 0.13f, 0.05f, Rgb(palette::kSun), 16), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.28f, 0)));
        // The band's radius is 0.005 more than the crown's, which keeps it visible around it.
        m.Append(RoundedCylinder(0.195f, 0.035f, 0.01f, Rgb(palette::kTeal), 16), glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.29f, 0)));
    }
    return m;
}

// ---- clips ------------------------------------------------------------------------------

struct Pose {
    // Indexed by Joint; joints a pose function does not touch stay at rest.
    std::array<glm::vec3, kJointCount> euler{};  // degrees, added to the rest (which has none)
    glm::vec3 root{0.0f};                        // root translation
    float rootYaw = 0;                           // degrees about the vertical
    float hipsDrop = 0;                          // hips lowered by this much
};

using PoseFn = std::function<Pose(float phase)>;  // phase 0..1 over the clip

// One full sine per clip, with the offset as a fraction of the cycle. The value is the same at
// phases 0 and 1, which lets looping poses close.
float Wave(float phase, float offset = 0) { return std::sin((phase + offset) * 2.0f * kPi); }

// Opens the arms 8 degrees away from the body; the signs differ because the sides are mirrored.
Pose Stand() {
    Pose p;
    p.euler[UpperArmL] = {0, 0, 8};
    p.euler[UpperArmR] = {0, 0, -8};
    return p;
}

// Angles are in degrees, and a negative x turn swings a hanging limb forward. At phase 0.25 the
// left leg is fully forward and the right one fully back, with each arm opposite to the leg on its
// side. Half a cycle later the sides have changed places.
Pose Gait(float phase, float stride, float knee, float arm, float bounce, float lean) {
    Pose p = Stand();
    const float s = Wave(phase);
    p.euler[ThighL].x = -stride * s;
    p.euler[ThighR].x = stride * s;
    // A knee only ever bends one way, so the negative half of the wave is cut off. The left one
    // bends from phase 0.8 through 0.3 of the next step, the right one during the other half.
    p.euler[ShinL].x = knee * std::max(0.0f, Wave(phase, 0.2f));
    p.euler[ShinR].x = knee * std::max(0.0f, -Wave(phase, 0.2f));
    p.euler[UpperArmL].x = arm * s;
    p.euler[UpperArmR].x = -arm * s;
    p.euler[ForearmL].x = -arm * 0.6f;
    p.euler[ForearmR].x = -arm * 0.6f;
    p.euler[Spine].x = lean;
    p.euler[Chest].y = 6.0f * s;
    // The cosine runs at twice the step rate: the hips are highest at phases 0, 0.5 and 1, and
    // lowest at 0.25 and 0.75, when the legs are widest apart.
    p.hipsDrop = bounce * (0.5f - 0.5f * std::cos(phase * 4.0f * kPi));
    return p;
}

// Adds to the given pose instead of replacing it, so it works on a standing pose as well as on a
// gait. The leg turns sum to zero (-55 + 85 - 30), so the foot keeps the tilt it had before.
Pose Crouched(Pose p) {
    p.hipsDrop += 0.16f;
    for (int side = 0; side < 2; ++side) {
        p.euler[side ? ThighR : ThighL].x -= 55;
        p.euler[side ? ShinR : ShinL].x += 85;
        p.euler[side ? FootR : FootL].x -= 30;
    }
    p.euler[Spine].x += 18;
    return p;
}

// A pull of 0 is an undrawn bow and 1 a fully drawn one: the right upper arm goes from -10 to -90
// degrees and its forearm from 0 to 130.
Pose Drawn(float pull) {
    Pose p = Stand();
    p.euler[Chest].y = -30;                            // side on to the target
    p.euler[UpperArmL] = {-88, 0, 0};                  // the bow arm points at the target
    p.euler[UpperArmR] = {-80 * pull - 10, 0, 0};
    p.euler[ForearmR] = {0, 0, 130 * pull};            // the string hand comes back to the chin
    // Turns the head back against the chest's -30, so the face stays within 5 degrees of the
    // target.
    p.euler[Head].y = 25;
    return p;
}

// One clip before sampling. The pose function knows only the phase, and BakeClip adds the length,
// the travel and the turn.
struct ClipPlan {
    std::string name;
    float seconds;
    bool loop;
    glm::vec3 travel;  // root motion over the clip
    float turn;        // root yaw over the clip (degrees)
    PoseFn pose;
    std::vector<ClipEvent> events;
    std::string group;
    glm::vec2 at{0.0f};
};

std::vector<ClipPlan> Plans() {
    // Speeds are in units per second, while a plan's travel is for the whole clip, so the 0.6
    // second run covers 3.2 * 0.6 = 1.92 units.
    const float walkSpeed = 1.3f, runSpeed = 3.2f;
    const auto walk = [](float ph) { return Gait(ph, 28, 40, 25, 0.03f, 3); };
    const auto run = [](float ph) { return Gait(ph, 45, 80, 45, 0.06f, 10); };
    std::vector<ClipPlan> plans = {
        {"Idle", 2.0f, true, {}, 0, [](float ph) {
             Pose p = Stand();
             p.euler[Chest].x = 2.0f * Wave(ph);
             p.euler[Head].y = 5.0f * Wave(ph, 0.25f);
             p.euler[UpperArmL].z += 2.0f * Wave(ph);
             p.euler[UpperArmR].z -= 2.0f * Wave(ph);
             return p;
         }, {}, "locomotion", {0, 0}},
        {"Walk", 1.0f, true, {0, 0, walkSpeed}, 0, walk, {{0.0f, "FootDown"}, {0.5f, "FootDown"}}, "locomotion", {0, 0.5f}},
        {"Walk Turn Left", 1.0f, true, {0, 0, walkSpeed}, 60, walk, {{0.0f, "FootDown"}, {0.5f, "FootDown"}}, "locomotion", {-1, 0.5f}},
        {"Walk Turn Right", 1.0f, true, {0, 0, walkSpeed}, -60, walk, {{0.0f, "FootDown"}, {0.5f, "FootDown"}}, "locomotion", {1, 0.5f}},
        {"Run", 0.6f, true, {0, 0, runSpeed * 0.6f}, 0, run, {{0.0f, "FootDown"}, {0.3f, "FootDown"}}, "locomotion", {0, 1}},
        {"Run Turn Left", 0.6f, true, {0, 0, runSpeed * 0.6f}, 45, run, {}, "locomotion", {-1, 1}},
        {"Run Turn Right", 0.6f, true, {0, 0, runSpeed * 0.6f}, -45, run, {}, "locomotion", {1, 1}},
        {"Crouch Idle", 2.0f, true, {}, 0, [](float ph) {
             Pose p = Crouched(Stand());
             p.euler[Chest].x += 2.0f * Wave(ph);
             return p;
         }, {}, "crouch", {0, 0}},
        {"Crouch Walk", 1.2f, true, {0, 0, 0.7f}, 0, [](float ph) { return Crouched(Gait(ph, 20, 20, 15, 0.01f, 0)); }, {}, "crouch", {0, 1}},
        {"Jump Up", 0.3f, false, {}, 0, [](float ph) {
             Pose p = Stand();
             const float k = std::sin(ph * kPi);
             // Starts with the hips 0.08 low and rises to full height, while the legs tuck by the
             // middle of the clip and straighten again.
             p.hipsDrop = 0.08f * (1.0f - ph);
             p.euler[UpperArmL] = {-150 * ph, 0, 10};
             p.euler[UpperArmR] = {-150 * ph, 0, -10};
             p.euler[ThighL].x = p.euler[ThighR].x = -30 * k;
             p.euler[ShinL].x = p.euler[ShinR].x = 50 * k;
             return p;
         }, {}, "", {}},
        {"Airborne", 0.6f, true, {}, 0, [](float ph) {
             Pose p = Stand();
             p.euler[UpperArmL] = {-140 + 8 * Wave(ph), 0, 20};
             p.euler[UpperArmR] = {-140 - 8 * Wave(ph), 0, -20};
             p.euler[ThighL].x = -40;
             p.euler[ThighR].x = -15;
             p.euler[ShinL].x = 60;
             p.euler[ShinR].x = 35;
             return p;
         }, {}, "", {}},
        {"Land", 0.35f, false, {}, 0, [](float ph) {
             Pose p = Stand();
             // The sine is 0 at both ends, so the landing starts and ends in the plain standing
             // pose and is deepest halfway.
             const float k = std::sin(ph * kPi);
             p.hipsDrop = 0.12f * k;
             p.euler[ThighL].x = p.euler[ThighR].x = -45 * k;
             p.euler[ShinL].x = p.euler[ShinR].x = 80 * k;
             p.euler[FootL].x = p.euler[FootR].x = -30 * k;
             p.euler[Spine].x = 15 * k;
             return p;
         }, {{0.0f, "FootDown"}}, "", {}},
        {"Draw Arrow", 0.6f, false, {}, 0, [](float ph) { return Drawn(glm::smoothstep(0.0f, 1.0f, ph)); }, {{0.45f, "ArrowNocked"}}, "", {}},
        {"Hold", 1.0f, true, {}, 0, [](float ph) {
             // The sway is 0 at phase 0, so this clip starts exactly where Draw Arrow ends and
             // where Shoot Arrow begins, and the three join without a jump.
             Pose p = Drawn(1.0f);
             p.euler[Chest].x = 1.5f * Wave(ph);
             return p;
         }, {}, "", {}},
        {"Shoot Arrow", 0.5f, false, {}, 0, [](float ph) {
             Pose p = Drawn(1.0f);
             // The release is complete after 30% of the clip, 0.15 of its 0.5 seconds; the arm
             // then stays where it is.
             const float release = glm::smoothstep(0.0f, 0.3f, ph);
             p.euler[ForearmR] = {0, 0, 130 * (1.0f - release)};
             p.euler[UpperArmR] = {-90 + 40 * release, 0, -20 * release};
             return p;
         }, {{0.05f, "ArrowLoosed"}}, "", {}},
        {"Throw", 0.8f, false, {}, 0, [](float ph) {
             Pose p = Stand();
             // Both hands lift the ball over the head, then push it up and forward.
             const float up = glm::smoothstep(0.0f, 0.45f, ph), out = glm::smoothstep(0.45f, 0.7f, ph);
             for (int side = 0; side < 2; ++side) {
                 // The arms reach -160 degrees at phase 0.45 and come down to -100 by phase 0.7,
                 // while the forearms straighten from -70 to 0.
                 p.euler[side ? UpperArmR : UpperArmL] = {-160 * up + 60 * out, 0, side ? 15.0f : -15.0f};
                 p.euler[side ? ForearmR : ForearmL] = {-70 * up + 70 * out, 0, 0};
             }
             p.hipsDrop = 0.06f * std::sin(ph * kPi);
             p.euler[Spine].x = -8 * up + 14 * out;
             return p;
         }, {{0.55f, "BallReleased"}}, "", {}},
    };
    return plans;
}

Clip BakeClip(const ClipPlan& plan) {
    Clip clip;
    clip.name = plan.name;
    clip.loop = plan.loop;
    // Either travel or turning alone is enough to mark the clip as moving the character.
    clip.rootMotion = plan.travel != glm::vec3(0.0f) || plan.turn != 0;
    clip.events = plan.events;
    // Event times in a plan are fractions of the clip, and become seconds here: BallReleased at
    // 0.55 of 0.8 seconds is signalled at 0.44.
    for (auto& e : clip.events) e.time *= plan.seconds;
    clip.blendGroup = plan.group;
    clip.blendPosition = plan.at;
    // Twenty steps per second, and at least four for a very short clip. A clip of 2 seconds gets
    // 40 steps and so 41 keys, as both ends are sampled.
    const int keys = std::max(4, static_cast<int>(std::ceil(plan.seconds * 20.0f)));
    std::vector<float> times;
    std::vector<Pose> poses;
    for (int k = 0; k <= keys; ++k) {
        const float phase = static_cast<float>(k) / static_cast<float>(keys);
        times.push_back(phase * plan.seconds);
        // A loop ends on its first pose, so it repeats without a jump.
        poses.push_back(plan.pose(plan.loop && k == keys ? 0.0f : phase));
    }
    // Each joint gets a rotation channel even if it never moves, so a clip sets the whole body and
    // leaves nothing over from the one played before.
    for (int j = 0; j < kJointCount; ++j) {
        ClipChannel ch;
        ch.node = j;
        ch.path = ClipChannel::Rotation;
        ch.times = times;
        for (int k = 0; k <= keys; ++k) {
            glm::vec3 e = poses[k].euler[j];
            // The turn comes from time and not from the pose, so the last key of a loop holds the
            // full turn although its pose is the first one again.
            if (j == Root) e.y += plan.turn * times[k] / plan.seconds;
            const glm::quat q = glm::quat(glm::radians(e));
            ch.values.push_back({q.x, q.y, q.z, q.w});
        }
        clip.channels.push_back(ch);
    }
    ClipChannel root;
    root.node = Root;
    root.path = ClipChannel::Translation;
    root.times = times;
    for (int k = 0; k <= keys; ++k) {
        // Travel follows the turn: a turning walk goes round an arc.
        const float t = times[k] / plan.seconds;
        glm::vec3 p(0.0f);
        if (plan.turn != 0) {
            // The travel is the length of the arc, and radius is length over angle. Walk Turn Left
            // has 1.3 / 1.047 = 1.24, and ends at x 0.62 and z 1.08. For a right turn angle and
            // radius are both negative, so x turns negative and z stays positive.
            const float total = glm::radians(plan.turn);
            const float radius = plan.travel.z / total;
            p = {radius * (1.0f - std::cos(total * t)), 0, radius * std::sin(total * t)};
        } else {
            p = plan.travel * t;
        }
        root.values.push_back(glm::vec4(p, 0));
    }
    clip.channels.push_back(root);
    ClipChannel hips;
    hips.node = Hips;
    hips.path = ClipChannel::Translation;
    hips.times = times;
    // A translation channel replaces the node's own offset, so the rest height must be included: a
    // crouch lowered by 0.16 writes 0.52 - 0.16 = 0.36.
    for (int k = 0; k <= keys; ++k) hips.values.push_back(glm::vec4(kJoints[Hips].offset - glm::vec3(0, poses[k].hipsDrop, 0), 0));
    clip.channels.push_back(hips);
    return clip;
}

// The rig every character shares; returns the model with joints 0..21 as nodes 0..21.
Model Rig(const std::string& name) {
    Model model;
    model.name = name;
    // These must be the first nodes in the model, so that node j is joint j; the clips and the
    // skin depend on it.
    for (int j = 0; j < kJointCount; ++j) {
        ModelNode n;
        n.name = kJoints[j].name;
        n.translation = kJoints[j].offset;
        model.AddNode(n, kJoints[j].parent);
        model.joints.push_back(j);
    }
    // Taken from the nodes at rest, in joint order. Inverting them makes a vertex modelled at rest
    // stay in place until a joint moves.
    const auto world = RestWorldMatrices(model);
    for (int j = 0; j < kJointCount; ++j) model.inverseBind.push_back(glm::inverse(world[j]));
    // Where things are held: the bow in the left hand, the arrow's nock by the right.
    ModelNode bowPivot;
    // The holding points come after the joints and are not listed in model.joints, so they follow
    // the hands without being part of the skin.
    bowPivot.name = "Bow Pivot";
    bowPivot.translation = {0.0f, -0.06f, 0.0f};
    model.AddNode(bowPivot, HandL);
    ModelNode ball;
    ball.name = "Ball Hold";
    ball.translation = {0.0f, -0.08f, 0.05f};
    model.AddNode(ball, HandR);
    for (const auto& plan : Plans()) model.clips.push_back(BakeClip(plan));
    return model;
}

// Both skinned flags must be set: the mesh's flag makes WriteGlb write the joint weights, and the
// node's flag attaches the skin. A group of -1 makes the node a root.
void AddSkinned(Model& model, int group, const std::string& name, Mesh mesh, bool visible) {
    ModelNode n;
    n.name = name;
    n.mesh = model.AddMesh({name, std::move(mesh), true, false});
    n.skinned = true;
    n.hidden = !visible;
    model.AddNode(n, group);
}

void AddRigid(Model& model, int parent, const std::string& name, Mesh mesh, bool visible = true) {
    ModelNode n;
    n.name = name;
    n.hidden = !visible;
    // An empty mesh is not stored. The node is still made, so a part with nothing to draw can be
    // found and chosen by name.
    if (!mesh.Empty()) n.mesh = model.AddMesh({name, std::move(mesh), false, false});
    model.AddNode(n, parent);
}

}  // namespace

// The names come in the order in which Rig bakes the clips, but nothing is baked here.
std::vector<std::string> ClipNames() {
    std::vector<std::string> names;
    for (const auto& p : Plans()) names.push_back(p.name);
    return names;
}

Model MakeStudent() {
    Model model = Rig("Student");
    // Every variant of every part, named so that the dressing graph switches one of each kind
    // on. Skin tones and clothes are skinned meshes on the rig; face, hair and extras ride on
    // the head joint.
    // Skinned parts are root nodes (a skinned mesh's own place does not move it); the parts
    // on the head are grouped under it.
    const int skin = -1, body = -1;
    // The first variant of each part starts visible and the rest are hidden, so the model shows
    // one whole child before anything is chosen.
    for (int i = 0; i < 6; ++i) {
        // The skin under long clothes is not made: it never shows and would only cost drawing.
        AddSkinned(model, skin, AvatarParts::Name(0, i + 1), SkinMesh(kSkinTones[i], false, false), i == 0);
        AddSkinned(model, body, AvatarParts::Name(1, i + 1), BodyMesh(kBodies[i], 0), i == 0);
    }
    int groups[3];
    // Makes one node each for face, hair and extras, and keeps their indices because the parts
    // below need them as parents.
    for (int g = 0; g < 3; ++g) {
        ModelNode n;
        n.name = kPartGroups[2 + g];
        groups[g] = model.AddNode(n, Head);
    }
    for (int i = 0; i < 6; ++i) {
        AddRigid(model, groups[0], AvatarParts::Name(2, i + 1), FaceMesh(i + 1), i == 0);
        AddRigid(model, groups[1], AvatarParts::Name(3, i + 1), HairMesh(i + 1, kHairColors[i]), i == 0);
        AddRigid(model, groups[2], kExtraParts[i], ExtraMesh(kExtraParts[i]), i == 0);
    }
    return model;
}

Model MakeCharacter(const Look& look) {
    Model model = Rig(look.name);
    // The body, skin, face and hair numbers of a Look count from 1, and must be within 1 to 6 for
    // these tables.
    const BodyStyle& style = kBodies[look.body - 1];
    // Here the outfit is fixed, so arms or legs under long clothes are left out of the skin mesh.
    AddSkinned(model, -1, "Skin", SkinMesh(kSkinTones[look.skin - 1], style.longSleeves, style.longLegs), true);
    AddSkinned(model, -1, "Body", BodyMesh(style, look.clothes), true);
    AddRigid(model, Head, "Face", FaceMesh(look.face));
    AddRigid(model, Head, "Hair", HairMesh(look.hair, kHairColors[look.hair - 1]));
    // The blank extra adds no node at all, unlike in MakeStudent, where each listed name gets one.
    if (look.extra != "Extra Blank") AddRigid(model, Head, look.extra, ExtraMesh(look.extra));
    return model;
}

}  // namespace school_content
