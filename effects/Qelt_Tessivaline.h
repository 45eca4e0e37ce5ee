// The crowd effect: people turned into soft pastel normal-map bodies, each tracked person
// dressed with a face box, object boxes, label tags and a stick-figure skeleton.
#pragma once

#include "tracker/BlobFX.h"

class Qelt_Tessivaline : public BlobFX {
public:
    Qelt_Tessivaline();
    ~Qelt_Tessivaline() override = default;
};
