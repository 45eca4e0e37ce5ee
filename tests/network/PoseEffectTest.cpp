// The crowd effect with "Pose" at "Network" end to end, its own pose source on the pose runner,
// run as an offline host runs it (FX_OFFLINE_RENDER, set for this program by CTest, as
// `ffglhost render` sets it): on two photographs matted as Vyr Alpha in front would hand them
// over (premultiplied, the background transparent black) and on synthetic performers, every
// answer the tracker took is checked against the float64 evaluation of the .tflite file on the
// same crop the tracker chose, cut on the processor from the same bytes: every bone the main
// pass is given lies within 4 % of the person's height of the reference's bone, and the face box
// holds the reference's seen face points. A crowd of sixteen under the fixed budget of runs a
// frame: everyone has landmarks within a stated number of frames.
//
// The effect's own source is replaced by the same class wrapped in a recorder, so that the test
// sees which crops were read and which answers came back; what runs is the effect's code.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "InProcessEffect.h"
#include "ReferenceNetwork.h"
#include "ReferenceProbability.h"
#include "SyntheticCrowd.h"
#include "TfliteFloat64.h"
#include "effects/CrowdPoseGeometry.h"
#include "effects/NetworkPoseSource.h"
#include "effects/Qelt_Tessivaline.h"
#include "ffglqs/OfflineRender.h"
#include "headless/gl/HostFramebuffer.h"
#include "headless/gl/InputTexture.h"
#include "headless/media/synth/FigureCanvas.h"
#include "headless/media/synth/PeopleScene.h"
#include "network/model/NetworkDescription.h"
#include "tracker/PoseTracker.h"

namespace {

using ffglhost::synth::FigureCanvas;
using ffglhost::synth::PersonBox;
using ffglhost::synth::PersonPose;

// The effect's pose source, recording the crops asked for and the answers handed over, by frame.
class RecordingPoseSource : public vyrfx::PoseSource {
public:
    struct Asked {
        int frame;
        std::int32_t trackId;
        vyrfx::PoseCrop crop;
    };
    struct Answered {
        int frame;
        vyrfx::PoseResult result;
    };
    int frame = 0;  // set by the test before each frame
    std::vector<Asked> asked;
    std::vector<Answered> answered;

    bool Prepare(const vyrfx::PoseSourcePicture& picture) override { return source.Prepare(picture); }
    bool Request(const vyrfx::PoseSourcePicture& picture, const vyrfx::PoseCrop& crop, std::int32_t trackId) override {
        const bool started = source.Request(picture, crop, trackId);
        if (started) asked.push_back({frame, trackId, crop});
        return started;
    }
    bool Poll(vyrfx::PoseResult& result) override {
        const bool polled = source.Poll(result);
        if (polled) answered.push_back({frame, result});
        return polled;
    }
    void Release() override { source.Release(); }

private:
    vyrfx::NetworkPoseSource source;
};

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// A picture as the effect gets it: premultiplied RGBA8 rows bottom-up, and the same colour
// bytes (top-down) in a PNG for the reference's crop.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> upload;
    std::string png;
};

// The photograph matted by the segmentation network's double-precision reference (its largest
// region), premultiplied as a matting plug-in in front hands it over.
bool MattedPhotograph(const std::string& path, const std::string& png, Picture& picture) {
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty()) return false;
    const cv::Mat plane = vyrtest::ReferenceProbability(network::GeneralSegmentationNetwork(), photo);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(plane > 0.5f, labels, stats, centroids);
    int largest = 0;
    for (int i = 1; i < count; ++i)
        if (largest == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA)) largest = i;
    if (largest == 0) return false;
    picture.width = photo.cols;
    picture.height = photo.rows;
    picture.upload.assign(static_cast<std::size_t>(photo.cols) * photo.rows * 4, 0);
    cv::Mat premultiplied(photo.size(), CV_8UC3);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
            const float alpha = labels.at<int>(y, x) == largest ? std::clamp(plane.at<float>(y, x), 0.0f, 1.0f) : 0.0f;
            const std::uint8_t a = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
            std::uint8_t* texel = &picture.upload[(static_cast<std::size_t>(photo.rows - 1 - y) * photo.cols + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t value = static_cast<std::uint8_t>(std::lround(photo.at<cv::Vec3b>(y, x)[2 - c] * a / 255.0));
                texel[c] = value;
                premultiplied.at<cv::Vec3b>(y, x)[2 - c] = value;
            }
            texel[3] = a;
        }
    picture.png = png;
    return cv::imwrite(png, premultiplied);
}

