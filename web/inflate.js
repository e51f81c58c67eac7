// The raw DEFLATE decoder that unpacks the page's embedded WebAssembly module at start-up: the
// module goes into the page compressed, at about a third of its size, and must be at hand
// synchronously before the first script runs, which the browser's own DecompressionStream is not.
//
//   inflateRaw(the bytes of zlib.compressobj(9, zlib.DEFLATED, -15) on "abc", 3)  -> the bytes of "abc"
//   inflateBase64(text, size)  -> inflateRaw of the bytes that the base64 text gives; the size of
//                                the output, when known, saves growing it
'use strict';

const inflateRaw = (function () {
  // The base lengths and distances of the length and distance codes, and their extra bits.
  const kLengthBase = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67,
                       83, 99, 115, 131, 163, 195, 227, 258];
  const kLengthExtra = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                        5, 5, 0];
  const kDistBase = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
  const kDistExtra = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11,
                      11, 12, 12, 13, 13];
  // The order in which a dynamic block gives the code lengths of the code-length code.
  const kCodeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

  // A canonical Huffman code from its code lengths, as a table indexed by the next `bits` input
  // bits (first bit lowest): each entry is the symbol times 16 plus its code's length.
  function huffman(lengths) {
    let max = 1;
    const counts = new Uint16Array(16);
    for (const l of lengths) {
      ++counts[l];
      if (l > max) max = l;
    }
    counts[0] = 0;
    const next = new Uint16Array(16);
    for (let l = 1, code = 0; l < 16; ++l) {
      code = (code + counts[l - 1]) << 1;
      next[l] = code;
    }
    const table = new Uint32Array(1 << max);
    for (let s = 0; s < lengths.length; ++s) {
      const l = lengths[s];
      if (l === 0) continue;
      const code = next[l]++;
      let reversed = 0;
      for (let k = 0; k < l; ++k) reversed |= ((code >> k) & 1) << (l - 1 - k);
      for (let i = reversed; i < table.length; i += 1 << l) table[i] = (s << 4) | l;
    }
    return {table, bits: max};
  }

  return function inflateRaw(input, expectedSize) {
    let out = new Uint8Array(expectedSize || Math.max(1024, input.length * 4));
    let size = 0;
    let at = 0;  // the next input byte
    let bits = 0;
    let bitCount = 0;

    function need(n) {
      while (bitCount < n) {
        if (at >= input.length) throw new Error('inflate: the data ends early');
        bits |= input[at++] << bitCount;
        bitCount += 8;
      }
    }
    function take(n) {
      need(n);
      const v = bits & ((1 << n) - 1);
      bits >>>= n;
      bitCount -= n;
      return v;
    }
    // One symbol: the table entry of the next bits, past the input's end read as zeros.
    function decode(code) {
      while (bitCount < code.bits && at < input.length) {
        bits |= input[at++] << bitCount;
        bitCount += 8;
      }
      const entry = code.table[bits & ((1 << code.bits) - 1)];
      const length = entry & 15;
      if (length === 0 || length > bitCount) throw new Error('inflate: a bad code');
      bits >>>= length;
      bitCount -= length;
      return entry >> 4;
    }
    function grow() {
      const bigger = new Uint8Array(out.length * 2);
      bigger.set(out);
      out = bigger;
    }
    function block(lengthCode, distCode) {
      for (;;) {
        const s = decode(lengthCode);
        if (s < 256) {
          if (size === out.length) grow();
          out[size++] = s;
        } else if (s === 256) {
          return;
        } else {
          const length = kLengthBase[s - 257] + take(kLengthExtra[s - 257]);
          const d = decode(distCode);
          const distance = kDistBase[d] + take(kDistExtra[d]);
          if (distance > size) throw new Error('inflate: a distance before the start');
          while (size + length > out.length) grow();
          for (let end = size + length; size < end; ++size) out[size] = out[size - distance];
        }
      }
    }

    const fixedLengths = new Uint8Array(288);
    fixedLengths.fill(8, 0, 144);
    fixedLengths.fill(9, 144, 256);
    fixedLengths.fill(7, 256, 280);
    fixedLengths.fill(8, 280, 288);
    const fixedLength = huffman(fixedLengths);
    const fixedDist = huffman(new Uint8Array(30).fill(5));

    let last = 0;
    while (!last) {
      last = take(1);
      const type = take(2);
      if (type === 0) {
        bits = 0;
        bitCount = 0;
        if (at + 4 > input.length) throw new Error('inflate: the data ends early');
        const length = input[at] | (input[at + 1] << 8);
        at += 4;
        if (at + length > input.length) throw new Error('inflate: the data ends early');
        while (size + length > out.length) grow();
        out.set(input.subarray(at, at + length), size);
        size += length;
        at += length;
      } else if (type === 1) {
        block(fixedLength, fixedDist);
      } else if (type === 2) {
        const literals = take(5) + 257;
        const distances = take(5) + 1;
        const codeLengthCount = take(4) + 4;
        const codeLengths = new Uint8Array(19);
        for (let k = 0; k < codeLengthCount; ++k) codeLengths[kCodeLengthOrder[k]] = take(3);
        const codeLengthCode = huffman(codeLengths);
        const lengths = new Uint8Array(literals + distances);
        for (let k = 0; k < lengths.length;) {
          const s = decode(codeLengthCode);
          if (s < 16) {
            lengths[k++] = s;
            continue;
          }
          let repeat = 0;
          let value = 0;
          if (s === 16) {
            if (k === 0) throw new Error('inflate: a repeat of nothing');
            value = lengths[k - 1];
            repeat = 3 + take(2);
          } else if (s === 17) {
            repeat = 3 + take(3);
          } else {
            repeat = 11 + take(7);
          }
          if (k + repeat > lengths.length) throw new Error('inflate: too many code lengths');
          lengths.fill(value, k, k + repeat);
          k += repeat;
        }
        block(huffman(lengths.subarray(0, literals)), huffman(lengths.subarray(literals)));
      } else {
        throw new Error('inflate: a bad block type');
      }
    }
    return size === out.length ? out : out.slice(0, size);
  };
})();

function inflateBase64(text, expectedSize) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let k = 0; k < raw.length; ++k) bytes[k] = raw.charCodeAt(k);
  return inflateRaw(bytes, expectedSize);
}
