// The run-length frame stream: rows top to bottom; a row is runs whose
// lengths add up to the frame's width. A transparent run is the key token K
// followed by a count n; an opaque run is a count n (n != K) followed by n
// pixel tokens.
#pragma once
#include "platform/types.h"

namespace rle {

// True when `tokens` holds exactly `height` complete rows of `width` pixels
// in at most `tokenCount` tokens, with no run reading past the stream. When
// `rowStarts` is given (height + 1 entries), a valid stream's row r starts at
// token rowStarts[r], and rowStarts[height] is where the last row ends.
bool ValidateStream(const u16* tokens, i32 tokenCount, i32 width, i32 height, u16 key,
                    i32* rowStarts = nullptr);

}  // namespace rle
