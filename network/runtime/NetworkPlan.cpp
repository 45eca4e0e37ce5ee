/*
 * Turns a network's operations into a list of passes, walking them once in running order and
 * merging neighbours that one pass can compute together. A result that is folded away never gets
 * written, so folding requires that a single operation reads it and that it is no network output.
 * A Pad or a gating Mul is marked when it is reached and picked up later by its reader, while
 * other passes pull in the activation or Add that follows them. The first failure stops the walk
 * and is reported in the plan's error.
 */
#include "network/runtime/NetworkPlan.h"

#include <algorithm>

namespace network {

namespace {

ActivationCode FromFused(Activation activation) {
    switch (activation) {
        case Activation::Relu: return ActivationCode::Relu;
        case Activation::Relu6: return ActivationCode::Relu6;
        case Activation::None: break;
    }
    return ActivationCode::None;
}

// These kinds can be folded into the pass that feeds them. UnaryCode() expects one of them, as it
// takes anything other than Relu and HardSwish for Logistic.
bool IsUnary(OpKind kind) { return kind == OpKind::Relu || kind == OpKind::HardSwish || kind == OpKind::Logistic; }

ActivationCode UnaryCode(OpKind kind) {
    if (kind == OpKind::Relu) return ActivationCode::Relu;
    if (kind == OpKind::HardSwish) return ActivationCode::HardSwish;
    return ActivationCode::Logistic;
}

// A negative halfOffset marks an activation, so a rank-4 constant is not a plane here.
bool IsPlane(const TensorDescription& tensor) { return tensor.rank == 4 && tensor.halfOffset < 0; }

bool SameShape(const TensorDescription& a, const TensorDescription& b) {
    const PlaneShape x = ShapeOf(a), y = ShapeOf(b);
    return x.height == y.height && x.width == y.width && x.channels == y.channels;
}

// One value per channel and no extent in height or width, as a global average pool gives.
bool IsChannelVector(const TensorDescription& tensor) {
    const PlaneShape shape = ShapeOf(tensor);
    return shape.height == 1 && shape.width == 1;
}

// Holds the state of one planning walk; Run() is meant to be called once, since the folding marks
// and the plan build up as it goes.
class Planner {
public:
    explicit Planner(const NetworkDescription& description)
        : description(description),
          consumers(description.tensorCount),
          producer(description.tensorCount, -1),
          gateOf(description.operationCount, -1),
          folded(description.operationCount, false) {
        plan.written.assign(description.tensorCount, false);
        for (int i = 0; i < description.operationCount; ++i) {
            const OperationDescription& op = description.operations[i];
            // Unused inputs are -1 and are skipped. An operation that reads a tensor twice is
            // listed twice, so OnlyConsumer() does not count it as a single reader.
            for (int input : op.inputs)
                if (input >= 0) consumers[input].push_back(i);
            producer[op.output] = i;
        }
    }

    NetworkPlan Run() {
        for (int i = 0; i < description.operationCount && plan.error.empty(); ++i) {
            // An earlier step has already taken this operation into a pass or left it for its
            // reader, so planning it here would compute it twice.
            if (folded[i]) continue;
            PlanOperation(i);
        }
        return plan;
    }

private:
    const OperationDescription& Op(int i) const { return description.operations[i]; }
    const TensorDescription& Tensor(int t) const { return description.tensors[t]; }

    bool IsOutput(int tensor) const {
        if (tensor == description.output) return true;
        for (int k = 0; k < description.outputCount; ++k)
            if (description.outputs[k] == tensor) return true;
        return false;
    }

    // The only operation that reads `tensor`, or -1 (none, several, or a network output).
    int OnlyConsumer(int tensor) const {
        // A network output has to exist as a tensor of its own even when just one operation reads
        // it, so it is never folded away.
        if (IsOutput(tensor) || consumers[tensor].size() != 1) return -1;
        return consumers[tensor][0];
    }

    // The Pad operation folded into a convolution that writes `tensor`, or -1.
    int FoldedPad(int tensor) const {
        // The network's input and the constants have no producer (-1).
        const int from = producer[tensor];
        return from >= 0 && folded[from] && Op(from).kind == OpKind::Pad ? from : -1;
    }

