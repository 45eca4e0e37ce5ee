// GLSL source of the crowd effect, assembled by the framework into the main program.
#pragma once

// The picture unchanged until the effect's shading lands.
inline const char* const kQeltTessivalineSource = R"(
void main()
{
    fragColor = texture(inputTexture, i_uv);
}
)";
