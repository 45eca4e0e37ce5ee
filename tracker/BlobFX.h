// The blob tracker layer of the framework: follows up to sixteen people through the picture
// and hands them to the effect's shader.
#pragma once

#include "framework/FXBase.h"

class BlobFX : public FXBase {
public:
    BlobFX();
    ~BlobFX() override = default;
};