    // Folds Pad operation `i` into the VALID convolution that alone reads it as its input.
    bool TryFoldPad(int i) {
        const OperationDescription& op = Op(i);
        for (int side : op.pads)
            if (side < 0) return false;
        const int reader = OnlyConsumer(op.output);
        if (reader < 0) return false;
        const OperationDescription& next = Op(reader);
        // SAME padding would be worked out from the padded size and added on top, so only VALID
        // convolutions take a Pad. The Pad must also feed the convolution's first input, not its
        // weights or bias.
        if ((next.kind != OpKind::Conv2D && next.kind != OpKind::DepthwiseConv2D) || next.padding != Padding::Valid ||
            next.inputs[0] != op.output)
            return false;
        folded[i] = true;
        return true;
    }

    // The tensor inside a merged pass is never marked as written; only the pass's final output is.
    bool Available(int tensor) const { return tensor == description.input || plan.written[tensor]; }

    // Resolves a tensor to what a pass has to read. For the output of a folded Mul, which no pass
    // writes, that is the Mul's plane together with its gate; any other tensor stands for itself
    // with gate -1.
    PassOperand Operand(int tensor) const {
        const int from = producer[tensor];
        if (from >= 0 && folded[from] && gateOf[from] >= 0) {
            const OperationDescription& mul = Op(from);
            const int gate = gateOf[from];
            const int plane = mul.inputs[0] == gate ? mul.inputs[1] : mul.inputs[0];
            return {plane, gate};
        }
        return {tensor, -1};
    }

    // Folds Mul operation `i` (a plane times a channel vector) into its only reader, when that
    // reader can apply a gate.
    bool TryFoldGate(int i) {
        const OperationDescription& op = Op(i);
        // A fused activation would have to run between the multiplication and the reader, and a
        // gated operand has no place for it.
        if (op.activation != Activation::None) return false;
        const int a = op.inputs[0], b = op.inputs[1];
        int gate = -1;
        // At most one of these two tests can hold, because each needs one operand to be a channel
        // vector and the other not to be. For 64x64x32 times 1x1x32 the second operand is the
        // gate.
        if (IsPlane(Tensor(a)) && IsChannelVector(Tensor(b)) && !IsChannelVector(Tensor(a))) gate = b;
        if (IsPlane(Tensor(b)) && IsChannelVector(Tensor(a)) && !IsChannelVector(Tensor(b))) gate = a;
        if (gate < 0) return false;
        const int plane = gate == a ? b : a;
        // Both factors must come from earlier passes. A constant factor is never marked as
        // written, so such a Mul becomes a pass of its own.
        if (!Available(plane) || !Available(gate)) return false;
        const int reader = OnlyConsumer(op.output);
        if (reader < 0) return false;
        const OperationDescription& next = Op(reader);
        const bool readsAsInput = next.inputs[0] == op.output;
        // A convolution or resize can gate its first input, an Add either operand. For any other
        // reader the Mul is planned as an ordinary multiplication.
        const bool canGate = (next.kind == OpKind::Conv2D && readsAsInput) ||
                             (next.kind == OpKind::ResizeBilinear && readsAsInput) || next.kind == OpKind::Add;
        if (!canGate) return false;
        // An Add can gate only one operand, and not both at once.
        if (next.kind == OpKind::Add && next.inputs[0] == next.inputs[1]) return false;
        gateOf[i] = gate;
        folded[i] = true;
        return true;
    }

    // Folds the activation that alone reads `pass`'s result.
    void FoldUnary(NetworkPass& pass) {
        const int reader = OnlyConsumer(pass.output);
        if (reader < 0 || !IsUnary(Op(reader).kind)) return;
        pass.unary = UnaryCode(Op(reader).kind);
        // The pass now writes the activation's output, so a later fold looks for the reader of
        // that tensor.
        pass.output = Op(reader).output;
        pass.operations.push_back(reader);
        folded[reader] = true;
    }

    // Folds the Add that alone reads a convolution's result, when its other operand is written.
    void FoldResidual(NetworkPass& pass) {
        const int reader = OnlyConsumer(pass.output);
        if (reader < 0 || Op(reader).kind != OpKind::Add) return;
        const OperationDescription& add = Op(reader);
        const int other = add.inputs[0] == pass.output ? add.inputs[1] : add.inputs[0];
        // The other operand must already be written when this pass runs. If convolutions A and B
        // feed one Add and A comes first, A finds B's result missing and leaves the Add alone; B
        // then finds A's result and takes the Add in. Shapes must match exactly, so an Add that
        // broadcasts keeps its own pass.
        if (other == pass.output || !Available(other) || !SameShape(Tensor(other), Tensor(pass.output))) return;
        pass.second = {other, -1};
        pass.combine = CombineCode::Add;
        // The Add's fused activation applies to the sum, so it is kept apart from `activation` and
        // `unary`, which belong to the convolution's result before the addition.
        pass.afterCombine = FromFused(add.activation);
        pass.output = add.output;
        pass.operations.push_back(reader);
        folded[reader] = true;
    }

