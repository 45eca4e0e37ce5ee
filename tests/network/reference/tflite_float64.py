#!/usr/bin/env python3
"""A float64 evaluation of a .tflite model, read from the file itself, for tests: each operator
written from its definition in the model format (not from the runtime's description), so that a
misread padding, kernel order or option in the generator shows against it.

    tflite_float64.py MODEL.tflite INPUT.f64 OUTPUT_NAME[,OUTPUT_NAME...] RESULT.f64

INPUT.f64 holds the input tensor's values (NHWC, float64, little-endian); RESULT.f64 gets the
named outputs' values one after another, in the order named. Only the operators the named
outputs need are evaluated. The flatbuffer is read with the generator's reader of the format
(network/model/tflite_model.py): it reads fields, and interprets none."""

import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "network", "model"))
import tflite_model  # noqa: E402


def constant(tensor):
    if tensor.type == tflite_model.TENSOR_FLOAT16:
        values = np.frombuffer(tensor.data, dtype="<f2").astype(np.float64)
    elif tensor.type == tflite_model.TENSOR_FLOAT32:
        values = np.frombuffer(tensor.data, dtype="<f4").astype(np.float64)
    elif tensor.type == tflite_model.TENSOR_INT32:
        return np.frombuffer(tensor.data, dtype="<i4").astype(np.int64).reshape(tensor.shape)
    else:
        raise ValueError("constant %r of type %d" % (tensor.name, tensor.type))
    return values.reshape(tensor.shape)


def activate(x, code):
    # Fused activations: 0 none, 1 RELU, 2 RELU_N1_TO_1, 3 RELU6.
    if code == 0:
        return x
    if code == 1:
        return np.maximum(x, 0.0)
    if code == 2:
        return np.clip(x, -1.0, 1.0)
    if code == 3:
        return np.clip(x, 0.0, 6.0)
    raise ValueError("fused activation %d" % code)