// The upload's colour (rows bottom-up) as a PNG (top-down) for the reference.
bool WritePng(const std::vector<std::uint8_t>& upload, int width, int height, const std::string& png) {
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* texel = &upload[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(texel[2], texel[1], texel[0]);
        }
    return cv::imwrite(png, bgr);
}

std::string TempPath(const std::string& name) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/vyr-pose-effect-" + name + ".png";
}

// The reference's joints, in the layout's space (the picture 1 high, aspect wide), as the
// effect's rule builds them (CrowdPoseGeometry.h), from landmark positions given there.
std::array<float, 2 * vyrfx::kCrowdJoints> ReferenceJoints(const std::vector<std::array<float, 2>>& points) {
    const auto mid = [&](int a, int b) {
        return std::array<float, 2>{0.5f * (points[a][0] + points[b][0]), 0.5f * (points[a][1] + points[b][1])};
    };
    const std::array<std::array<float, 2>, vyrfx::kCrowdJoints> joints = {
        points[0],  mid(11, 12), mid(23, 24), points[12], points[11], points[14], points[13], points[16],
        points[15], points[24],  points[23],  points[26], points[25], points[28], points[27]};
    std::array<float, 2 * vyrfx::kCrowdJoints> flat{};
    for (int j = 0; j < vyrfx::kCrowdJoints; ++j) {
        flat[2 * j] = joints[j][0];
        flat[2 * j + 1] = joints[j][1];
    }
    return flat;
}

struct Checked {
    int answers = 0;     // answers compared with the reference
    int present = 0;     // of which the effect drew with landmarks
    int bones = 0;       // bones drawn and compared
    int facePoints = 0;  // reference face points checked inside the face box
};

// The effect with what it uploaded this frame in reach of the test.
class EffectUnderTest : public Qelt_Tessivaline {
public:
    using BlobFX::UploadedBoxes;
    using BlobFX::UploadedCount;
    using BlobFX::UploadedInfos;
    using BlobFX::UploadedPoses;
};

class PoseEffect : public vyrtest::GlTest {
protected:
    static constexpr int kComparedAnswers = 3;  // per clip: each costs a float64 evaluation (about 0.4 s)