    // Called once folding is over, when `output` is the last tensor of the merged operations.
    void Emit(NetworkPass pass) {
        plan.written[pass.output] = true;
        plan.passes.push_back(std::move(pass));
    }

    void Fail(int i, const std::string& why) {
        plan.error = "operation " + std::to_string(i) + ": " + why;
    }

    // Checks that every input of operation `i` is a constant within the network's values or a
    // tensor an earlier pass writes; fails the plan otherwise.
    bool InputsReadable(int i) {
        const OperationDescription& op = Op(i);
        for (int k = 0; k < 3; ++k) {
            const int t = op.inputs[k];
            if (t < 0) continue;
            if (t >= description.tensorCount) {
                Fail(i, "tensor index out of range");
                return false;
            }
            const TensorDescription& tensor = Tensor(t);
            if (tensor.halfOffset >= 0) {
                // A constant at offset 100 with 24 values needs at least 124 values in the
                // network's array.
                if (tensor.halfOffset + tensor.elementCount > description.halfValueCount) {
                    Fail(i, "constant past the end of the network's values");
                    return false;
                }
                continue;
            }
            // The outputs of folded Pads and Muls are never written, so the check looks through
            // them to the tensor the pass will really read.
            const int pad = FoldedPad(t);
            const PassOperand operand = Operand(pad >= 0 ? Op(pad).inputs[0] : t);
            if (!Available(operand.tensor)) {
                Fail(i, "reads a tensor no earlier operation writes");
                return false;
            }
        }
        return true;
    }

    void PlanOperation(int i) {
        if (!InputsReadable(i)) return;
        const OperationDescription& op = Op(i);
        NetworkPass pass;
        pass.output = op.output;
        pass.operations.push_back(i);
        // For an Add folded into a convolution the fused activation goes to `afterCombine`
        // instead.
        pass.activation = FromFused(op.activation);
        switch (op.kind) {
            case OpKind::Conv2D:
            case OpKind::DepthwiseConv2D:
            case OpKind::TransposeConv2DBias: {
                if (!PlanConvolution(i, pass)) return;
                // The activation goes first, so that convolution, activation and Add can become
                // one pass: the Add reads the activation's output, which the pass has by then
                // taken over. An activation that follows the Add is planned as a separate pass.
                FoldUnary(pass);
                if (op.kind != OpKind::TransposeConv2DBias) FoldResidual(pass);
                break;
            }
            case OpKind::GlobalAveragePool:
                pass.kind = PassKind::GlobalAveragePool;
                // No Operand() call is needed, because TryFoldGate() never folds a Mul into a
                // pool.
                pass.input = {op.inputs[0], -1};
                break;
            case OpKind::ResizeBilinear:
                pass.kind = PassKind::Resize;
                pass.input = Operand(op.inputs[0]);
                pass.alignCorners = op.alignCorners;
                pass.halfPixelCenters = op.halfPixelCenters;
                break;
            case OpKind::Mul:
                // A folded Mul emits no pass; its reader finds the two factors through Operand().
                // Otherwise it is planned like an Add, with multiplication as the combination.
                if (TryFoldGate(i)) return;
                [[fallthrough]];
            case OpKind::Add:
                if (!PlanCombination(i, pass)) return;
                FoldUnary(pass);
                break;
            case OpKind::Pad:
                // There is no pass for padding alone, so a Pad that cannot be folded fails the
                // whole plan.
                if (TryFoldPad(i)) return;
                return Fail(i, "a Pad that no VALID convolution alone reads");
            case OpKind::MaxPool2D:
                if (!PlanMaxPool(i, pass)) return;
                FoldUnary(pass);
                break;
            case OpKind::Relu:
            case OpKind::HardSwish:
            case OpKind::Logistic:
                pass.kind = PassKind::Elementwise;
                pass.input = Operand(op.inputs[0]);
                pass.unary = UnaryCode(op.kind);
                break;
            default:
                return Fail(i, "unknown operation kind");
        }
        Emit(std::move(pass));
    }