def same_padding(size, kernel, stride):
    """TensorFlow's SAME: output ceil(size / stride), the total padding split with the smaller
    half before."""
    out = -(-size // stride)
    total = max((out - 1) * stride + kernel - size, 0)
    return total // 2, total - total // 2


def padded_for(x, kh, kw, sh, sw, padding):
    """x [H, W, C] with the zeros of the convolution's padding (0 SAME, 1 VALID) around it."""
    if padding == 1:
        return x
    top, bottom = same_padding(x.shape[0], kh, sh)
    left, right = same_padding(x.shape[1], kw, sw)
    return np.pad(x, ((top, bottom), (left, right), (0, 0)))


def windows(x, kh, kw, sh, sw):
    """[Ho, Wo, kh, kw, C]: every kh x kw window of x [H, W, C] stepped by the strides (VALID)."""
    ho = (x.shape[0] - kh) // sh + 1
    wo = (x.shape[1] - kw) // sw + 1
    s0, s1, s2 = x.strides
    return np.lib.stride_tricks.as_strided(x, shape=(ho, wo, kh, kw, x.shape[2]),
                                           strides=(s0 * sh, s1 * sw, s0, s1, s2), writeable=False)


def conv2d(x, w, b, o):
    # w [out, kh, kw, in]; output[y, x, o] = b[o] + sum w[o, ky, kx, i] * in[y*s + ky, x*s + kx, i]
    if o["dilation_w"] != 1 or o["dilation_h"] != 1:
        raise ValueError("dilated convolution")
    x = padded_for(x, w.shape[1], w.shape[2], o["stride_h"], o["stride_w"], o["padding"])
    patches = windows(np.ascontiguousarray(x), w.shape[1], w.shape[2], o["stride_h"], o["stride_w"])
    y = np.tensordot(patches, w, axes=([2, 3, 4], [1, 2, 3]))
    return activate(y + b, o["activation"])


def depthwise(x, w, b, o):
    # w [1, kh, kw, C * multiplier]; output channel c reads input channel c // multiplier.
    multiplier = max(o["depth_multiplier"], 1)
    if multiplier != 1 or o["dilation_w"] != 1 or o["dilation_h"] != 1:
        raise ValueError("depthwise convolution with a multiplier or dilation")
    x = padded_for(x, w.shape[1], w.shape[2], o["stride_h"], o["stride_w"], o["padding"])
    patches = windows(np.ascontiguousarray(x), w.shape[1], w.shape[2], o["stride_h"], o["stride_w"])
    y = np.einsum("yxijc,ijc->yxc", patches, w[0])
    return activate(y + b, o["activation"])


def max_pool(x, o):
    x = np.ascontiguousarray(x)
    if o["padding"] == 0:
        top, bottom = same_padding(x.shape[0], o["filter_h"], o["stride_h"])
        left, right = same_padding(x.shape[1], o["filter_w"], o["stride_w"])
        x = np.pad(x, ((top, bottom), (left, right), (0, 0)), constant_values=-np.inf)
    patches = windows(x, o["filter_h"], o["filter_w"], o["stride_h"], o["stride_w"])
    return activate(patches.max(axis=(2, 3)), o["activation"])


def run(model_path, input_values, output_names):
    with open(model_path, "rb") as handle:
        tensors, operators, inputs, outputs = tflite_model.read_model(handle.read())
    by_name = {tensors[i].name: i for i in outputs}
    wanted = [by_name[name] for name in output_names]
    producer = {op.outputs[0]: k for k, op in enumerate(operators)}
    needed, pending = set(), list(wanted)
    while pending:
        k = producer.get(pending.pop())
        if k is not None and k not in needed:
            needed.add(k)
            pending.extend(i for i in operators[k].inputs if i >= 0)

    values = {}
    for tensor in tensors:
        if tensor.data:
            values[tensor.index] = constant(tensor)
    shape = tensors[inputs[0]].shape
    values[inputs[0]] = np.asarray(input_values, dtype=np.float64).reshape(shape)

    for k in sorted(needed):
        op = operators[k]
        ins = [values[i] for i in op.inputs if i >= 0]
        o = op.options
        kind = op.kind
        # Activations are NHWC with N = 1: work on [H, W, C].
        if kind == "DEQUANTIZE":
            result = ins[0].astype(np.float64)
        elif kind == "CONV_2D":
            result = conv2d(ins[0][0], ins[1], ins[2], o)[None]
        elif kind == "DEPTHWISE_CONV_2D":
            result = depthwise(ins[0][0], ins[1], ins[2], o)[None]
        elif kind == "ADD":
            result = activate(ins[0] + ins[1], o["activation"])
        elif kind == "MUL":
            result = activate(ins[0] * ins[1], o["activation"])
        elif kind == "PAD":
            # paddings [rank, 2]: zeros before and after along each axis.
            result = np.pad(ins[0], [(int(p[0]), int(p[1])) for p in ins[1]])
        elif kind == "MAX_POOL_2D":
            result = max_pool(ins[0][0], o)[None]
        elif kind == "RESHAPE":
            result = ins[0].reshape(tensors[op.outputs[0]].shape)
        elif kind == "LOGISTIC":
            result = 1.0 / (1.0 + np.exp(-ins[0]))
        elif kind == "RELU":
            result = np.maximum(ins[0], 0.0)
        elif kind == "RELU6":
            result = np.clip(ins[0], 0.0, 6.0)
        else:
            raise ValueError("operator %s not evaluated here" % kind)
        if list(result.shape) != list(tensors[op.outputs[0]].shape):
            raise ValueError("operator %d (%s) gives %s for %s" % (k, kind, result.shape, tensors[op.outputs[0]].shape))
        values[op.outputs[0]] = result
    return [values[i] for i in wanted]


def main(arguments):
    if len(arguments) != 4:
        sys.stderr.write(__doc__)
        return 2
    model, input_path, names, result_path = arguments
    input_values = np.fromfile(input_path, dtype="<f8")
    results = run(model, input_values, names.split(","))
    np.concatenate([r.ravel() for r in results]).astype("<f8").tofile(result_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
