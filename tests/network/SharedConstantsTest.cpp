// The constants of a network are uploaded once per GL context: runners of the same network share
// one buffer, the last one out deletes it, and a different network never shares another's.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "ReferenceNetwork.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/NetworkRunner.h"

namespace {

class SharedNetworkConstants : public vyrtest::GlTest {};

TEST_F(SharedNetworkConstants, RunnersOfOneNetworkShareOneBufferUntilTheLastLetsGo) {
    const vyrtest::GlObjectCounts before = vyrtest::CountGlObjects();
    network::NetworkRunner first, second;
    ASSERT_TRUE(first.Initialise(network::GeneralSegmentationNetwork())) << first.Error();
    ASSERT_TRUE(second.Initialise(network::GeneralSegmentationNetwork())) << second.Error();
    const vyrtest::GlObjectCounts both = vyrtest::CountGlObjects();

    // A third runner adds its own tensors but no second constants buffer.
    network::NetworkRunner third;
    ASSERT_TRUE(third.Initialise(network::GeneralSegmentationNetwork())) << third.Error();
    const vyrtest::GlObjectCounts three = vyrtest::CountGlObjects();
    EXPECT_EQ(three.textures - both.textures, three.framebuffers - both.framebuffers) << "only its tensors' textures";
    EXPECT_EQ(three.buffers - both.buffers, three.vertexArrays - both.vertexArrays)
        << "only its screen quad's vertex buffer, no constants of its own";
    third.Release();

    // Both runners still compute after one lets go of the shared texture.
    first.Release();
    const network::TensorTexture& input = second.Input();
    network::UploadTensor(input, std::vector<float>(static_cast<std::size_t>(input.height) * input.width * 3, 0.5f));
    second.Run();
    const std::vector<float> alone = network::ReadTensor(second.Output());
    ASSERT_TRUE(first.Initialise(network::GeneralSegmentationNetwork())) << first.Error();
    network::UploadTensor(first.Input(),
                          std::vector<float>(static_cast<std::size_t>(input.height) * input.width * 3, 0.5f));
    first.Run();
    EXPECT_EQ(network::ReadTensor(first.Output()), alone);

    first.Release();
    second.Release();
    EXPECT_EQ(vyrtest::CountGlObjects(), before) << "the last runner out deletes the constants";
}

TEST_F(SharedNetworkConstants, ADifferentNetworkAtTheSameAddressGetsItsOwnConstants) {
    // Two crafted networks of one shape but other weights, described from the same object in
    // turn: the second must not run on the first's constants.
    vyrtest::CraftedNetwork craft(1);
    const int in = craft.Input(5, 7, 4);
    craft.Conv(in, 4, 3, 1, network::Padding::Same);
    network::NetworkDescription description = craft.Description();
    network::NetworkRunner held, other;
    ASSERT_TRUE(held.Initialise(description)) << held.Error();

    vyrtest::CraftedNetwork reseeded(2);
    const int in2 = reseeded.Input(5, 7, 4);
    reseeded.Conv(in2, 4, 3, 1, network::Padding::Same);
    description = reseeded.Description();
    ASSERT_TRUE(other.Initialise(description)) << other.Error();

    const std::vector<float> values(5 * 7 * 4, 0.25f);
    network::UploadTensor(held.Input(), values);
    network::UploadTensor(other.Input(), values);
    // Activations are scratch shared per context by runners of one shape: each output is read
    // before the other runner runs.
    held.Run();
    const std::vector<float> heldOutput = network::ReadTensor(held.Output());
    other.Run();
    EXPECT_NE(heldOutput, network::ReadTensor(other.Output()));
    held.Release();
    other.Release();
}

}  // namespace
