// Fuzz target: the bytes are what a terminal sends. The key decoding must
// never read past the input and must end: each key takes at least one byte
// or is the second byte of an extended key already decoded.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/keys.h"

namespace {

class BytesSource : public ByteSource {
 public:
  BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int read_byte(int) override { return pos_ < size_ ? data_[pos_++] : -1; }
  size_t position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BytesSource source(data, size);
  KeyReader reader;
  // Every byte yields at most two keys (an extended key is two bytes of the
  // key stream), so more calls than that mean the decoding is stuck.
  const size_t limit = 2 * size + 4;
  size_t calls = 0;
  while (source.position() < size || reader.pending()) {
    reader.next(source);
    if (++calls > limit) abort();
  }
  if (source.position() > size) abort();
  return 0;
}
