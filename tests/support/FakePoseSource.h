// A pose source for tests: it answers every run with landmarks the test gives (per track id,
// in picture uv, turned into the crop's input pixels as a network would answer them), after a
// chosen number of frames, and records what it was asked. Frames are counted by Prepare calls
// and by Advance() for tests that drive the tracker without a source being prepared.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "tracker/PoseSource.h"

namespace vyrtest {

// A body for the fake to answer: landmarks in picture uv with their visibility logits.
struct FakeBody {
    std::array<float, 2 * vyrfx::kPoseLandmarks> points{};
    std::array<float, vyrfx::kPoseLandmarks> visibility{};
    float flag = 1.0f;
};

class FakePoseSource : public vyrfx::PoseSource {
public:
    struct Request {
        std::int32_t trackId;
        vyrfx::PoseCrop crop;
        int frame;
    };

    int answerDelay = 1;   // frames after the run's frame until its answer can be polled (at least 1)
    int maxInFlight = 4;   // runs waiting for their answer beyond which Request refuses
    bool ready = true;     // what Prepare answers
    std::map<std::int32_t, FakeBody> bodies;  // by track id; a missing one answers flag 0

    std::vector<Request> requests;
    int prepareCalls = 0;
    int releaseCalls = 0;

    bool Prepare(const vyrfx::PoseSourcePicture& picture) override {
        ++prepareCalls;
        Advance();
        lastPicture = picture;
        return ready;
    }
    bool Request(const vyrfx::PoseSourcePicture& picture, const vyrfx::PoseCrop& crop, std::int32_t trackId) override {
        if (static_cast<int>(waiting.size()) >= maxInFlight) return false;
        requests.push_back({trackId, crop, frame});
        waiting.push_back({Answer(picture, crop, trackId), frame + answerDelay});
        return true;
    }
    // The tracker polls before it prepares the frame's runs, so a poll belongs to the frame
    // after the one last counted.
    bool Poll(vyrfx::PoseResult& result) override {
        if (waiting.empty() || waiting.front().due > frame + 1) return false;
        result = waiting.front().result;
        waiting.pop_front();
        return true;
    }
    void Release() override {
        ++releaseCalls;
        waiting.clear();
    }

    // One frame passes.
    void Advance() { ++frame; }
    int Frame() const { return frame; }
    int Waiting() const { return static_cast<int>(waiting.size()); }

private:
    struct Pending {
        vyrfx::PoseResult result;
        int due;
    };

    vyrfx::PoseResult Answer(const vyrfx::PoseSourcePicture& picture, const vyrfx::PoseCrop& crop,
                             std::int32_t trackId) const {
        vyrfx::PoseResult result;
        result.trackId = trackId;
        result.crop = crop;
        const auto body = bodies.find(trackId);
        if (body == bodies.end()) return result;  // flag 0: nobody there
        result.flag = body->second.flag;
        const float toInput = vyrfx::kPoseInputSide / crop.side;
        for (int i = 0; i < vyrfx::kPoseLandmarks; ++i) {
            vyrfx::PoseLandmark& landmark = result.landmarks[static_cast<std::size_t>(i)];
            const float x = body->second.points[2 * i] * picture.width, y = body->second.points[2 * i + 1] * picture.height;
            landmark.x = (x - crop.left) * toInput;
            landmark.y = (crop.bottom + crop.side - y) * toInput;
            landmark.visibility = body->second.visibility[static_cast<std::size_t>(i)];
            landmark.presence = 5.0f;
        }
        return result;
    }

    std::deque<Pending> waiting;
    vyrfx::PoseSourcePicture lastPicture;
    int frame = 0;
};

}  // namespace vyrtest