    // Runs the effect at its defaults with "Pose" at "Network" for `frames` frames of `frameAt`
    // (the upload of frame i), and compares the first kComparedAnswers answers the tracker
    // drew with the float64 evaluation of their crops.
    template <class FrameAt>
    void RunAndCompare(int width, int height, int frames, FrameAt frameAt, const std::string& name, Checked& checked) {
        ASSERT_TRUE(ffglqs::HostRendersOffline()) << "run with FX_OFFLINE_RENDER set";
        auto effect = vyrtest::StartEffect<EffectUnderTest>(width, height);
        auto owned = std::make_unique<RecordingPoseSource>();
        RecordingPoseSource& source = *owned;
        effect->SetPoseSource(std::move(owned));
        vyrtest::SetParam(*effect, "Pose", 1.0f);
        headless::HostFramebuffer output(width, height);
        std::unique_ptr<headless::InputTexture> input;
        std::vector<std::vector<std::uint8_t>> uploads;  // each frame's, for the crops its runs read
        // The box each run was read for: the track's box in the frame that asked for it.
        std::vector<std::array<float, 4>> runBoxes;
        const float aspect = float(width) / float(height);
        for (int frame = 0; frame < frames && checked.answers < kComparedAnswers; ++frame) {
            uploads.push_back(frameAt(frame));
            const std::vector<std::uint8_t>& upload = uploads.back();
            if (!input)
                input = std::make_unique<headless::InputTexture>(upload, std::uint32_t(width), std::uint32_t(height));
            else
                input->upload(upload.data());
            source.frame = frame;
            const std::size_t answeredBefore = source.answered.size();
            EXPECT_EQ(vyrtest::RunFrame(*effect, *input, output, frame / 30.0), FF_SUCCESS);
            glFinish();  // the test lets each run finish by the next frame; the effect never waits
            for (std::size_t a = runBoxes.size(); a < source.asked.size(); ++a) {
                std::array<float, 4> box{};
                for (const auto& track : effect->GetTracker().Tracks())
                    if (track.id == source.asked[a].trackId) std::copy(track.smoothed, track.smoothed + 4, box.begin());
                runBoxes.push_back(box);
            }
            if (source.answered.size() == answeredBefore) continue;
            // This frame's answers, drawn now: each against the reference on its crop of the
            // picture its run read.
            const std::string png = TempPath(name);
            for (std::size_t a = answeredBefore; a < source.answered.size() && checked.answers < kComparedAnswers; ++a) {
                const vyrfx::PoseResult& result = source.answered[a].result;
                // The run it answers: the latest one for that track asked before this frame.
                int run = -1;
                for (int r = 0; r < static_cast<int>(source.asked.size()); ++r)
                    if (source.asked[r].trackId == result.trackId && source.asked[r].frame < frame) run = r;
                ASSERT_GE(run, 0);
                int slot = -1;
                for (int i = 0; i < effect->UploadedCount(); ++i)
                    if (effect->UploadedInfos()[4 * i + 1] == float(result.trackId)) slot = i;
                if (slot < 0) continue;  // the track ended meanwhile
                ++checked.answers;
                const int runFrame = source.asked[static_cast<std::size_t>(run)].frame;
                ASSERT_TRUE(WritePng(uploads[static_cast<std::size_t>(runFrame)], width, height, png)) << png;
                Compare(*effect, result, runBoxes[static_cast<std::size_t>(run)], slot, png, width, height, aspect,
                        checked);
            }
            std::remove(png.c_str());
        }
        effect->StopGL();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void Compare(const EffectUnderTest& effect, const vyrfx::PoseResult& result,
                 const std::array<float, 4>& runBox, int slot, const std::string& png, int width, int height,
                 float aspect, Checked& checked) {
        const vyrfx::PoseCrop& crop = result.crop;
        std::string error;
        const double top = crop.bottom + crop.side;
        const vyrtest::RefTensor in = vyrtest::LoadSquareCrop(png, crop.left, height - top, crop.side, 256, error);
        ASSERT_FALSE(in.Empty()) << error;
        const std::vector<double> reference = vyrtest::RunTfliteFloat64(
            {VYR_NUMPY_PYTHON, VYR_TFLITE_FLOAT64_SCRIPT, VYR_POSE_MODEL_FILE}, in, {"Identity", "Identity_1"}, error);
        ASSERT_EQ(reference.size(), 196u) << error;
        const double referenceFlag = reference[195];
        std::printf("  track %d, crop (%.0f, %.0f, side %.0f): flag %.3f (reference %.3f)\n", result.trackId, crop.left,
                    crop.bottom, crop.side, result.flag, referenceFlag);
        const vyrfx::PoseNow& now = effect.UploadedPoses()[static_cast<std::size_t>(slot)];
        // The answer the effect draws is the one the reference gives, flag and all.
        EXPECT_NEAR(result.flag, referenceFlag, 0.02) << "track " << result.trackId;
        if (!now.present) {
            EXPECT_LT(referenceFlag, 0.5) << "track " << result.trackId << " drawn with the box geometry";
            return;
        }
        ++checked.present;
        const float* box = effect.UploadedBoxes() + 4 * slot;
        // The reference's points as the tracker places an answer: in the picture for the crop,
        // relative to the box of the run, moved with the person's box now.
        std::vector<std::array<float, 2>> points(vyrfx::kPoseLandmarks);
        for (int i = 0; i < vyrfx::kPoseLandmarks; ++i) {
            const double u = (crop.left + reference[5 * i] * crop.side / 256.0) / width;
            const double v = (top - reference[5 * i + 1] * crop.side / 256.0) / height;
            const double ru = (u - runBox[0]) / (runBox[2] - runBox[0]), rv = (v - runBox[1]) / (runBox[3] - runBox[1]);
            points[i] = {static_cast<float>((box[0] + ru * (box[2] - box[0])) * aspect),
                         static_cast<float>(box[1] + rv * (box[3] - box[1]))};
        }
        const vyrfx::CrowdPoseLayout layout = vyrfx::CrowdPoseLayoutFor(now, box, aspect);
        ASSERT_TRUE(layout.posed);
        const auto joints = ReferenceJoints(points);
        const float personHeight = box[3] - box[1];
        for (int b = 0; b < vyrfx::kCrowdBones; ++b) {
            if (!(layout.bonesSeen & (1u << b))) continue;
            ++checked.bones;
            for (int end = 0; end < 2; ++end) {
                const int j = vyrfx::kCrowdBoneEnds[b][end];
                const float distance = std::hypot(layout.joints[2 * j] - joints[2 * j],
                                                  layout.joints[2 * j + 1] - joints[2 * j + 1]);
                EXPECT_LE(distance, 0.04f * personHeight)
                    << "track " << result.trackId << ", bone " << b << ", joint " << j << ": " << distance / personHeight
                    << " of the person's height from the reference's";
            }
        }
        ASSERT_TRUE(layout.face) << "track " << result.trackId;
        for (int i = 0; i <= 10; ++i) {
            if (Sigmoid(reference[5 * i + 3]) < 0.5) continue;
            ++checked.facePoints;
            EXPECT_LE(std::fabs(points[i][0] - layout.faceCentre[0]), layout.faceHalf[0]) << "face point " << i;
            EXPECT_LE(std::fabs(points[i][1] - layout.faceCentre[1]), layout.faceHalf[1]) << "face point " << i;
        }
    }
};


struct PhotographCase {
    const char* name;
    const char* file;
};

class PoseEffectOnPhotographs : public PoseEffect, public testing::WithParamInterface<PhotographCase> {};

// A still photograph for 24 frames: the track settles, and its runs follow one another, one a
// frame, each answered the frame after.
TEST_P(PoseEffectOnPhotographs, BonesAndFaceBoxLieOnTheReferencesLandmarks) {
    const PhotographCase& photograph = GetParam();
    Picture picture;
    const std::string path = std::string(VYR_OPENCV_SAMPLES) + "/" + photograph.file;
    ASSERT_TRUE(MattedPhotograph(path, TempPath(std::string(photograph.name) + "-matted"), picture)) << path;
    std::remove(picture.png.c_str());
    Checked checked;
    RunAndCompare(picture.width, picture.height, 24, [&](int) { return picture.upload; }, photograph.name, checked);
    std::printf("%s: %d answers compared, %d drawn with landmarks, %d bones, %d face points\n", photograph.name,
                checked.answers, checked.present, checked.bones, checked.facePoints);
    // One person, in full view, drawn with landmarks in most answers (a scrap of the matte may be
    // tracked too, and is read as nobody: drawn with the box geometry, as the reference says),
    // most of their skeleton seen and a face.
    EXPECT_EQ(checked.answers, kComparedAnswers);
    EXPECT_GE(checked.present, kComparedAnswers - 1);
    EXPECT_GE(checked.bones, 7 * checked.present);
    EXPECT_GE(checked.facePoints, 3 * checked.present);
}

INSTANTIATE_TEST_SUITE_P(Photographs, PoseEffectOnPhotographs,
                         testing::Values(PhotographCase{"Messi", "messi5.jpg"},
                                         PhotographCase{"Basketball", "basketball1.png"}),
                         [](const testing::TestParamInfo<PhotographCase>& info) { return info.param.name; });

// The synthetic performers of `ffglhost synth` (premultiplied, their own matte), three kept apart
// while their limbs move.
std::vector<PersonPose> ScenePeople(std::uint32_t width, std::uint32_t height, std::uint32_t count,
                                    std::uint64_t seed, double seconds) {
    ffglhost::synth::SceneSettings settings;
    settings.width = width;
    settings.height = height;
    settings.people = count;
    settings.seed = seed;
    settings.seconds = seconds;
    const ffglhost::synth::PeopleScene scene(settings);
    std::vector<PersonPose> people;
    for (double t = 0.0; t < seconds && people.size() < count; t += 0.25) {
        std::vector<PersonPose> now;
        scene.posesAt(t, now);
        for (const PersonPose& pose : now) {
            const bool known = std::any_of(people.begin(), people.end(), [&](const PersonPose& p) { return p.id == pose.id; });
            if (!pose.capsules.empty() && !known) people.push_back(pose);
        }
    }
    return people;
}

TEST_F(PoseEffect, OnSyntheticPerformersDrawsWhatTheReferenceAnswers) {
    constexpr int kWidth = 480, kHeight = 270;
    const std::vector<PersonPose> people = ScenePeople(kWidth, kHeight, 3, 5, 8.0);
    ASSERT_EQ(people.size(), 3u);
    FigureCanvas canvas(kWidth, kHeight);
    const auto frameAt = [&](int frame) {
        canvas.clear();
        PersonBox box;
        for (std::size_t p = 0; p < people.size(); ++p) {
            PersonPose pose = people[p];
            // Swaying a little, as a dancer's limbs and body move between frames.
            pose = vyrtest::PlacedAt(pose, kWidth * (0.18 + 0.32 * p) + 3.0 * std::sin(frame * 0.4 + p));
            canvas.draw(pose, box);
        }
        return vyrtest::ToUpload(canvas);
    };
    Checked checked;
    RunAndCompare(kWidth, kHeight, 40, frameAt, "synthetic", checked);
    std::printf("synthetic performers: %d answers compared, %d drawn with landmarks, %d bones, %d face points\n",
                checked.answers, checked.present, checked.bones, checked.facePoints);
    EXPECT_EQ(checked.answers, kComparedAnswers);
    EXPECT_EQ(checked.present, checked.answers);
}

// Sixteen people in a row (Max_Blobs at its largest, 16: the default follows 12), the real runner
// under the fixed budget: never more than kPoseRunsPerFrame runs a frame, and everyone has
// landmarks within kPoseRunsPerFrame's share of the crowd plus two frames after all sixteen are
// tracked (a run's answer is taken the frame after it; one frame of slack for the order in which
// the tracks appeared).
TEST_F(PoseEffect, ACrowdOfSixteenAllGetLandmarksUnderTheBudget) {
    ASSERT_TRUE(ffglqs::HostRendersOffline()) << "run with FX_OFFLINE_RENDER set";
    constexpr int kWidth = 1024, kHeight = 160, kPeople = 16;
    const std::vector<PersonPose> scene = ScenePeople(kWidth, kHeight, 4, 3, 8.0);
    ASSERT_EQ(scene.size(), 4u);
    FigureCanvas canvas(kWidth, kHeight);
    auto effect = vyrtest::StartEffect<EffectUnderTest>(kWidth, kHeight);
    auto owned = std::make_unique<RecordingPoseSource>();
    RecordingPoseSource& source = *owned;
    effect->SetPoseSource(std::move(owned));
    vyrtest::SetParam(*effect, "Pose", 1.0f);
    vyrtest::SetParam(*effect, "Max_Blobs", 16.0f);
    headless::HostFramebuffer output(kWidth, kHeight);
    std::unique_ptr<headless::InputTexture> input;
    constexpr int kBound = (kPeople + vyrfx::kPoseRunsPerFrame - 1) / vyrfx::kPoseRunsPerFrame + 2;
    int allTracked = -1, allAnswered = -1;
    for (int frame = 0; frame < 30 + kBound && allAnswered < 0; ++frame) {
        canvas.clear();
        PersonBox box;
        for (int p = 0; p < kPeople; ++p)
            canvas.draw(vyrtest::PlacedAt(scene[static_cast<std::size_t>(p % 4)], 32.0 + 64.0 * p), box);
        const std::vector<std::uint8_t> upload = vyrtest::ToUpload(canvas);
        if (!input)
            input = std::make_unique<headless::InputTexture>(upload, std::uint32_t(kWidth), std::uint32_t(kHeight));
        else
            input->upload(upload.data());
        source.frame = frame;
        const std::size_t askedBefore = source.asked.size();
        EXPECT_EQ(vyrtest::RunFrame(*effect, *input, output, frame / 30.0), FF_SUCCESS);
        glFinish();
        EXPECT_LE(static_cast<int>(source.asked.size() - askedBefore), vyrfx::kPoseRunsPerFrame) << "frame " << frame;
        const auto& tracks = effect->GetTracker().Tracks();
        if (allTracked < 0 && static_cast<int>(tracks.size()) == kPeople) allTracked = frame;
        const auto& poses = effect->GetPoseTracker().Poses();
        const bool answered = static_cast<int>(poses.size()) == kPeople &&
                              std::all_of(poses.begin(), poses.end(), [](const vyrfx::TrackPose& p) { return p.answered; });
        if (allTracked >= 0 && answered) allAnswered = frame;
    }
    ASSERT_GE(allTracked, 0) << "the sixteen were never all tracked";
    ASSERT_GE(allAnswered, 0) << "not everyone had landmarks after " << 30 + kBound << " frames";
    std::printf("sixteen tracked at frame %d, all with landmarks at frame %d (%d frames later)\n", allTracked,
                allAnswered, allAnswered - allTracked);
    EXPECT_LE(allAnswered - allTracked, kBound);
    effect->StopGL();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
