// The names of the network runtime (network/) that finding people uses unqualified: the matte's
// passes build on its tensors, textures, runner and warm-up.
#pragma once

#include "network/NetworkWarmup.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/FloatTexture.h"
#include "network/runtime/NetworkRunner.h"
#include "network/runtime/ProgramWarmup.h"
#include "network/runtime/SamplerUnits.h"
#include "network/runtime/TensorTexture.h"

namespace matting {

using network::AdvanceWarmup;
using network::AssignSamplerUnits;
using network::CreateFloatTexture;
using network::CreateTensorTexture;
using network::FindHostFormats;
using network::GeneralSegmentationNetwork;
using network::HostFormats;
using network::LandscapeSegmentationNetwork;
using network::NetworkDescription;
using network::NetworkRunner;
using network::PendingWarmups;
using network::PlaneShape;
using network::ReadTensor;
using network::ReleaseTensorTexture;
using network::ShapeOf;
using network::TensorRead;
using network::TensorTexture;
using network::UploadTensor;
using network::WarmupGroup;
using network::WarmupProgram;
using network::WarmupSampler;
using network::WarmupSlice;
using network::WarmupSliceMs;
using network::WriteFloatTexture;

}  // namespace matting
