// The passes a network runs as: its operations in order, with the ones that need no tensor of
// their own folded into the pass that feeds or reads them. Planned on the processor, from the
// description alone, so that the plan can be checked without GL.
//
// What folds:
// - an activation (Relu, HardSwish, Logistic) into the pass that computes its only input;
// - a residual Add into the convolution pass that computes one of its operands, when that is
//   the operand's only use and the other operand is already written;
// - a channel gate (Mul of a plane by a [1, 1, 1, C] tensor) into the pass that reads its result,
//   when that is a convolution, a resize or an Add and the Mul's result has no other use;
// - a Pad into the VALID convolution (or depthwise convolution) that alone reads it, as that
//   convolution's padding (a Pad nothing can take in is refused).
#pragma once

#include <string>
#include <vector>

#include "network/model/NetworkDescription.h"

namespace network {

enum class PassKind { Convolution, Depthwise, TransposeConvolution, GlobalAveragePool, Resize, Elementwise, MaxPool };
enum class ActivationCode : int { None = 0, Relu = 1, Relu6 = 2, HardSwish = 3, Logistic = 4 };
enum class CombineCode : int { None = 0, Add = 1, Multiply = 2 };

// A tensor a pass reads, multiplied per channel by `gate` ([1, 1, 1, C]) where that is not -1.
struct PassOperand {
    int tensor = -1;
    int gate = -1;
};

struct NetworkPass {
    PassKind kind = PassKind::Elementwise;
    PassOperand input;
    // Elementwise: the second operand of Add or Multiply. Convolutions: the residual added to
    // the result (after `activation` and `unary`), then `afterCombine` applied.
    PassOperand second;
    CombineCode combine = CombineCode::None;
    int output = -1;
    int kernelHeight = 1, kernelWidth = 1;
    int strideHeight = 1, strideWidth = 1;
    int padTop = 0, padLeft = 0;  // zeros before the first row and column (convolutions, max pool)
    ActivationCode activation = ActivationCode::None;  // the operation's own
    ActivationCode unary = ActivationCode::None;       // a folded activation operation
    ActivationCode afterCombine = ActivationCode::None;
    bool alignCorners = false;
    bool halfPixelCenters = false;
    int weightOperation = -1;  // index of the operation whose constants the pass reads
    // The pass's draws: each covers a run of output slices whose constants fit one uniform
    // block (see ConstantPacking.h).
    struct ConstantChunk {
        int firstSlice = 0;
        int slices = 0;
        int offset = 0;  // first vec4 of the chunk in the constants buffer
    };
    std::vector<ConstantChunk> chunks;
    std::vector<int> operations;  // every operation the pass does, in order
};

struct NetworkPlan {
    std::vector<NetworkPass> passes;
    // Tensors a pass writes (the input is written by the caller).
    std::vector<bool> written;
    std::string error;  // empty when every operation found a pass
};

NetworkPlan PlanNetwork(const NetworkDescription& description);

// TensorFlow's SAME padding before the first element along one axis.
int SamePaddingBefore(int inputSize, int kernel, int stride);

}  // namespace network
