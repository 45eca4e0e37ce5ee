#include "tracker/BlobFX.h"

BlobFX::BlobFX() {
    // The "Motion" blob source reads the motion field, so it must always be computed.
    motionAnalysis = true;
}
