#!/usr/bin/env python3
"""Turns the segmentation and pose models (.tflite) into C++: each model's tensors, its operations
in order, its outputs and its constants as half-float bits, compiled into the plug-in module.

    generate_network.py OUTPUT.cpp NAME=MODEL.tflite[:OUTPUT_NAME,...] [NAME=MODEL.tflite ...]

NAME is the C++ function that answers the model's description (GeneralSegmentationNetwork ...).
OUTPUT_NAMEs pick the model outputs the module reads, in that order (by default the model's only
one); the operations no picked output needs are left out. DEQUANTIZE operations disappear: the
float16 constant they read becomes the constant of the tensor they write. So does a RESHAPE of a
[1, 1, 1, C] result into [1, C]: its output is the tensor it reads. Any operator, option or shape
outside what the runtime implements stops the build with a message naming it, so a different
model cannot slip through half-understood."""

import struct
import sys

import tflite_model

ACTIVATIONS = {0: "None", 1: "Relu", 3: "Relu6"}
PADDINGS = {0: "Same", 1: "Valid"}


class ModelError(Exception):
    pass


def half_bits_of(tensor):
    """Constant contents as a list of float16 bit patterns."""
    if tensor.type == tflite_model.TENSOR_FLOAT16:
        return list(struct.unpack("<%dH" % (len(tensor.data) // 2), tensor.data))
    if tensor.type == tflite_model.TENSOR_FLOAT32:
        values = struct.unpack("<%df" % (len(tensor.data) // 4), tensor.data)
        return [struct.unpack("<H", struct.pack("<e", v))[0] for v in values]
    raise ModelError("constant tensor %r has type %d, not float" % (tensor.name, tensor.type))


def pick_outputs(path, tensors, outputs, names):
    """The output tensors asked for by name, in that order (the only output when none are named)."""
    if not names:
        if len(outputs) != 1:
            raise ModelError("%s has %d outputs: name the ones to keep" % (path, len(outputs)))
        return list(outputs)
    by_name = {tensors[index].name: index for index in outputs}
    picked = []
    for name in names:
        if name not in by_name:
            raise ModelError("%s has no output %r (it has %s)" % (path, name, ", ".join(sorted(by_name))))
        picked.append(by_name[name])
    return picked


def int32_values(tensor):
    if tensor.type != tflite_model.TENSOR_INT32 or not tensor.data:
        raise ModelError("tensor %r is not a constant of 32-bit integers" % tensor.name)
    return list(struct.unpack("<%di" % (len(tensor.data) // 4), tensor.data))


def convert(path, output_names):
    with open(path, "rb") as handle:
        tensors, operators, inputs, outputs = tflite_model.read_model(handle.read())
    if len(inputs) != 1:
        raise ModelError("%s: expected one input" % path)
    outputs = pick_outputs(path, tensors, outputs, output_names)

    constants = {}  # tensor index -> half bits
    for tensor in tensors:
        if tensor.data and tensor.type in (tflite_model.TENSOR_FLOAT16, tflite_model.TENSOR_FLOAT32):
            constants[tensor.index] = half_bits_of(tensor)
    for op in operators:
        if op.kind == "DEQUANTIZE":
            source = tensors[op.inputs[0]]
            if source.index not in constants:
                raise ModelError("DEQUANTIZE of %r, which holds no float constant" % source.name)
            constants[op.outputs[0]] = constants[source.index]

    # RESHAPE of a [1, 1, 1, C] result into [1, C]: the result itself stands for its output.
    alias = {}
    for op in operators:
        if op.kind == "RESHAPE":
            source, target = tensors[op.inputs[0]].shape, tensors[op.outputs[0]].shape
            if len(source) != 4 or source[:3] != [1, 1, 1] or target != [1, source[3]]:
                raise ModelError("RESHAPE of %s into %s: only [1, 1, 1, C] into [1, C]" % (source, target))
            alias[op.outputs[0]] = alias.get(op.inputs[0], op.inputs[0])
    outputs = [alias.get(index, index) for index in outputs]

    operations = []
    for op in operators:
        kind = op.kind
        if kind in ("DEQUANTIZE", "RESHAPE"):
            continue
        o = op.options
        entry = {"kind": None, "inputs": [-1, -1, -1], "output": op.outputs[0], "padding": "Valid",
                 "stride_w": 1, "stride_h": 1, "activation": "None", "align": False, "half": False,
                 "pads": [0, 0, 0, 0], "filter": [1, 1]}
        if kind in ("CONV_2D", "DEPTHWISE_CONV_2D"):
            if o["dilation_w"] != 1 or o["dilation_h"] != 1:
                raise ModelError("%s with dilation is not supported" % kind)
            if kind == "DEPTHWISE_CONV_2D" and o["depth_multiplier"] not in (0, 1):
                raise ModelError("depthwise convolution with depth multiplier %d" % o["depth_multiplier"])
            if o["activation"] not in ACTIVATIONS:
                raise ModelError("%s with fused activation %d" % (kind, o["activation"]))
            entry.update(kind="Conv2D" if kind == "CONV_2D" else "DepthwiseConv2D", inputs=list(op.inputs[:3]),
                         padding=PADDINGS[o["padding"]], stride_w=o["stride_w"], stride_h=o["stride_h"],
                         activation=ACTIVATIONS[o["activation"]])
        elif kind == "Convolution2DTransposeBias":
            padding, stride_w, stride_h = struct.unpack("<3i", op.custom_options[:12])
            weights = tensors[op.inputs[1]].shape
            if padding != 1 or weights[1:3] != [2, 2] or (stride_w, stride_h) != (2, 2):
                raise ModelError("transposed convolution other than 2x2, stride 2, SAME")
            entry.update(kind="TransposeConv2DBias", inputs=list(op.inputs[:3]), padding="Same",
                         stride_w=stride_w, stride_h=stride_h)
        elif kind in ("AVERAGE_POOL_2D", "MEAN"):
            shape = tensors[op.inputs[0]].shape
            if kind == "AVERAGE_POOL_2D":
                if (o["filter_h"], o["filter_w"]) != (shape[1], shape[2]) or o["padding"] != 1 or o["activation"]:
                    raise ModelError("average pool other than over the whole plane")
            else:
                axes = struct.unpack("<%di" % (len(tensors[op.inputs[1]].data) // 4), tensors[op.inputs[1]].data)
                if sorted(axes) != [1, 2] or not o["keep_dims"]:
                    raise ModelError("MEAN other than over height and width, keeping them")
            entry.update(kind="GlobalAveragePool", inputs=[op.inputs[0], -1, -1])
        elif kind == "PAD":
            paddings = int32_values(tensors[op.inputs[1]])
            if len(paddings) != 8 or paddings[0:2] != [0, 0] or paddings[6:8] != [0, 0] or min(paddings) < 0:
                raise ModelError("PAD other than zeros around the plane: %s" % paddings)
            # [[batch before, after], [rows before, after], [columns before, after], [channels ...]]
            entry.update(kind="Pad", inputs=[op.inputs[0], -1, -1], pads=paddings[2:6])
        elif kind == "MAX_POOL_2D":
            if o["activation"]:
                raise ModelError("max pool with fused activation %d" % o["activation"])
            entry.update(kind="MaxPool2D", inputs=[op.inputs[0], -1, -1], padding=PADDINGS[o["padding"]],
                         stride_w=o["stride_w"], stride_h=o["stride_h"], filter=[o["filter_h"], o["filter_w"]])
        elif kind == "RESIZE_BILINEAR":
            entry.update(kind="ResizeBilinear", inputs=[op.inputs[0], -1, -1], align=bool(o["align_corners"]),
                         half=bool(o["half_pixel_centers"]))
        elif kind in ("ADD", "MUL"):
            if o["activation"] not in ACTIVATIONS:
                raise ModelError("%s with fused activation %d" % (kind, o["activation"]))
            entry.update(kind="Add" if kind == "ADD" else "Mul", inputs=[op.inputs[0], op.inputs[1], -1],
                         activation=ACTIVATIONS[o["activation"]])
        elif kind in ("RELU", "HARD_SWISH", "LOGISTIC"):
            entry.update(kind={"RELU": "Relu", "HARD_SWISH": "HardSwish", "LOGISTIC": "Logistic"}[kind],
                         inputs=[op.inputs[0], -1, -1])
        else:
            raise ModelError("operator %s is not supported" % kind)
        entry["inputs"] = [alias.get(index, index) for index in entry["inputs"]]
        operations.append(entry)

    # Only what the outputs asked for need: walk back from them.
    producer = {entry["output"]: k for k, entry in enumerate(operations)}
    needed, pending = set(), list(outputs)
    while pending:
        tensor = pending.pop()
        k = producer.get(tensor)
        if k is not None and k not in needed:
            needed.add(k)
            pending.extend(i for i in operations[k]["inputs"] if i >= 0)
    operations = [entry for k, entry in enumerate(operations) if k in needed]
    for entry in operations:
        for index in entry["inputs"] + [entry["output"]]:
            if index >= 0 and index not in constants and len(tensors[index].shape) != 4:
                raise ModelError("activation %r is not NHWC" % tensors[index].name)

    used = set()
    for entry in operations:
        used.update(i for i in entry["inputs"] if i >= 0)
        used.add(entry["output"])
    used.update(inputs)
    used.update(outputs)
    return tensors, constants, operations, sorted(used), inputs[0], outputs


def emit(function, path, output_names, out):
    tensors, constants, operations, used, input_index, output_indices = convert(path, output_names)
    renumber = {old: new for new, old in enumerate(used)}
    halves = []
    tensor_lines = []
    for old in used:
        shape = tensors[old].shape
        count = 1
        for dimension in shape:
            count *= dimension
        offset = -1
        if old in constants:
            if len(constants[old]) != count:
                raise ModelError("constant %r holds %d values for shape %s" % (tensors[old].name,
                                                                                len(constants[old]), shape))
            offset = len(halves)
            halves.extend(constants[old])
        dims = (shape + [0, 0, 0, 0])[:4]
        tensor_lines.append("    {%d, {%s}, %d, %d},  // %s" % (len(shape), ", ".join(map(str, dims)), offset, count,
                                                                tensors[old].name))
    op_lines = []
    for entry in operations:
        ins = ", ".join(str(renumber[i]) if i >= 0 else "-1" for i in entry["inputs"])
        op_lines.append("    {OpKind::%s, {%s}, %d, Padding::%s, %d, %d, Activation::%s, %s, %s, {%s}, %d, %d}," % (
            entry["kind"], ins, renumber[entry["output"]], entry["padding"], entry["stride_w"], entry["stride_h"],
            entry["activation"], "true" if entry["align"] else "false", "true" if entry["half"] else "false",
            ", ".join(map(str, entry["pads"])), entry["filter"][0], entry["filter"][1]))
    prefix = "k" + function
    out.write("namespace {\n\n")
    out.write("const TensorDescription %sTensors[] = {\n%s\n};\n\n" % (prefix, "\n".join(tensor_lines)))
    out.write("const OperationDescription %sOperations[] = {\n%s\n};\n\n" % (prefix, "\n".join(op_lines)))
    out.write("const std::uint16_t %sHalves[] = {\n" % prefix)
    for start in range(0, len(halves), 16):
        out.write("    " + ", ".join("0x%04x" % h for h in halves[start:start + 16]) + ",\n")
    out.write("};\n\n")
    out.write("const int %sOutputs[] = {%s};\n\n" % (prefix, ", ".join(str(renumber[i]) for i in output_indices)))
    out.write("}  // namespace\n\n")
    out.write("const NetworkDescription& %s() {\n" % function)
    out.write("    static const NetworkDescription description{\n")
    out.write("        \"%s\", %sTensors, %d, %sOperations, %d, %sHalves, %d, %d, %d, %sOutputs, %d};\n" % (
        function, prefix, len(used), prefix, len(operations), prefix, len(halves), renumber[input_index],
        renumber[output_indices[0]], prefix, len(output_indices)))
    out.write("    return description;\n}\n\n")
    return len(operations)


def main(arguments):
    if len(arguments) < 2:
        sys.stderr.write(__doc__)
        return 2
    output = arguments[0]
    text = []

    class Collector:
        def write(self, piece):
            text.append(piece)

    collector = Collector()
    collector.write("// Generated by network/model/generate_network.py from the models; do not edit.\n")
    collector.write("#include \"network/model/NetworkDescription.h\"\n\nnamespace network {\n\n")
    try:
        for pair in arguments[1:]:
            function, _, rest = pair.partition("=")
            path, _, names = rest.partition(":")
            emit(function, path, [name for name in names.split(",") if name], collector)
    except (ModelError, OSError, struct.error) as error:
        sys.stderr.write("generate_network.py: %s\n" % error)
        return 1
    collector.write("}  // namespace network\n")
    with open(output, "w") as handle:
        handle.write("".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