    // An Add or Mul of two operands, one of which may be a channel vector broadcast over the
    // other's plane; at most one of them may arrive through a folded gate.
    bool PlanCombination(int i, NetworkPass& pass) {
        const OperationDescription& op = Op(i);
        pass.kind = PassKind::Elementwise;
        pass.input = Operand(op.inputs[0]);
        pass.second = Operand(op.inputs[1]);
        pass.combine = op.kind == OpKind::Add ? CombineCode::Add : CombineCode::Multiply;
        if (pass.input.gate >= 0 && pass.second.gate >= 0) {
            Fail(i, "two gated operands");
            return false;
        }
        const PlaneShape a = ShapeOf(Tensor(pass.input.tensor)), b = ShapeOf(Tensor(pass.second.tensor));
        // Either side may be the 1x1 one, but the channel counts must agree in any case: 64x64x32
        // with 1x1x32 passes, with 1x1x1 it does not.
        const bool broadcast = (a.height == 1 && a.width == 1) || (b.height == 1 && b.width == 1);
        if (a.channels != b.channels || (!broadcast && (a.height != b.height || a.width != b.width))) {
            Fail(i, "operands of shapes that do not broadcast");
            return false;
        }
        return true;
    }

    // A max pool over windows inside the plane (VALID) or padded as SAME pads (the padding
    // never wins: a window always holds a value of the plane).
    bool PlanMaxPool(int i, NetworkPass& pass) {
        const OperationDescription& op = Op(i);
        const PlaneShape in = ShapeOf(Tensor(op.inputs[0]));
        const PlaneShape out = ShapeOf(Tensor(op.output));
        // Tested first because the size formula divides by the strides.
        if (op.strideWidth < 1 || op.strideHeight < 1 || op.filterHeight < 1 || op.filterWidth < 1) {
            Fail(i, "stride or window below 1");
            return false;
        }
        const bool same = op.padding == Padding::Same;
        // For 65 rows, a window of 2 and a stride of 2, SAME gives 66 / 2 = 33 rows and VALID
        // gives 63 / 2 + 1 = 32.
        auto outSize = [&](int inSize, int kernel, int stride) {
            return same ? (inSize + stride - 1) / stride : (inSize - kernel) / stride + 1;
        };
        if (in.channels != out.channels || outSize(in.height, op.filterHeight, op.strideHeight) != out.height ||
            outSize(in.width, op.filterWidth, op.strideWidth) != out.width) {
            Fail(i, "output size does not follow from the input, window, stride and padding");
            return false;
        }
        pass.kind = PassKind::MaxPool;
        pass.input = Operand(op.inputs[0]);
        pass.kernelHeight = op.filterHeight;
        pass.kernelWidth = op.filterWidth;
        pass.strideHeight = op.strideHeight;
        pass.strideWidth = op.strideWidth;
        pass.padTop = same ? SamePaddingBefore(in.height, op.filterHeight, op.strideHeight) : 0;
        pass.padLeft = same ? SamePaddingBefore(in.width, op.filterWidth, op.strideWidth) : 0;
        return true;
    }

