#include "engine/animation/ClipSampler.h"

#include <algorithm>
#include <cmath>

namespace engine::animation {

float ClipSampler::ClipTime(const Clip& clip, float time, bool loop) {
    const float d = clip.duration;
    if (!(d > 0)) return 0;
    if (!loop) return std::clamp(time, 0.0f, d);
    float t = std::fmod(time, d);
    if (t < 0) t += d;
    return t >= d ? 0.0f : t;  // fmod of a value a hair below a multiple can round up to d
}

glm::quat ClipSampler::Slerp(const glm::quat& a, const glm::quat& bIn, float t) {
    float d = glm::dot(a, bIn);
    const glm::quat b = d < 0 ? -bIn : bIn;
    d = std::abs(d);
    if (d < 0.9f) return glm::normalize(glm::slerp(a, b, t));
    // A normalised lerp runs fastest in the middle of the arc; shifting the fraction by a
    // cubic in t evens it out. k was fitted to the exact arc over cos in [0.7, 1]: from 0.9 up
    // the angle is off by under 7e-6 rad (a plain normalised lerp: up to 2e-3).
    const float k = 0.877000f - 1.090996f * d + 0.214104f * d * d;
    const float u = t + t * (t - 0.5f) * (t - 1.0f) * k;
    return glm::normalize(a * (1.0f - u) + b * u);
}

glm::vec4 ClipSampler::Value(const Curve& curve, float time) {
    const std::size_t n = std::min(curve.times.size(), curve.values.size());
    if (n == 0) return glm::vec4(0.0f);
    const float* times = curve.times.data();
    if (n == 1 || !(time > times[0])) return curve.values[0];
    if (time >= times[n - 1]) return curve.values[n - 1];
    // times[i] <= time < times[i + 1]
    // Held inside the keys even for times out of order (choreographies refuse such clips;
    // a clip sampled on its own still reads inside its arrays).
    const std::size_t found = static_cast<std::size_t>(std::upper_bound(times, times + n, time) - times);
    const std::size_t i = std::clamp<std::size_t>(found, 1, n - 1) - 1;
    const glm::vec4& a = curve.values[i];
    if (curve.interpolation == Interpolation::Step) return a;
    const glm::vec4& b = curve.values[i + 1];
    const float span = times[i + 1] - times[i];
    const float u = span > 0 ? (time - times[i]) / span : 0.0f;
    if (curve.channel == Channel::Rotation) {
        const glm::quat q = Slerp(ToQuat(a), ToQuat(b), u);
        return glm::vec4(q.x, q.y, q.z, q.w);
    }
    return a + (b - a) * u;
}

void ClipSampler::RestPose(const Skeleton& skeleton, std::span<JointPose> out) {
    const std::size_t n = std::min(out.size(), skeleton.joints.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Joint& j = skeleton.joints[i];
        out[i] = JointPose{j.position, j.rotation, j.scale};
    }
}

void ClipSampler::Pose(const Skeleton& skeleton, const Clip& clip, float time, bool loop, std::span<JointPose> out) {
    RestPose(skeleton, out);
    const float t = ClipTime(clip, time, loop);
    for (const Curve& c : clip.curves) {
        if (c.joint < 0 || static_cast<std::size_t>(c.joint) >= out.size() || c.times.empty() || c.values.empty()) continue;
        const glm::vec4 v = Value(c, t);
        JointPose& p = out[static_cast<std::size_t>(c.joint)];
        switch (c.channel) {
            case Channel::Position: p.position = glm::vec3(v); break;
            case Channel::Rotation: p.rotation = ToQuat(v); break;
            case Channel::Scale: p.scale = glm::vec3(v); break;
        }
    }
}

}  // namespace engine::animation
