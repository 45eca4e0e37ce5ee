// The constants of a network are uploaded once per GL context: runners of the same network share
// one buffer, the last one out deletes it, and a different network never shares another's.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "ReferenceNetwork.h"
#include "matting/model/NetworkDescription.h"
#include "matting/runtime/NetworkRunner.h"

namespace {

class SharedNetworkConstants : public vyrtest::GlTest {};

TEST_F(SharedNetworkConstants, RunnersOfOneNetworkShareOneBufferUntilTheLastLetsGo) {
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    matting::NetworkRunner first, second;
    ASSERT_TRUE(first.Initialise(matting::GeneralSegmentationNetwork())) << first.Error();
    ASSERT_TRUE(second.Initialise(matting::GeneralSegmentationNetwork())) << second.Error();
    const vyrtest::GlObjectCounts both = vyrtest::CountGlObjects();

    // A third runner adds its own tensors but no second constants buffer.
    matting::NetworkRunner third;
    ASSERT_TRUE(third.Initialise(matting::GeneralSegmentationNetwork())) << third.Error();
    const vyrtest::GlObjectCounts three = vyrtest::CountGlObjects();
    EXPECT_EQ(three.textures - both.textures, three.framebuffers - both.framebuffers) << "only its tensors' textures";
    EXPECT_EQ(three.buffers - both.buffers, three.vertexArrays - both.vertexArrays)
        << "only its screen quad's vertex buffer, no constants of its own";
    third.Release();

    // Both runners still compute after one lets go of the shared texture.
    first.Release();
    const matting::TensorTexture& input = second.Input();
    matting::UploadTensor(input, std::vector<float>(static_cast<std::size_t>(input.height) * input.width * 3, 0.5f));
    second.Run();
    const std::vector<float> alone = matting::ReadTensor(second.Output());
    ASSERT_TRUE(first.Initialise(matting::GeneralSegmentationNetwork())) << first.Error();
    matting::UploadTensor(first.Input(),
                          std::vector<float>(static_cast<std::size_t>(input.height) * input.width * 3, 0.5f));
    first.Run();
    EXPECT_EQ(matting::ReadTensor(first.Output()), alone);

    first.Release();
    second.Release();
    EXPECT_EQ(vyrtest::CountGlObjects(), before) << "the last runner out deletes the constants";
}

TEST_F(SharedNetworkConstants, ADifferentNetworkAtTheSameAddressGetsItsOwnConstants) {
    // Two crafted networks of one shape but other weights, described from the same object in
    // turn: the second must not run on the first's constants.
    vyrtest::CraftedNetwork craft(1);
    const int in = craft.Input(5, 7, 4);
    craft.Conv(in, 4, 3, 1, matting::Padding::Same);
    matting::NetworkDescription description = craft.Description();
    matting::NetworkRunner held, other;
    ASSERT_TRUE(held.Initialise(description)) << held.Error();

    vyrtest::CraftedNetwork reseeded(2);
    const int in2 = reseeded.Input(5, 7, 4);
    reseeded.Conv(in2, 4, 3, 1, matting::Padding::Same);
    description = reseeded.Description();
    ASSERT_TRUE(other.Initialise(description)) << other.Error();

    const std::vector<float> values(5 * 7 * 4, 0.25f);
    matting::UploadTensor(held.Input(), values);
    matting::UploadTensor(other.Input(), values);
    // Activations are scratch shared per context by runners of one shape: each output is read
    // before the other runner runs.
    held.Run();
    const std::vector<float> heldOutput = matting::ReadTensor(held.Output());
    other.Run();
    EXPECT_NE(heldOutput, matting::ReadTensor(other.Output()));
    held.Release();
    other.Release();
}

}  // namespace