    bool PlanConvolution(int i, NetworkPass& pass) {
        const OperationDescription& op = Op(i);
        // Weights and bias are packed ahead of the run, so neither may be the result of another
        // operation.
        if (op.inputs[1] < 0 || op.inputs[2] < 0 || Tensor(op.inputs[1]).halfOffset < 0 ||
            Tensor(op.inputs[2]).halfOffset < 0) {
            Fail(i, "a convolution needs constant weights and bias");
            return false;
        }
        if (op.strideWidth < 1 || op.strideHeight < 1) {
            Fail(i, "stride below 1");
            return false;
        }
        const TensorDescription& weights = Tensor(op.inputs[1]);
        // A folded Pad: the convolution reads the Pad's input, with the Pad's zeros around it.
        const int pad = FoldedPad(op.inputs[0]);
        const int source = pad >= 0 ? Op(pad).inputs[0] : op.inputs[0];
        PlaneShape in = ShapeOf(Tensor(source));
        if (pad >= 0) {
            // The size check below must see the padded plane: 64 rows with 1 zero on both sides
            // make 66, and a 3-row kernel of stride 2 gives 63 / 2 + 1 = 32.
            in.height += Op(pad).pads[0] + Op(pad).pads[1];
            in.width += Op(pad).pads[2] + Op(pad).pads[3];
        }
        const PlaneShape out = ShapeOf(Tensor(op.output));
        if (weights.rank != 4) {
            Fail(i, "weights of rank other than 4");
            return false;
        }
        pass.kernelHeight = weights.shape[1];
        pass.kernelWidth = weights.shape[2];
        pass.strideHeight = op.strideHeight;
        pass.strideWidth = op.strideWidth;
        pass.input = Operand(source);
        pass.weightOperation = i;
        const bool same = op.padding == Padding::Same;
        if (op.kind == OpKind::TransposeConv2DBias) {
            pass.kind = PassKind::TransposeConvolution;
            // With the kernel as large as the stride, the placed kernels do not overlap and each
            // output pixel depends on one input pixel and one tap. For 2x2, output (5, 3) comes
            // from input (2, 1) with tap (1, 1).
            if (weights.shape[3] != in.channels || weights.shape[0] != out.channels ||
                out.height != in.height * op.strideHeight || out.width != in.width * op.strideWidth ||
                pass.kernelHeight != op.strideHeight || pass.kernelWidth != op.strideWidth) {
                Fail(i, "transposed convolution other than a kernel the size of its stride");
                return false;
            }
            return true;
        }
        pass.kind = op.kind == OpKind::Conv2D ? PassKind::Convolution : PassKind::Depthwise;
        // Convolution weights are [out, kh, kw, in]; depthwise ones [1, kh, kw, channels].
        const int weightOutputs = op.kind == OpKind::Conv2D ? weights.shape[0] : weights.shape[3];
        if (weights.shape[3] != in.channels || weightOutputs != out.channels ||
            (op.kind == OpKind::DepthwiseConv2D && weights.shape[0] != 1)) {
            Fail(i, "weights that do not match the input and output channels");
            return false;
        }
        auto outSize = [&](int inSize, int kernel, int stride) {
            return same ? (inSize + stride - 1) / stride : (inSize - kernel) / stride + 1;
        };
        if (outSize(in.height, pass.kernelHeight, op.strideHeight) != out.height ||
            outSize(in.width, pass.kernelWidth, op.strideWidth) != out.width) {
            Fail(i, "output size does not follow from the input, kernel, stride and padding");
            return false;
        }
        pass.padTop = same ? SamePaddingBefore(in.height, pass.kernelHeight, op.strideHeight) : 0;
        pass.padLeft = same ? SamePaddingBefore(in.width, pass.kernelWidth, op.strideWidth) : 0;
        if (pad >= 0) {
            // The convolution is VALID here, so the padding set above is 0 and the Pad's own top
            // and left zeros take its place. Those at the bottom and right count only through the
            // enlarged size.
            pass.padTop = Op(pad).pads[0];
            pass.padLeft = Op(pad).pads[2];
            // Put in front to keep the pass's operations in running order.
            pass.operations.insert(pass.operations.begin(), pad);
        }
        return true;
    }

    const NetworkDescription& description;
    // Indexed by tensor: the operations that read it, in running order.
    std::vector<std::vector<int>> consumers;
    std::vector<int> producer;
    // Indexed by operation: the gate tensor of a folded Mul, or -1. Operand() needs it to tell
    // such a Mul from other folded operations.
    std::vector<int> gateOf;
    std::vector<bool> folded;
    NetworkPlan plan;
};

}  // namespace

int SamePaddingBefore(int inputSize, int kernel, int stride) {
    // For 256 rows, a kernel of 3 and a stride of 2 the output has 128 rows and the total is 127 *
    // 2 + 3 - 256 = 1, so 0 goes before and the single zero after. A kernel smaller than the
    // stride can make the total negative, hence the lower bound of 0.
    const int outputSize = (inputSize + stride - 1) / stride;
    const int total = std::max((outputSize - 1) * stride + kernel - inputSize, 0);
    return total / 2;
}

NetworkPlan PlanNetwork(const NetworkDescription& description) {
    NetworkPlan plan;
    // On failure the plan comes back with the error set and no passes, so callers have to look at
    // `error` first.
    bool inRange = description.input >= 0 && description.input < description.tensorCount && description.output >= 0 &&
                   description.output < description.tensorCount;
    for (int k = 0; k < description.outputCount; ++k)
        inRange = inRange && description.outputs[k] >= 0 && description.outputs[k] < description.tensorCount;
    if (!inRange) {
        plan.error = "input or output tensor out of range";
        return plan;
    }
    return Planner(description).Run();
}

}  // namespace network
