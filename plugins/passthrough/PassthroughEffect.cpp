// A minimal effect on the same SDK layer as Vyr Tessivaline: it draws its input unchanged.
// It proves that the headless host drives other plug-ins, and it is the baseline that
// benchmarks compare a full frame against.
#include "ffgl/FFGLPluginInfo.h"
#include "ffglqs/Effect.h"

namespace {

const char* const kPassthroughFragment = R"(
void main()
{
    fragColor = texture(inputTexture, i_uv);
}
)";

class PassthroughEffect : public ffglqs::Effect {
public:
    PassthroughEffect() { SetFragmentShader(kPassthroughFragment); }
};

const CFFGLPluginInfo passthroughInfo(CreateInstance<PassthroughEffect>, "ZPT1", "Vyr Passthrough", 2, 1, 1, 0,
                                      FF_EFFECT, "Draws its input unchanged", "");

}  // namespace
