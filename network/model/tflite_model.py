"""Reads the part of the TensorFlow Lite flatbuffer format that the segmentation and pose models
use: tensors with their shapes, types and constant data, and the operators in order with their
options. No other module is needed: a flatbuffer is tables of little-endian fields found
through a per-table vtable."""

import struct

# Operator codes of the builtin operators this reader names.
BUILTIN_NAMES = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D", 6: "DEQUANTIZE",
    14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL", 19: "RELU", 21: "RELU6", 22: "RESHAPE", 23: "RESIZE_BILINEAR",
    32: "CUSTOM", 34: "PAD", 40: "MEAN", 117: "HARD_SWISH",
}
TENSOR_FLOAT32 = 0
TENSOR_FLOAT16 = 1
TENSOR_INT32 = 2


class Table:
    """One flatbuffer table: fields by index, read on demand."""

    def __init__(self, data, position):
        self.data = data
        self.position = position
        vtable = position - struct.unpack_from("<i", data, position)[0]
        vtable_size = struct.unpack_from("<H", data, vtable)[0]
        count = (vtable_size - 4) // 2
        self.offsets = [struct.unpack_from("<H", data, vtable + 4 + 2 * i)[0] for i in range(count)]

    def _offset(self, field):
        if field < len(self.offsets):
            return self.offsets[field]
        return 0

    def scalar(self, field, fmt, default=0):
        offset = self._offset(field)
        if offset == 0:
            return default
        return struct.unpack_from("<" + fmt, self.data, self.position + offset)[0]

    def _indirect(self, field):
        offset = self._offset(field)
        if offset == 0:
            return None
        at = self.position + offset
        return at + struct.unpack_from("<I", self.data, at)[0]

    def table(self, field):
        at = self._indirect(field)
        return None if at is None else Table(self.data, at)

    def vector_raw(self, field):
        """Start and length of a vector field, or (None, 0)."""
        at = self._indirect(field)
        if at is None:
            return None, 0
        return at + 4, struct.unpack_from("<I", self.data, at)[0]

    def scalars(self, field, fmt):
        start, length = self.vector_raw(field)
        if start is None:
            return []
        size = struct.calcsize("<" + fmt)
        return [struct.unpack_from("<" + fmt, self.data, start + i * size)[0] for i in range(length)]

    def bytes(self, field):
        start, length = self.vector_raw(field)
        if start is None:
            return b""
        return self.data[start:start + length]

    def tables(self, field):
        start, length = self.vector_raw(field)
        if start is None:
            return []
        result = []
        for i in range(length):
            at = start + 4 * i
            result.append(Table(self.data, at + struct.unpack_from("<I", self.data, at)[0]))
        return result

    def string(self, field):
        at = self._indirect(field)
        if at is None:
            return ""
        length = struct.unpack_from("<I", self.data, at)[0]
        return self.data[at + 4:at + 4 + length].decode("utf-8")


class Tensor:
    def __init__(self, index, shape, type_code, name, data):
        self.index = index
        self.shape = shape
        self.type = type_code
        self.name = name
        self.data = data  # constant contents as bytes; empty for activations


class Operator:
    def __init__(self, kind, inputs, outputs, options, custom_name, custom_options):
        self.kind = kind  # builtin name, or the custom code for CUSTOM
        self.inputs = inputs
        self.outputs = outputs
        self.options = options  # dict of the option fields this reader knows for `kind`
        self.custom_name = custom_name
        self.custom_options = custom_options


def _options(kind, table):
    if table is None:
        return {}
    if kind == "CONV_2D":
        return {"padding": table.scalar(0, "b"), "stride_w": table.scalar(1, "i"), "stride_h": table.scalar(2, "i"),
                "activation": table.scalar(3, "b"), "dilation_w": table.scalar(4, "i", 1),
                "dilation_h": table.scalar(5, "i", 1)}
    if kind == "DEPTHWISE_CONV_2D":
        return {"padding": table.scalar(0, "b"), "stride_w": table.scalar(1, "i"), "stride_h": table.scalar(2, "i"),
                "depth_multiplier": table.scalar(3, "i"), "activation": table.scalar(4, "b"),
                "dilation_w": table.scalar(5, "i", 1), "dilation_h": table.scalar(6, "i", 1)}
    if kind in ("AVERAGE_POOL_2D", "MAX_POOL_2D"):
        return {"padding": table.scalar(0, "b"), "stride_w": table.scalar(1, "i"), "stride_h": table.scalar(2, "i"),
                "filter_w": table.scalar(3, "i"), "filter_h": table.scalar(4, "i"), "activation": table.scalar(5, "b")}
    if kind in ("ADD", "MUL"):
        return {"activation": table.scalar(0, "b")}
    if kind == "RESIZE_BILINEAR":
        return {"align_corners": table.scalar(2, "B"), "half_pixel_centers": table.scalar(3, "B")}
    if kind == "MEAN":
        return {"keep_dims": table.scalar(0, "B")}
    return {}


def read_model(data):
    """Answers (tensors, operators, inputs, outputs) of the model's first subgraph."""
    model = Table(data, struct.unpack_from("<I", data, 0)[0])
    codes = []
    for code in model.tables(1):
        builtin = code.scalar(3, "i")
        deprecated = code.scalar(0, "b")
        codes.append((max(builtin, deprecated), code.string(1)))
    buffers = [buffer.bytes(0) for buffer in model.tables(4)]
    graph = model.tables(2)[0]
    tensors = []
    for index, tensor in enumerate(graph.tables(0)):
        buffer = tensor.scalar(2, "I")
        tensors.append(Tensor(index, tensor.scalars(0, "i"), tensor.scalar(1, "b"), tensor.string(3),
                              buffers[buffer] if buffer < len(buffers) else b""))
    operators = []
    for operator in graph.tables(3):
        builtin, custom = codes[operator.scalar(0, "I")]
        kind = BUILTIN_NAMES.get(builtin, "BUILTIN_%d" % builtin)
        if kind == "CUSTOM":
            kind = custom
        operators.append(Operator(kind, operator.scalars(1, "i"), operator.scalars(2, "i"),
                                  _options(kind, operator.table(4)), custom, bytes(operator.bytes(5))))
    return tensors, operators, graph.scalars(1, "i"), graph.scalars(2, "i")
